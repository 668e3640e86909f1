// mpi_share_bytes: what each rank of lodeminer-mpi would send to rank 0 for a dataset, found by
// running every rank's part in turn in one process: the same byte ranges, slices, mining and
// share encoding as the program, without MPI. Prints one line per rank: its byte range, the
// bytes of its slices, its transactions and the bytes it sends in the gather.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "miner/input/class_list.h"
#include "miner/mpi/dataset_check.h"
#include "miner/mpi/rank_range.h"
#include "miner/mpi/share_codec.h"
#include "miner/pipeline/stream_run.h"

namespace {

ARL::ReadAt file_reader(int fd, const std::string& name) {
  return [fd, name](std::uint64_t offset, std::span<char> buffer, std::size_t& got) {
    got = 0;
    while (got < buffer.size()) {
      const ssize_t n =
          ::pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return status_io_errno("read", name, errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return status_ok();
  };
}

int fail(const std::string& message) {
  std::cerr << "mpi_share_bytes: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mpi_share_bytes DATASET CLASSES RANKS\n";
    return 2;
  }
  const std::string name = argv[1];
  const int ranks = std::atoi(argv[3]);
  if (ranks < 1) return fail("RANKS must be at least 1");
  ARL::ItemList classes;
  if (tagStatus read = ARL::read_class_list(argv[2], classes); !read.ok) return fail(read.message);
  std::uint64_t size = 0;
  if (tagStatus checked = ARL::mpi_check_dataset(name, size); !checked.ok)
    return fail(checked.message);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the dataset");
  const ARL::ReadAt reader = file_reader(fd, name);

  std::vector<std::uint64_t> first_slices;
  std::uint64_t before = 0;
  for (int r = 0; r < ranks; ++r) {
    const ARL::tagByteRange range = ARL::mpi_byte_range(size, r, ranks);
    ARL::tagRangeCount count;
    ARL::tagSliceStart start;
    tagStatus status = ARL::mpi_count_range(reader, range, size, count);
    if (status.ok)
      status = ARL::mpi_find_first_slice(reader, range, before, ARL::kSliceSize, start);
    if (!status.ok) return fail(status.message);
    first_slices.push_back(start.found ? start.offset : ARL::kNoSlice);
    before += count.line_ends;
  }
  std::cout << "rank range_bytes region_bytes transactions sent_bytes\n";
  for (int r = 0; r < ranks; ++r) {
    const ARL::tagByteRange range = ARL::mpi_byte_range(size, r, ranks);
    const std::uint64_t begin = first_slices[static_cast<std::size_t>(r)];
    const std::uint64_t end =
        begin == ARL::kNoSlice ? begin : ARL::mpi_region_end(first_slices, r, size);
    ARL::tagStreamResult mined;
    mined.fold = ARL::fp_start_fold(classes.size());
    if (begin != ARL::kNoSlice) {
      // As a run that is not quiet, which looks for near class names.
      ARL::tagStreamOptions stream;
      stream.near_classes = true;
      tagStatus status =
          ARL::fp_stream_mine(ARL::mpi_region_reader(reader, begin, end), classes, stream, mined);
      if (!status.ok) return fail(status.message);
    }
    // The gather sends the encoded fold and extras and their size as one int.
    const ARL::tagRunExtras extras = {.separators = mined.separators,
                                      .near_classes = std::move(mined.near_classes)};
    const std::size_t sent = mpi_encode_rank_share(mined.fold, extras).size() + sizeof(int);
    std::cout << r << ' ' << range.end - range.begin << ' '
              << (begin == ARL::kNoSlice ? 0 : end - begin) << ' ' << mined.transaction_count << ' '
              << sent << '\n';
  }
  ::close(fd);
  return 0;
}
