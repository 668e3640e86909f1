#ifndef LODE_COMMON_PROGRAM_H_
#define LODE_COMMON_PROGRAM_H_

#include <functional>
#include <span>
#include <string_view>

#include "common/status.h"

// The front door of every program: what each main does the same way, so that the programs fail,
// warn and answer alike. A program is named by the name it prints first on every line of
// standard error ("lodeminer: cannot read 'data.csv': No such file or directory").

// Runs body on the command line's arguments (those after the program's name) as the whole
// program and returns the exit status that body returns. Before body runs, SIGXFSZ is ignored, so
// that a write past the file size limit fails with EFBIG and is reported like any failed write
// instead of the signal ending the program without a word, and under an address-space limit the
// heap keeps to few arenas (fit_heap_to_address_limit). Memory that runs out inside body
// (std::bad_alloc) ends it with "out of memory" and exit status 1.
int program_main(std::string_view program, int argc, char** argv,
                 const std::function<int(std::span<const std::string_view> args)>& body);

// Prints "<program>: <message>" on standard error, after whatever standard output still holds,
// and returns 1, the exit status of a program that cannot do its job.
int program_fail(std::string_view program, std::string_view message);

// Prints "<program>: <message>" and "Try '<program> --help'." on standard error and returns 2,
// the exit status of a bad command line.
int program_usage_error(std::string_view program, std::string_view message);

// Prints "<program>: warning: <message>" on standard error, after whatever standard output still
// holds, so that on a shared terminal the warning stands below what the program wrote so far.
void program_warn(std::string_view program, std::string_view message);

// Returns "cannot write standard output: <reason>" for a write or flush of standard output that
// failed just now: the reason is errno's, or EIO's where the failure left errno at 0.
[[nodiscard]] tagStatus program_output_failure();

// Writes text on standard output as the program's whole answer (--help, --version) and returns
// 0, or program_fail with program_output_failure() when standard output does not take it.
int program_answer(std::string_view program, std::string_view text);

#endif  // LODE_COMMON_PROGRAM_H_
