#include "generator/options.h"

#include <limits>

#include "common/display_name.h"
#include "generator/dataset_size.h"

bool gen_parse_number(std::string_view text, std::uint64_t max, std::uint64_t& number) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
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
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // No option starts with a dash and a digit, so where SIZE stands "-10" is a size, refused as
    // one below rather than taken for an unknown option.
    const bool negative_size =
        operands.empty() && arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
    if (options_end || arg == "-" || arg.empty() || arg.front() != '-' || negative_size) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V") {
      (arg == "--help" || arg == "-h" ? options.help : options.version) = true;
      return status_ok();
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    if (name != "--seed" && name != "--classes" && name != "--entities") {
      return status_error(StatusKind::usage, "unknown option " + quoted_name(name));
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return status_error(StatusKind::usage, "option " + quoted_name(name) + " needs a value");
    }
    if (name == "--seed") {
      if (!gen_parse_seed(value, options.seed)) {
        return status_error(
            StatusKind::usage,
            "the seed must be a whole number from 0 to 4294967295, not " + quoted_name(value));
      }
      options.has_seed = true;
    } else if (value.empty()) {
      return status_error(StatusKind::usage, "option " + quoted_name(name) + " needs a file name");
    } else {
      (name == "--classes" ? options.class_path : options.entity_path) = value;
    }
  }
  if (operands.empty()) return status_ok();
  if (operands.size() == 1) {
    return status_error(StatusKind::usage, "a dataset size needs an output file name after it");
  }
  if (operands.size() > 2) {
    return status_error(StatusKind::usage, "unexpected argument " + quoted_name(operands[2]));
  }
  if (!gen_parse_number(operands[0], kMaxDatasetSize, options.size)) {
    return status_error(StatusKind::usage, "the dataset size must be a whole number from 0 to " +
                                               std::to_string(kMaxDatasetSize) + ", not " +
                                               quoted_name(operands[0]));
  }
  if (operands[1].empty()) return status_error(StatusKind::usage, "the output file name is empty");
  options.output = operands[1];
  options.has_job = true;
  return status_ok();
}
