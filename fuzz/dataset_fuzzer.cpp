// Reads the input as a dataset file and compares the transactions with a plain model of the
// format: one transaction per line, comma-separated items. An input that starts with the magic
// bytes of a compressed format is read as that format: it must then be refused with a status or
// read, never crash; the model holds for plain input only.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "miner/inmemory/dataset_reader.h"
#include "miner/input/dataset_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("dataset", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
  ARL::TransactionList transactions;
  const tagStatus status = ARL::read_dataset("/proc/self/fd/" + std::to_string(fd), transactions);
  ::close(fd);
  if (ARL::dataset_codec_of(std::span(reinterpret_cast<const char*>(data), size)) !=
      ARL::DatasetCodec::plain) {
    return 0;
  }
  FUZZ_CHECK(status.ok);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = model_lines(text);
  FUZZ_CHECK(transactions.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(transactions[i] == model_tokens(lines[i]));
  return 0;
}
