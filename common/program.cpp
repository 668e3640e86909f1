/*
 * Runs a program's body and turns its outcome into messages and exit statuses, 1 for a failure and
 * 2 for a bad command line.
 */
#include "common/program.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <vector>

#include "common/memory_room.h"

int program_main(std::string_view program, int argc, char** argv,
                 const std::function<int(std::span<const std::string_view> args)>& body) {
  std::signal(SIGXFSZ, SIG_IGN);
  fit_heap_to_address_limit();
  try {
    // With argc at 0 the range is empty instead of starting past its end. The views point into
    // argv and copy no text.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return body(args);
  } catch (const std::bad_alloc&) {
    return program_fail(program, kOutOfMemory);
  }
}

int program_fail(std::string_view program, std::string_view message) {
  std::cout.flush();
  std::cerr << program << ": " << message << '\n';
  return 1;
}

int program_usage_error(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << message << "\nTry '" << program << " --help'.\n";
  return 2;
}

void program_warn(std::string_view program, std::string_view message) {
  std::cout.flush();
  std::cerr << program << ": warning: " << message << '\n';
}

tagStatus program_output_failure() {
  return status_errno("cannot write standard output", errno != 0 ? errno : EIO);
}

int program_answer(std::string_view program, std::string_view text) {
  // Cleared so that an error left by an earlier call is not reported as the reason; a failure that
  // sets no errno then reads as EIO.
  errno = 0;
  std::cout << text;
  // The flush brings out a write error that buffering would hide, and also fails when the
  // insertion before it did.
  if (!std::cout.flush()) return program_fail(program, program_output_failure().message);
  return 0;
}
