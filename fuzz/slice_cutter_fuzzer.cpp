// Cuts the input into slices, handed over in blocks of a size that its first byte picks, parses
// every slice, and compares the whole with a plain model of the dataset format read at once: the
// same bytes in order (runs of commas cut to one), the same transactions, slice boundaries and
// block ends wherever they fall.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "miner/slicing/slice_cutter_internal.h"
#include "miner/slicing/slice_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block_size = std::size_t{1} + (data[0] & 0x3f);
  const std::size_t slice_lines = std::size_t{1} + (data[0] >> 6);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Inputs of an even length are cut from shared blocks, which the slices view.
  const bool shared = size % 2 == 0;

  ARL::tagSliceCutter cutter = ARL::start_slicing(slice_lines);
  // Shared, the blocks are pieces of one copy of text, which every slice's views keep.
  std::shared_ptr<char[]> copy;
  if (shared) {
    copy = std::make_shared_for_overwrite<char[]>(text.size());
    std::copy(text.begin(), text.end(), copy.get());
  }
  const std::string_view bytes = shared ? std::string_view(copy.get(), text.size()) : text;
  std::vector<ARL::tagSlice> slices;
  for (std::size_t at = 0; at < text.size(); at += block_size) {
    ARL::cut_block(cutter, bytes.substr(at, block_size), slices, copy);
  }
  ARL::tagSlice last;
  if (ARL::finish_slicing(cutter, last)) slices.push_back(std::move(last));

  std::string joined;
  std::vector<std::vector<std::string>> transactions;
  std::uint64_t line = 0;
  for (std::size_t s = 0; s < slices.size(); ++s) {
    FUZZ_CHECK(slices[s].index == s);
    FUZZ_CHECK(slices[s].first_line == line);
    FUZZ_CHECK(s + 1 == slices.size() || slices[s].line_count == slice_lines);
    FUZZ_CHECK(slices[s].views.size() <= ARL::kViewedBlocks);
    const std::string_view lines_text = ARL::slice_text(slices[s], ',');
    const ARL::tagSliceItems items = ARL::parse_slice_items(lines_text);
    FUZZ_CHECK(items.transaction_count() == slices[s].line_count);
    for (std::size_t j = 0; j < items.transaction_count(); ++j) {
      auto& t = transactions.emplace_back();
      for (const std::string_view item : items.transaction(j)) t.emplace_back(item);
    }
    line += slices[s].line_count;
    joined += lines_text;
  }
  // The slices hold the bytes in order, every run of commas cut to one where they were copied.
  const auto cut_runs = [](std::string_view all) {
    std::string kept;
    for (const char c : all) {
      if (c != ',' || kept.empty() || kept.back() != ',') kept += c;
    }
    return kept;
  };
  FUZZ_CHECK((shared ? cut_runs(joined) : joined) == cut_runs(text));

  const std::vector<std::string_view> lines = model_lines(text);
  FUZZ_CHECK(transactions.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(transactions[i] == model_tokens(lines[i]));
  return 0;
}
