#ifndef LODE_GENERATOR_DATASET_WRITER_H_
#define LODE_GENERATOR_DATASET_WRITER_H_

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

// A transaction: the names of one dataset line, in order.
using Transaction = std::vector<std::string_view>;

// The dataset file being written, behind a large buffer so that a big dataset costs few system
// calls.
struct tagOutputFile {
  std::string path;
  std::unique_ptr<char[]> buffer;
  std::ofstream stream;
  // The system error of the first write that failed, 0 while none has.
  int error = 0;
};

// Writes transaction to out as one dataset line in one unformatted write: the names joined by
// single commas, then a line feed, or nothing when last is set, so a dataset ends right after its
// last name. Failures show in the state of out.
// REQUIRES: transaction is not empty.
void gen_write_transaction(std::ostream& out, const Transaction& transaction, bool last);

// Opens path for writing into file, creating the file or emptying it. Fails with "cannot write
// '<path>': <system reason>" when it cannot be opened.
// REQUIRES: file has not been opened before.
[[nodiscard]] tagStatus gen_open_output(const std::string& path, tagOutputFile& file);

// Flushes and closes file. Fails with "cannot write '<path>': <reason>" when this or any earlier
// write failed; file.error, when set, gives the reason.
[[nodiscard]] tagStatus gen_close_output(tagOutputFile& file);

#endif  // LODE_GENERATOR_DATASET_WRITER_H_
