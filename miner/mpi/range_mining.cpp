#include "miner/mpi/range_mining.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_file.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/omp_errors.h"
#include "miner/run/rule_mining.h"

namespace {

constexpr std::size_t kReadBlock = std::size_t{4} << 20;
// Slices per thread in one batch: enough that a slow slice seldom keeps the team waiting at the
// batch's end, few enough that a batch of long lines stays a few tens of megabytes.
constexpr std::size_t kSlicesPerThread = 8;

// The transactions of the text of one slice: whole lines, each ended by a line feed, except a
// last line at the end of the file.
TransactionList parse_lines(std::string_view text) {
  TransactionList result;
  result.reserve(ARL::kSliceSize);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    ItemList& transaction = result.emplace_back();
    for_each_token(line, [&transaction](std::string_view token) { transaction.emplace_back(token); });
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

// Byte offsets, into the text buffer, of one slice.
struct tagSliceText {
  std::size_t begin = 0;
  std::size_t end = 0;
};

void mine_batch(const std::string& text, const std::vector<tagSliceText>& slices,
                const ARL::tagClassIndex& classes, tagRangeMining& result) {
  std::vector<std::vector<ARL::tagClassShare>> shares(slices.size());
  std::vector<std::uint64_t> lines(slices.size());
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(slices.size());
#pragma omp parallel for schedule(dynamic, 1)
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    errors.capture([&] {
      const auto s = static_cast<std::size_t>(j);
      const std::string_view bytes(text.data() + slices[s].begin, slices[s].end - slices[s].begin);
      const TransactionList transactions = parse_lines(bytes);
      lines[s] = transactions.size();
      shares[s] = ARL::fp_mine_slice(transactions, classes);
    });
  }
  errors.rethrow();
  for (std::size_t s = 0; s < slices.size(); ++s) {
    ARL::fp_fold_slice(result.fold, std::move(shares[s]));
    result.transactions += lines[s];
  }
  result.slices += slices.size();
}

}  // namespace

tagStatus mpi_mine_range(const tagReadAt& read_at, std::uint64_t start, std::uint64_t range_end,
                         std::uint64_t file_size, const ARL::tagClassIndex& classes,
                         std::size_t class_count, tagRangeMining& result) {
  assert(start < file_size);
  result = {ARL::fp_start_fold(class_count), 0, 0};
  const std::size_t batch =
      kSlicesPerThread * static_cast<std::size_t>(std::max(1, omp_get_max_threads()));

  // text holds the file's bytes from text_offset on: the slices cut so far, then the open one.
  std::string text;
  std::uint64_t text_offset = start;
  std::uint64_t next_read = start;
  std::vector<tagSliceText> slices;
  std::size_t open_begin = 0;
  std::size_t scanned = 0;
  std::uint64_t open_lines = 0;
  bool done = false;
  while (!done) {
    if (next_read == file_size) {
      // The end of the file closes the open slice, with its last line if that has no line feed.
      if (open_begin < text.size()) slices.push_back({open_begin, text.size()});
      open_begin = text.size();
      done = true;
    } else {
      const std::size_t old_size = text.size();
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, file_size - next_read));
      text.resize(old_size + want);
      std::size_t got = 0;
      tagStatus status = read_at(next_read, std::span<char>(text.data() + old_size, want), got);
      if (!status.ok) return status;
      if (got == 0) return status_error("the dataset became shorter while it was read");
      text.resize(old_size + got);
      next_read += got;
      while (!done) {
        const void* found = std::memchr(text.data() + scanned, '\n', text.size() - scanned);
        if (found == nullptr) {
          scanned = text.size();
          break;
        }
        const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        scanned = lf + 1;
        if (++open_lines < ARL::kSliceSize) continue;
        slices.push_back({open_begin, scanned});
        open_begin = scanned;
        open_lines = 0;
        // The next slice belongs to the next rank, or there is none.
        const std::uint64_t next_slice = text_offset + scanned;
        done = next_slice >= range_end || next_slice >= file_size;
      }
    }
    if (slices.size() >= batch || (done && !slices.empty())) {
      mine_batch(text, slices, classes, result);
      slices.clear();
      text.erase(0, open_begin);
      text_offset += open_begin;
      scanned -= std::min(scanned, open_begin);
      open_begin = 0;
    }
  }
  return status_ok();
}
