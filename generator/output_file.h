#ifndef LODE_GENERATOR_OUTPUT_FILE_H_
#define LODE_GENERATOR_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "common/status.h"

// The output of a run while it is being written. A regular file (or a name that does not exist
// yet) is written to a new temporary file in the same directory, which replaces the output in one
// rename when everything is written: the output is replaced whole or not at all. Where the file
// system allows it the temporary file has no name until then (O_TMPFILE), so that not even
// SIGKILL leaves it behind; elsewhere it is a hidden file that the handled signals remove.
// Anything else (a FIFO, a terminal, /dev/null, standard output) is written directly.
struct tagOutputFile {
  // The name the user gave, for messages.
  std::string name;
  bool is_standard_output = false;
  int fd = -1;
  // Set while a temporary file stands in for target.
  bool replacing = false;
  // The path that gets the data: name with its symbolic links followed.
  std::string target;
  // The temporary file's name; empty while it has none (O_TMPFILE).
  std::string temp_path;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of an output being replaced before
// they end the program as they would without a handler. Call once, before any thread starts.
void gen_handle_output_signals();

// Opens the output named path into file. A symbolic link is followed (the link stays, its target
// gets the data). A regular file or a missing name gets a temporary file beside it with the
// permission bits of the file it will replace (for a new file, those the umask leaves of 0666),
// and its owner and group where the process may set them (root may; another user may keep the
// group when it is one of the user's own).
// Anything else that exists is opened for writing without waiting: a FIFO that no process reads
// is refused. Returns "cannot write '<path>': <reason>" when the output cannot be opened.
tagStatus gen_open_output(const std::string& path, tagOutputFile& file);

// Makes file write to standard output; messages call it "standard output".
tagStatus gen_open_standard_output(tagOutputFile& file);

// Writes all of bytes to file. Returns "cannot write '<name>': <reason>" ("cannot write standard
// output: <reason>") when a write fails
// (a full disk, the file size limit: EFBIG, since the program ignores SIGXFSZ).
// Called from one thread at a time.
tagStatus gen_write_output(tagOutputFile& file, std::string_view bytes);

// Finishes file: closes it and, when it was being replaced, renames the temporary file over the
// target (an unnamed one is first linked in under a fresh hidden name beside it). On failure the
// temporary file is removed and the target is as it was.
tagStatus gen_commit_output(tagOutputFile& file);

// Abandons file: closes it and removes the temporary file, so the target stays as it was.
void gen_discard_output(tagOutputFile& file);

#endif  // LODE_GENERATOR_OUTPUT_FILE_H_
