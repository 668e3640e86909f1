/*
 * Walks the arguments once, left to right, sorting each into operand or option and handing it at
 * once to the caller's callbacks, so what was taken before a failure has already reached the
 * caller.
 */
#include "common/arguments.h"

#include <string>

#include "common/display_name.h"

tagStatus scan_arguments(std::span<const std::string_view> args, const tagArgumentRules& rules) {
  bool operands_only = false;
  std::size_t operands = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Asked before the option lookup, so an argument it claims is never looked up as an option.
    const bool dash_operand = !operands_only && arg.size() > 1 && arg.front() == '-' &&
                              rules.dash_operand && rules.dash_operand(arg, operands);
    if (operands_only || arg == "-" || !arg.starts_with('-') || dash_operand) {
      ++operands;
      if (tagStatus taken = rules.operand(arg); !taken.ok) return taken;
      continue;
    }
    // Only the first "--" is dropped; a later one is an operand.
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view written = arg.substr(0, equals);
    const tagArgumentKind kind = rules.option(written);
    switch (kind.takes) {
      case ArgumentTakes::unknown:
        return status_error(StatusKind::usage, "unknown option " + quoted_name(written));
      case ArgumentTakes::nothing:
      case ArgumentTakes::ending:
        if (equals != std::string_view::npos) {
          return status_error(StatusKind::usage,
                              "option " + quoted_name(written) + " takes no value");
        }
        if (tagStatus taken = rules.take(kind.name, {}); !taken.ok) return taken;
        if (kind.takes == ArgumentTakes::ending) return status_ok();
        continue;
      case ArgumentTakes::value:
        break;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      // The first "=" splits, so "--x=a=b" gives "a=b" and "--x=" an empty value, not an error.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Taken even when it starts with a dash; advancing i keeps it from being read again.
      value = args[++i];
    } else {
      return status_error(StatusKind::usage, "option " + quoted_name(written) + " needs a value");
    }
    if (tagStatus taken = rules.take(kind.name, value); !taken.ok) return taken;
  }
  return status_ok();
}
