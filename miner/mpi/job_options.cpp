/*
 * Sifts the command line in one pass from left to right. Both spellings of the option go through
 * the same number check, and seconds is written only by a valid value, so the caller's default
 * stays when the option is absent.
 */
#include "miner/mpi/job_options.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/display_name.h"

namespace {

constexpr std::string_view kOption = "--timeout";
constexpr double kLongestTimeout = 86400;

tagStatus parse_seconds(std::string_view text, double& seconds) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // end must reach the end of the text, so "60s" is refused although 60 parses. isfinite is what
  // stops "nan", for which both range comparisons are false.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value < 0 || value > kLongestTimeout) {
    return status_error(
        StatusKind::usage,
        "invalid value " + quoted_name(text) +
            " for --timeout: seconds from 0 (no deadline) to 86400 are needed, such "
            "as 60 or 2.5");
  }
  seconds = value;
  return status_ok();
}

}  // namespace

tagStatus mpi_take_timeout(std::span<const std::string_view> args,
                           std::vector<std::string_view>& rest, double& seconds) {
  rest.clear();
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The "--" itself also goes to rest, and after it even "--timeout" passes through as an
    // ordinary argument.
    if (options_end || (arg != kOption && !arg.starts_with("--timeout="))) {
      options_end = options_end || arg == "--";
      rest.push_back(arg);
      continue;
    }
    if (arg == kOption) {
      if (i + 1 == args.size()) {
        return status_error(StatusKind::usage, "option '--timeout' needs a value");
      }
      // The next argument is taken as the value whatever it looks like, so another option standing
      // there is refused as no number.
      tagStatus status = parse_seconds(args[++i], seconds);
      if (!status.ok) return status;
    } else {
      tagStatus status = parse_seconds(arg.substr(kOption.size() + 1), seconds);
      if (!status.ok) return status;
    }
  }
  return status_ok();
}
