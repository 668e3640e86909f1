#ifndef LODE_TESTS_TESTUTIL_RUN_PROGRAM_H_
#define LODE_TESTS_TESTUTIL_RUN_PROGRAM_H_

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What a finished program wrote and how it ended.
struct tagRunResult {
  std::string out;
  std::string err;
  // The exit status, or 128 + the signal number when a signal ended the program.
  int status = -1;
};

// How to start a program besides its input: its arguments, entries ("NAME=value") set in its
// environment on top of the test's own, whether it starts with no standard input at all (file
// descriptor 0 closed), whether its standard output and its standard error are pseudo-terminals
// (raw, so bytes pass unchanged; what the program wrote there is returned as out and err), the
// width in columns of such a terminal (0 leaves it unset, which the program reads as 0), the user
// to run as (0 keeps the test's own), the most processes and threads that user may have at once
// (RLIMIT_NPROC; 0 leaves the limit as it is; the limit binds only a user other than root), and a
// function told of the standard error read so far each time more arrives while the program runs.
struct tagRunOptions {
  std::vector<std::string> args;
  std::vector<std::string> env;
  bool close_stdin = false;
  bool stdout_on_terminal = false;
  bool stderr_on_terminal = false;
  unsigned short terminal_columns = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned long max_processes = 0;
  std::function<void(const std::string& err)> on_err;
};

// Runs the program at exe in workdir as options say, with input on its standard input (closed
// after the last byte). Returns its output and status.
tagRunResult run_program(const std::filesystem::path& exe, const std::string& input,
                         const std::filesystem::path& workdir, const tagRunOptions& options);

// Runs the program at exe in workdir with input on its standard input (closed after the last
// byte, so an empty input is an immediate end of input), and env entries ("NAME=value") set in
// its environment on top of the test's own. Returns its output and status.
tagRunResult run_program(const std::filesystem::path& exe, const std::string& input,
                         const std::filesystem::path& workdir,
                         const std::vector<std::string>& env = {});

// Returns options that run a program as the user nobody when the test runs as root, so that
// permissions apply to it; dir and its regular files are made readable for that user. Not as
// root, the options keep the test's own user.
struct tagTempDir;
tagRunOptions run_as_nobody(const tagTempDir& dir);

// Returns true when a run with options (from run_as_nobody) could not start as nobody: the child
// could not change user, reach the directory or run the binary (statuses 125 to 127).
bool could_not_run_as_nobody(const tagRunOptions& options, const tagRunResult& r);

#endif  // LODE_TESTS_TESTUTIL_RUN_PROGRAM_H_
