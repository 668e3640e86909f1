#ifndef LODE_COMMON_ARGUMENTS_H_
#define LODE_COMMON_ARGUMENTS_H_

#include <functional>
#include <span>
#include <string_view>

#include "common/status.h"

// The one reading of a command line that every program shares: options with or without a value,
// and operands. An option's value follows it as the next argument or after "=" ("--support 0.1",
// "--support=0.1"); "--" ends the options; "-" and every argument that does not start with a
// dash are operands.

// What an option takes.
enum class ArgumentTakes {
  // The name is no option of the program.
  unknown,
  // A flag: no value.
  nothing,
  // A flag after which the reading ends where it stands (--help, --version).
  ending,
  // A value.
  value,
};

// An option as the program knows it: what it takes, and the name it goes by (a short name such
// as -q maps to its long one).
struct tagArgumentKind {
  ArgumentTakes takes = ArgumentTakes::unknown;
  std::string_view name;
};

// How a program reads its command line.
struct tagArgumentRules {
  // Returns what the option written name (before any "=") is.
  std::function<tagArgumentKind(std::string_view name)> option;
  // Takes the option name (its long name) with value (empty for a flag); a failure ends the
  // reading with it.
  std::function<tagStatus(std::string_view name, std::string_view value)> take;
  // Takes an operand; a failure ends the reading with it.
  std::function<tagStatus(std::string_view operand)> operand;
  // When set, whether arg, which starts with a dash, stands as an operand where it is, operands
  // operands having come before it (a negative number where a count stands).
  std::function<bool(std::string_view arg, std::size_t operands)> dash_operand;
};

// Reads args (the arguments after the program's name) by rules, in order, until they end or an
// option that ends the reading. Fails with "unknown option '<name>'", "option '<name>' takes no
// value", "option '<name>' needs a value" (names escaped for a terminal) or the failure of a take.
[[nodiscard]] tagStatus scan_arguments(std::span<const std::string_view> args,
                                       const tagArgumentRules& rules);

#endif  // LODE_COMMON_ARGUMENTS_H_
