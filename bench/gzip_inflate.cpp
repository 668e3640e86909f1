// gzip_inflate: inflates a gzip file with each inflater the build has (zlib, ISA-L) through the
// miner's gzip decoder, in the blocks the read-ahead thread fills, from the file read into memory
// beforehand, and prints per inflater the median of RUNS timings (default 5) and the output's MB/s:
//   zlib 0.912 s 225.9 MB/s
// so that the two are compared on the same bytes in one run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "miner/input/gzip_decoder.h"
#include "miner/input/read_ahead.h"

namespace {

// Inflates all of data; returns the bytes made, or -1 when the data is not whole gzip data.
long long inflate_all(ARL::GzipInflater inflater, const std::string& data, char* block) {
  auto decoder = gzip_decoder_create(inflater);
  std::span<const char> in(data);
  long long made = 0;
  for (;;) {
    std::size_t produced = 0;
    const ARL::DecodeStep step =
        gzip_decode(*decoder, in, std::span(block, ARL::kReadAheadBlockSize), true, produced);
    made += static_cast<long long>(produced);
    if (step == ARL::DecodeStep::finished) return made;
    if (step != ARL::DecodeStep::more) return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gzip_inflate FILE.gz [RUNS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int runs = argc == 3 ? std::max(1, std::stoi(argv[2])) : 5;
  const auto block = std::make_unique_for_overwrite<char[]>(ARL::kReadAheadBlockSize);
  for (const ARL::GzipInflater inflater : {ARL::GzipInflater::zlib, ARL::GzipInflater::isal}) {
    if (!ARL::gzip_inflater_available(inflater)) continue;
    std::vector<double> times;
    long long made = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      made = inflate_all(inflater, data, block.get());
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    if (made < 0) {
      std::fprintf(stderr, "gzip_inflate: '%s' is not whole gzip data\n", argv[1]);
      return 1;
    }
    std::printf("%s %.3f s %.1f MB/s\n", inflater == ARL::GzipInflater::isal ? "isal" : "zlib",
                median, static_cast<double>(made) / 1e6 / median);
  }
  return 0;
}
