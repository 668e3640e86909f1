#include "miner/cli/options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/display_name.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: lodeminer [options] [DATASET]\n"
    "\n"
    "Mines DATASET against a class list and prints one rule per class after the first:\n"
    "class => [ items ]. DATASET '-' is standard input. Without DATASET, lodeminer asks for\n"
    "the dataset's name on standard input, prints the counts and the rules, and waits for\n"
    "Enter; the options apply there too.\n"
    "\n"
    "Options:\n"
    "  --classes FILE      the class list (default classes.csv in the working directory)\n"
    "  --support R         an item stays on a path when it occurs with the path's classes in\n"
    "                      more than this share of a slice's transactions: 0 < R <= 1, such\n"
    "                      as 0.06 (the default) or 6%\n"
    "  --slice N           transactions per slice (default 1000, N >= 1); the rules depend on\n"
    "                      the slice size and on the order of the lines\n"
    "  --slice all         the whole dataset as one slice, its lines sorted first: rules that\n"
    "                      do not depend on the order of the lines, at the cost of memory that\n"
    "                      grows with the dataset\n"
    "  --format F          text (the rule lines, the default); tsv or jsonl (one record per\n"
    "                      item of each rule: class, item, count, support, confidence, lift,\n"
    "                      slices, slice_count); svg (a heatmap of the rules' items by lift)\n"
    "  --min-lift X        drop from each rule the items whose lift is below X (X >= 0)\n"
    "  --min-confidence X  drop the items whose confidence is below X (0 <= X <= 1, or a\n"
    "                      percentage such as 50%)\n"
    "  --min-count N       drop the items that fewer than N transactions hold with the class\n"
    "  --min-slices N      drop the items that were in the class's share in fewer than N slices\n"
    "  --top N             keep each rule's N items of highest lift besides its class (N >= 1;\n"
    "                      ties go to the item earlier in the rule), after the filters\n"
    "  -q, --quiet         no warnings and no progress line on standard error\n"
    "  -h, --help          this text\n"
    "  -V, --version       the program's version\n"
    "\n"
    "The filters and --top apply to every format, on the measures over the whole dataset;\n"
    "below means strictly less. Every rule keeps its own class, which none of them counts.\n"
    "The items of a rule stay in rule order.\n"
    "\n"
    "Files:\n"
    "  classes.csv  first line only: comma-separated entries name:number\n"
    "  dataset      one transaction per line, items separated by commas; a regular file,\n"
    "               a pipe or FIFO (such as /dev/fd/3), or a device; gzip, zstd, xz and\n"
    "               bzip2 data is told by its first bytes, whatever the name\n"
    "\n"
    "Examples:\n"
    "  lodeminer baskets.csv\n"
    "  zcat log.gz | lodeminer --format tsv - > rules.tsv\n"
    "  lodeminer --min-lift 1.5 --top 5 baskets.csv\n"
    "  printf 'data.csv\\n\\n' | lodeminer\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read, no file name\n"
    "was given, the rules cannot be written, or memory ran out (one line on standard error\n"
    "says which); 2 for a bad option or argument.\n";

tagStatus bad_value(std::string_view option, std::string_view value, std::string_view need) {
  return status_error("invalid value '" + display_name(value) + "' for " + std::string(option) +
                      ": " + std::string(need));
}

