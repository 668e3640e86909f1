#include "miner/cli/options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/display_name.h"
#include "miner/cli/order_options.h"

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
    "                      as 0.06 (the default), 6e-2 or 6%; precisely, it stays when that\n"
    "                      count is greater than R times the slice's transactions, a product\n"
    "                      rounded as a double (29% of 100 is 28.999999999999996, so an item\n"
    "                      in exactly 29 of 100 stays)\n"
    "  --slice N           transactions per slice (default 1000, N >= 1); the rules depend on\n"
    "                      the slice size and on the order of the lines\n"
    "  --slice all         the whole dataset as one slice, its lines sorted first: rules that\n"
    "                      do not depend on the order of the lines, at the cost of memory that\n"
    "                      grows with the dataset\n"
    "  --format F          text (the rule lines, the default); tsv or jsonl (one record per\n"
    "                      item of each rule: class, item, count, support, confidence, lift,\n"
    "                      slices, slice_count); svg (a heatmap of the rules' items by lift)\n"
    "  --min-lift X        drop from each rule the items whose lift is below X (X >= 0, such\n"
    "                      as 1.5 or 15e-1)\n"
    "  --min-confidence X  drop the items whose confidence is below X (0 <= X <= 1, or a\n"
    "                      percentage such as 50%)\n"
    "  --min-count N       drop the items that fewer than N transactions hold with the class\n"
    "  --min-slices N      drop the items that were in the class's share in fewer than N slices\n"
    "  --top N             keep each rule's N items of highest lift besides its class (N >= 1;\n"
    "                      ties go to the item earlier in the rule), after the filters\n"
    "  --delimiter C       the byte between items (default ,): one character such as ';' or\n"
    "                      '|', a blank, or tab (also written '\\t')\n"
    "  --threads N         mine with at most N threads (N >= 1; default OMP_NUM_THREADS when\n"
    "                      set, else every core the process may use); the rules do not change\n"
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
    "Order lines (one row per item bought, RFC 4180 CSV with a header line):\n"
    "  --item-column COL   read DATASET as order lines; COL, a header name or a column number\n"
    "                      (from 1), holds the item\n"
    "  --transaction-column COL[,COL...]\n"
    "                      the columns whose values together name a transaction (default:\n"
    "                      each row is a transaction)\n"
    "  --class-column COL  add to each transaction the distinct values of COL in its rows\n"
    "  --no-header         the first row is data; columns are named by number\n"
    "  --sorted            the rows of each transaction are adjacent: they stream through as\n"
    "                      basket lines do, keeping only the keys (a few bytes each when the\n"
    "                      file is sorted by its key); without it all rows are held in\n"
    "                      memory, which grows with the data\n"
    "  Fields are separated by --delimiter (default ,); quoted fields may hold it, doubled\n"
    "  quotes and line ends. The rules are those of the basket file of the transactions.\n"
    "\n"
    "Examples:\n"
    "  lodeminer baskets.csv\n"
    "  zcat log.gz | lodeminer --format tsv - > rules.tsv\n"
    "  lodeminer --min-lift 1.5 --top 5 baskets.csv\n"
    "  lodeminer --item-column itemDescription --transaction-column Member_number,Date\n"
    "            orders.csv\n"
    "  printf 'data.csv\\n\\n' | lodeminer\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read, no file name\n"
    "was given, the rules cannot be written, or memory ran out (one line on standard error\n"
    "says which); 2 for a bad option or argument.\n";

tagStatus bad_value(std::string_view option, std::string_view value, std::string_view need) {
  return status_error(StatusKind::usage, "invalid value " + quoted_name(value) + " for " +
                                             std::string(option) + ": " + std::string(need));
}

// How a number on the command line read.
enum class NumberRead { ok, not_a_number, too_large, too_small };

// A decimal number of digits only; no sign, blank or other character. Digits beyond the type's
// range are too_large.
NumberRead parse_count(std::string_view text, std::size_t& out) {
  if (text.empty()) return NumberRead::not_a_number;
  for (const char c : text) {
    if (c < '0' || c > '9') return NumberRead::not_a_number;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error == std::errc::result_out_of_range) return NumberRead::too_large;
  return error == std::errc() && end == text.data() + text.size() ? NumberRead::ok
                                                                  : NumberRead::not_a_number;
}

// Returns the length of the run of decimal digits at the front of text.
std::size_t digits_at_front(std::string_view text) {
  const std::size_t end = text.find_first_not_of("0123456789");
  return end == std::string_view::npos ? text.size() : end;
}

// Digits with at most one point, at least one digit, then an optional exponent (e or E, an
// optional sign, digits): from_chars would also take "inf", "nan", a sign in front and hex.
// A number beyond a double's range is too_large, one too close to 0 for it too_small.
NumberRead parse_number(std::string_view text, double& out) {
  std::string_view rest = text;
  std::size_t mantissa_digits = digits_at_front(rest);
  rest.remove_prefix(mantissa_digits);
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    const std::size_t fraction = digits_at_front(rest);
    mantissa_digits += fraction;
    rest.remove_prefix(fraction);
  }
  if (mantissa_digits == 0) return NumberRead::not_a_number;
  bool negative_exponent = false;
  if (rest.starts_with('e') || rest.starts_with('E')) {
    rest.remove_prefix(1);
    if (rest.starts_with('+') || rest.starts_with('-')) {
      negative_exponent = rest.front() == '-';
      rest.remove_prefix(1);
    }
    const std::size_t exponent = digits_at_front(rest);
    if (exponent == 0) return NumberRead::not_a_number;
    rest.remove_prefix(exponent);
  }
  if (!rest.empty()) return NumberRead::not_a_number;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    return negative_exponent ? NumberRead::too_small : NumberRead::too_large;
  }
  if (error != std::errc() || end != text.data() + text.size()) return NumberRead::not_a_number;
  out = value;
  return NumberRead::ok;
}

