// slice_reader: reads a dataset file in blocks and cuts it into slices the way lodeminer's
// streaming run does, with no parsing and no mining, and prints its number of transactions. The
// benchmarks compare it with lodeminer: the part of a run that is serial.

#include <iostream>
#include <memory>
#include <string>

#include "miner/inmemory/rule_mining.h"
#include "miner/input/dataset_source.h"
#include "miner/pipeline/stream_run.h"
#include "miner/slicing/block_pool.h"
#include "miner/slicing/slice_cutter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: slice_reader DATASET\n";
    return 2;
  }
  std::unique_ptr<ARL::tagDatasetSource> source;
  tagStatus status = ARL::open_dataset_source(argv[1], source);
  // Blocks from a pool, viewed by the slices, as the run's reading stage has them.
  ARL::tagBlockPool blocks;
  blocks.block_size = ARL::kStreamBlockSize;
  ARL::tagSliceCutter cutter = ARL::start_slicing(ARL::kSliceSize);
  std::uint64_t lines = 0;
  while (status.ok) {
    std::size_t got = 0;
    ARL::tagFreshBlock fresh = take_block(blocks);
    status = ARL::read_dataset_block(*source, std::span(fresh.data, blocks.block_size), got);
    if (!status.ok || got == 0) break;
    std::string_view block(fresh.data, got);
    while (ARL::fill_slice(cutter, block, fresh.shared))
      lines += ARL::take_slice(cutter).line_count;
  }
  if (!status.ok) {
    std::cerr << "slice_reader: " << status.message << '\n';
    return 1;
  }
  ARL::tagSlice last;
  if (ARL::finish_slicing(cutter, last)) lines += last.line_count;
  std::cout << lines << '\n';
  return 0;
}
