#include "miner/inmemory/dataset_reader.h"

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "miner/input/dataset_source.h"
#include "miner/slicing/slice_cutter.h"
#include "miner/slicing/slice_parse.h"

namespace ARL {

namespace {

// The dataset is read in blocks of this size and cut into runs of this many lines, each parsed
// as soon as it is complete: the same cutter and parser as the streaming run's.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kLinesPerCut = 1024;

void add_transactions(const tagSlice& slice, TransactionList& dataset) {
  const tagSliceItems items = parse_slice_items(slice.text);
  for (std::size_t j = 0; j < items.transaction_count(); ++j) {
    const std::span<const std::string_view> line = items.transaction(j);
    dataset.emplace_back(line.begin(), line.end());
  }
}

}  // namespace

tagStatus read_dataset(const std::string& file_name, TransactionList& dataset) {
  dataset.clear();
  std::unique_ptr<tagDatasetSource> source;
  if (tagStatus opened = open_dataset_source(file_name, source); !opened.ok) return opened;
  TransactionList result;
  tagSliceCutter cutter = start_slicing(kLinesPerCut);
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  for (;;) {
    std::size_t got = 0;
    if (tagStatus read = read_dataset_block(*source, std::span(buffer.get(), kBlockSize), got);
        !read.ok) {
      return read;
    }
    if (got == 0) break;
    std::string_view block(buffer.get(), got);
    while (fill_slice(cutter, block)) add_transactions(take_slice(cutter), result);
  }
  if (tagSlice last; finish_slicing(cutter, last)) add_transactions(last, result);
  dataset = std::move(result);
  return status_ok();
}

}  // namespace ARL
