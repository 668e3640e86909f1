#ifndef LODE_GENERATOR_FORGE_H_
#define LODE_GENERATOR_FORGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "generator/list_reader.h"

// Where gen_dataset writes: the file named path, or standard output when to_standard_output is
// set (path is then not used).
struct tagGenOutput {
  std::string path;
  bool to_standard_output = false;
};

// Reads the class list and the entity list, refuses a size above kMaxDatasetSize (a failure of
// kind usage: gen_size_range() and ", not <size>"), lists whose ids gen_check_ids refuses or that
// cannot drive the generation, and an output path that names one of the lists, then writes size
// transactions drawn from gen_engine to the output (gen_open_output says how a file is
// replaced). Nothing is opened for writing before the checks pass, so a refusal leaves every
// file as it was. Lines are drawn, formatted and written on a team of threads
// (gen_write_dataset), the same bytes on any number of threads.
// Returns a failed status with the message (it names the file and the problem) when a list
// cannot be read or is refused, or the output cannot be written.
tagStatus gen_dataset(std::uint64_t size, const std::string& class_path,
                      const std::string& entity_path, const tagGenOutput& output);

// The class list and the entity list as gen_dataset reads them, with the paths that its messages
// name them by.
struct tagGenListFiles {
  std::string class_path;
  std::string entity_path;
  std::vector<tagListEntry> classes;
  std::vector<tagListEntry> entities;
};

// gen_dataset in its two steps, for a caller that tells a list that cannot be read from an output
// that cannot be written, both failures of kind io: gen_read_lists reads the lists into files
// (gen_read_list), gen_dataset_of_lists does the rest with them and leaves files' lists empty.
[[nodiscard]] tagStatus gen_read_lists(const std::string& class_path,
                                       const std::string& entity_path, tagGenListFiles& files);
[[nodiscard]] tagStatus gen_dataset_of_lists(std::uint64_t size, tagGenListFiles& files,
                                             const tagGenOutput& output);

#endif  // LODE_GENERATOR_FORGE_H_