// A decimal number of digits only, within limits; no sign, blank or other character.
bool parse_count(std::string_view text, std::size_t& out) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// A decimal number of digits and one point only: from_chars would also take "inf", "nan",
// signs and exponents.
bool parse_number(std::string_view text, double& out) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) {
    return false;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// A share, as a number or a percentage, from 0 (taken only with zero_ok) to 1.
bool parse_share(std::string_view text, bool zero_ok, double& out) {
  double scale = 1;
  if (text.ends_with('%')) {
    text.remove_suffix(1);
    scale = 100;
  }
  double value = 0;
  if (!parse_number(text, value)) return false;
  value /= scale;
  if (!((value > 0 || (zero_ok && value == 0)) && value <= 1)) return false;
  out = value;
  return true;
}

tagStatus take_value(std::string_view option, std::string_view value, tagMinerOptions& options) {
  if (option == "--classes") {
    if (value.empty()) return bad_value(option, value, "a file name is needed");
    options.classes_file = std::string(value);
  } else if (option == "--support") {
    if (!parse_share(value, false, options.mining.support_ratio)) {
      return bad_value(option, value,
                       "a share above 0 and at most 1 is needed, such as 0.06 or 6%");
    }
  } else if (option == "--slice") {
    std::size_t n = 0;
    if (value == "all") {
      options.mining.slice_size = ARL::kWholeDataset;
    } else if (parse_count(value, n) && n >= 1) {
      options.mining.slice_size = n;
    } else {
      return bad_value(option, value, "a whole number of at least 1, or all, is needed");
    }
  } else if (option == "--format") {
    if (value == "text") {
      options.format = OutputFormat::text;
    } else if (value == "tsv") {
      options.format = OutputFormat::tsv;
    } else if (value == "jsonl") {
      options.format = OutputFormat::jsonl;
    } else if (value == "svg") {
      options.format = OutputFormat::svg;
    } else {
      return bad_value(option, value, "text, tsv, jsonl or svg is needed");
    }
  } else if (option == "--min-lift") {
    if (!parse_number(value, options.filters.min_lift)) {
      return bad_value(option, value, "a number of at least 0 is needed, such as 1.5");
    }
  } else if (option == "--min-confidence") {
    if (!parse_share(value, true, options.filters.min_confidence)) {
      return bad_value(option, value, "a share from 0 to 1 is needed, such as 0.5 or 50%");
    }
  } else if (option == "--min-count" || option == "--min-slices") {
    std::size_t n = 0;
    if (!parse_count(value, n)) return bad_value(option, value, "a whole number is needed");
    (option == "--min-count" ? options.filters.min_count : options.filters.min_slices) = n;
  } else {
    std::size_t n = 0;
    if (!parse_count(value, n) || n < 1) {
      return bad_value(option, value, "a whole number of at least 1 is needed");
    }
    options.filters.top = n;
  }
  return status_ok();
}

bool takes_value(std::string_view option) {
  return option == "--classes" || option == "--support" || option == "--slice" ||
         option == "--format" || option == "--min-lift" || option == "--min-confidence" ||
         option == "--min-count" || option == "--min-slices" || option == "--top";
}

bool is_flag(std::string_view option) {
  return option == "--help" || option == "--version" || option == "--quiet";
}

// The long name of a flag's short name, or option as it is.
std::string_view long_name(std::string_view option) {
  if (option == "-h") return "--help";
  if (option == "-V") return "--version";
  if (option == "-q") return "--quiet";
  return option;
}

}  // namespace

tagStatus parse_miner_options(std::span<const std::string_view> args, tagMinerOptions& options) {
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (operands_only || arg == "-" || !arg.starts_with('-')) {
      if (options.dataset) {
        return status_error("unexpected argument '" + display_name(arg) +
                            "': one dataset at a time");
      }
      options.dataset = std::string(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    if (const std::string_view flag = long_name(name); is_flag(flag)) {
      if (equals != std::string_view::npos) {
        return status_error("option '" + std::string(name) + "' takes no value");
      }
      if (flag == "--help") {
        options.help = true;
        return status_ok();
      }
      if (flag == "--version") {
        options.version = true;
        return status_ok();
      }
      options.quiet = true;
      continue;
    }
    if (!takes_value(name)) return status_error("unknown option '" + display_name(name) + "'");
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return status_error("option '" + std::string(name) + "' needs a value");
    }
    if (tagStatus taken = take_value(name, value, options); !taken.ok) return taken;
  }
  return status_ok();
}

bool miner_needs_measures(const tagMinerOptions& options) {
  return output_needs_measures(options.format, options.filters);
}

tagOutputTerms miner_output_terms(const tagMinerOptions& options, const std::string& dataset) {
  return {dataset, options.mining, options.filters};
}

std::string_view miner_usage() { return kUsage; }
