#include "generator/dataset_writer.h"

#include <cerrno>
#include <cstring>

namespace {

// Large enough that writing a dataset costs about one system call per mebibyte.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

std::string cannot_write(const std::string& path, int error) {
  return "cannot write '" + path + "': " + std::strerror(error != 0 ? error : EIO);
}

}  // namespace

void gen_write_transaction(std::ostream& out, const Transaction& transaction, bool last) {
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

bool gen_open_output(const std::string& path, tagOutputFile& file, std::string& reason) {
  file.path = path;
  file.buffer = std::make_unique<char[]>(kBufferSize);
  // The file buffer takes a user buffer only before the file is opened.
  file.stream.rdbuf()->pubsetbuf(file.buffer.get(), static_cast<std::streamsize>(kBufferSize));
  errno = 0;
  file.stream.open(path, std::ios::out | std::ios::trunc);
  if (file.stream.is_open()) return true;
  reason = cannot_write(path, errno);
  return false;
}

bool gen_close_output(tagOutputFile& file, std::string& reason) {
  const bool failed_before = !file.stream;
  errno = 0;
  file.stream.close();
  if (!failed_before && !file.stream.fail()) return true;
  reason = cannot_write(file.path, file.error != 0 ? file.error : errno);
  return false;
}
