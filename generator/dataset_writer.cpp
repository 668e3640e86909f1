/*
 * Formats transactions as comma-joined lines and manages the file that holds them. gen_open_output
 * comes first, then the writes, then gen_close_output. A failed write only marks the stream; the
 * close turns that mark into a status.
 */
#include "generator/dataset_writer.h"

#include <cassert>
#include <cerrno>

namespace {

// Large enough that writing a dataset costs about one system call per mebibyte.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

tagStatus cannot_write(const std::string& path, int error) {
  // A stream can fail with errno still 0; EIO then gives the message a reason.
  return status_io_errno("write", path, error != 0 ? error : EIO);
}

}  // namespace

void gen_write_transaction(std::ostream& out, const Transaction& transaction, bool last) {
  assert(!transaction.empty());
  std::string line;
  for (std::size_t i = 0; i < transaction.size(); ++i) {
    line.append(transaction[i]);
    if (i + 1 < transaction.size()) {
      line.push_back(',');
    } else if (!last) {
      line.push_back('\n');
    }
  }
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

tagStatus gen_open_output(const std::string& path, tagOutputFile& file) {
  assert(!file.stream.is_open() && !file.buffer);
  file.path = path;
  // The stream writes through this array until it is closed; declared before stream in the struct,
  // it is also destroyed after it.
  file.buffer = std::make_unique<char[]>(kBufferSize);
  // The file buffer takes a user buffer only before the file is opened.
  file.stream.rdbuf()->pubsetbuf(file.buffer.get(), static_cast<std::streamsize>(kBufferSize));
  // Cleared so that an older call's error is not reported as this one's.
  errno = 0;
  file.stream.open(path, std::ios::out | std::ios::trunc);
  if (file.stream.is_open()) return status_ok();
  return cannot_write(path, errno);
}

tagStatus gen_close_output(tagOutputFile& file) {
  const bool failed_before = !file.stream;
  errno = 0;
  file.stream.close();
  if (!failed_before && !file.stream.fail()) return status_ok();
  return cannot_write(file.path, file.error != 0 ? file.error : errno);
}