// A share, as a number or a percentage, from 0 (taken only with zero_ok) to 1. A number that
// reads is not_a_number when it lies outside that range, so that the caller says which is needed.
NumberRead parse_share(std::string_view text, bool zero_ok, double& out) {
  double scale = 1;
  if (text.ends_with('%')) {
    text.remove_suffix(1);
    scale = 100;
  }
  double value = 0;
  if (const NumberRead read = parse_number(text, value); read != NumberRead::ok) return read;
  value /= scale;
  if (!((value > 0 || (zero_ok && value == 0)) && value <= 1)) return NumberRead::not_a_number;
  out = value;
  return NumberRead::ok;
}

// Returns the error for value of option that read as read, which is not ok: need says what is
// needed when it is no number of the kind, otherwise the message says it is too large or small.
tagStatus bad_number(std::string_view option, std::string_view value, NumberRead read,
                     std::string_view need) {
  switch (read) {
    case NumberRead::too_large:
      return bad_value(option, value, "the number is too large");
    case NumberRead::too_small:
      return bad_value(option, value, "the number is too close to 0 to be told from it");
    case NumberRead::ok:
    case NumberRead::not_a_number:
      break;
  }
  return bad_value(option, value, need);
}

tagStatus take_value(std::string_view option, std::string_view value, tagMinerOptions& options) {
  if (is_order_value_option(option)) return take_order_value(option, value, options.order);
  if (option == "--classes") {
    if (value.empty()) return bad_value(option, value, "a file name is needed");
    options.classes_file = std::string(value);
  } else if (option == "--support") {
    if (const NumberRead read = parse_share(value, false, options.mining.support_ratio);
        read != NumberRead::ok) {
      return bad_number(option, value, read,
                        "a share above 0 and at most 1 is needed, such as 0.06 or 6%");
    }
  } else if (option == "--slice") {
    std::size_t n = 0;
    const NumberRead read = value == "all" ? NumberRead::ok : parse_count(value, n);
    if (value == "all") {
      options.mining.slice_size = ARL::kWholeDataset;
    } else if (read == NumberRead::ok && n >= 1) {
      options.mining.slice_size = n;
    } else {
      return bad_number(option, value, read, "a whole number of at least 1, or all, is needed");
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
  } else if (option == "--delimiter") {
    if (value == "tab" || value == "\\t") value = "\t";
    if (value.size() != 1 || value[0] == '\n' || value[0] == '\r' || value[0] == '"') {
      return bad_value(option, value,
                       "one character other than a line end or '\"' is needed, such as ';', "
                       "tab or ' '");
    }
    options.delimiter = value[0];
  } else if (option == "--min-lift") {
    if (const NumberRead read = parse_number(value, options.filters.min_lift);
        read != NumberRead::ok) {
      return bad_number(option, value, read, "a number of at least 0 is needed, such as 1.5");
    }
  } else if (option == "--min-confidence") {
    if (const NumberRead read = parse_share(value, true, options.filters.min_confidence);
        read != NumberRead::ok) {
      return bad_number(option, value, read, "a share from 0 to 1 is needed, such as 0.5 or 50%");
    }
  } else if (option == "--min-count" || option == "--min-slices") {
    std::size_t n = 0;
    if (const NumberRead read = parse_count(value, n); read != NumberRead::ok) {
      return bad_number(option, value, read, "a whole number is needed");
    }
    (option == "--min-count" ? options.filters.min_count : options.filters.min_slices) = n;
  } else {
    std::size_t n = 0;
    const NumberRead read = parse_count(value, n);
    if (read != NumberRead::ok || n < 1) {
      return bad_number(option, value, read, "a whole number of at least 1 is needed");
    }
    (option == "--top" ? options.filters.top : options.threads) = n;
  }
  return status_ok();
}

bool takes_value(std::string_view option) {
  return option == "--classes" || option == "--support" || option == "--slice" ||
         option == "--format" || option == "--min-lift" || option == "--min-confidence" ||
         option == "--min-count" || option == "--min-slices" || option == "--top" ||
         option == "--delimiter" || option == "--threads" || is_order_value_option(option);
}

bool is_flag(std::string_view option) {
  return option == "--help" || option == "--version" || option == "--quiet" ||
         is_order_flag(option);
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
        return status_error(StatusKind::usage,
                            "unexpected argument " + quoted_name(arg) + ": one dataset at a time");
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
        return status_error(StatusKind::usage, "option '" + std::string(name) + "' takes no value");
      }
      if (flag == "--help") {
        options.help = true;
        return status_ok();
      }
      if (flag == "--version") {
        options.version = true;
        return status_ok();
      }
      if (is_order_flag(flag)) {
        take_order_flag(flag, options.order);
      } else {
        options.quiet = true;
      }
      continue;
    }
    if (!takes_value(name))
      return status_error(StatusKind::usage, "unknown option " + quoted_name(name));
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return status_error(StatusKind::usage, "option '" + std::string(name) + "' needs a value");
    }
    if (tagStatus taken = take_value(name, value, options); !taken.ok) return taken;
  }
  options.order.delimiter = options.delimiter;
  return check_order_columns(options.order);
}

bool miner_needs_measures(const tagMinerOptions& options) {
  return output_needs_measures(options.format, options.filters);
}

tagOutputTerms miner_output_terms(const tagMinerOptions& options, const std::string& dataset) {
  return {dataset, options.mining, options.filters};
}

std::string_view miner_usage() { return kUsage; }
