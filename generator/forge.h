#ifndef LODE_GENERATOR_FORGE_H_
#define LODE_GENERATOR_FORGE_H_

#include <cstdint>
#include <string>

#include "common/status.h"

// Where gen_dataset writes: the file named path, or standard output when to_standard_output is
// set (path is then not used).
struct tagGenOutput {
  std::string path;
  bool to_standard_output = false;
};

// Reads the class list and the entity list, refuses lists whose ids gen_check_ids refuses or that
// cannot drive the generation, and an output path that names one of the lists, then writes size
// transactions drawn from gen_engine to the output (gen_open_output says how a file is
// replaced); a size above kMaxDatasetSize writes none. Nothing is opened for writing before the
// checks pass, so a refusal leaves every file as it was. Lines are drawn, formatted and written
// on a team of threads (gen_write_dataset), the same bytes on any number of threads.
// Returns a failed status with the message (it names the file and the problem) when a list
// cannot be read or is refused, or the output cannot be written.
tagStatus gen_dataset(std::uint64_t size, const std::string& class_path,
                      const std::string& entity_path, const tagGenOutput& output);

#endif  // LODE_GENERATOR_FORGE_H_
