/*
 * Turns the command line into a tagGenOptions. gen_parse_options hands scan_arguments a set of
 * callbacks: one says which names take a value, one stores what an option brings, and the others
 * deal with operands, which are only collected during the scan and judged after it. SIZE and the
 * seed share one digit parser, gen_parse_number, each with its own limit.
 */
#include "generator/options.h"

#include <limits>

#include "common/arguments.h"
#include "common/display_name.h"
#include "generator/dataset_size.h"

namespace {

// gen_parse_options does not read this table but matches names in its own callbacks, so a new
// option has to be added in both places.
constexpr tagGenOption kOptions[] = {
    {.name = "--seed", .short_name = 0, .takes_value = true},
    {.name = "--classes", .short_name = 0, .takes_value = true},
    {.name = "--entities", .short_name = 0, .takes_value = true},
    {.name = "--help", .short_name = 'h', .takes_value = false},
    {.name = "--version", .short_name = 'V', .takes_value = false},
};

}  // namespace

std::span<const tagGenOption> gen_options() { return kOptions; }

// number is written only on success; a refused text leaves the caller's value alone. Leading zeros
// are accepted, so "007" gives 7.
bool gen_parse_number(std::string_view text, std::uint64_t max, std::uint64_t& number) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests value * 10 + digit > max without computing it, so nothing overflows. With max
    // 4294967295 and value 429496729, digit 5 gives the limit 429496729 and passes, while digit 6
    // gives 429496728 and is refused. max must be at least 9, or max - digit could wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  number = value;
  return true;
}

bool gen_parse_seed(std::string_view text, std::uint32_t& seed) {
  std::uint64_t value = 0;
  if (!gen_parse_number(text, std::numeric_limits<std::uint32_t>::max(), value)) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

tagStatus gen_parse_options(const std::vector<std::string_view>& args, tagGenOptions& options) {
  std::vector<std::string_view> operands;
  const tagArgumentRules rules{
      .option =
          [](std::string_view name) {
            // Short names are mapped to the long ones here, so the take callback compares long
            // names alone.
            if (name == "--help" || name == "-h")
              return tagArgumentKind{ArgumentTakes::ending, "--help"};
            if (name == "--version" || name == "-V") {
              return tagArgumentKind{ArgumentTakes::ending, "--version"};
            }
            if (name == "--seed" || name == "--classes" || name == "--entities") {
              return tagArgumentKind{ArgumentTakes::value, name};
            }
            return tagArgumentKind{};
          },
      .take =
          [&options](std::string_view name, std::string_view value) {
            if (name == "--help" || name == "--version") {
              (name == "--help" ? options.help : options.version) = true;
            } else if (name == "--seed") {
              if (!gen_parse_seed(value, options.seed)) {
                return status_error(StatusKind::usage,
                                    "the seed must be a whole number from 0 to 4294967295, not " +
                                        quoted_name(value));
              }
              // Kept apart from the value because 0 is a valid seed and also the default.
              options.has_seed = true;
            } else if (value.empty()) {
              return status_error(StatusKind::usage,
                                  "option " + quoted_name(name) + " needs a file name");
            } else {
              (name == "--classes" ? options.class_path : options.entity_path) = value;
            }
            return status_ok();
          },
      .operand =
          [&operands](std::string_view operand) {
            operands.push_back(operand);
            return status_ok();
          },
      // No option starts with a dash and a digit, so where SIZE stands "-10" is a size, refused
      // as one below rather than taken for an unknown option.
      .dash_operand =
          [](std::string_view arg, std::size_t before) {
            return before == 0 && arg[1] >= '0' && arg[1] <= '9';
          },
  };
  if (tagStatus scanned = scan_arguments(args, rules); !scanned.ok) return scanned;
  // Help and version win over whatever operands were collected, even a bad size. Without operands
  // has_job stays false, which is how the caller knows to ask for both.
  if (options.help || options.version || operands.empty()) return status_ok();
  if (operands.size() == 1) {
    return status_error(StatusKind::usage, "a dataset size needs an output file name after it");
  }
  if (operands.size() > 2)
    return status_error(StatusKind::usage, "unexpected argument " + quoted_name(operands[2]));
  if (!gen_parse_number(operands[0], kMaxDatasetSize, options.size)) {
    return status_error(StatusKind::usage, gen_size_range() + ", not " + quoted_name(operands[0]));
  }
  if (operands[1].empty()) return status_error(StatusKind::usage, "the output file name is empty");
  options.output = operands[1];
  // Set last, so has_job being true means that size and output have both passed their checks.
  options.has_job = true;
  return status_ok();
}
