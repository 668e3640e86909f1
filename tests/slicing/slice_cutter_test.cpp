#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "miner/slicing/slice_cutter_internal.h"

namespace {

// The lines of text as the dataset format counts them: each line feed ends one, and bytes after
// the last line feed are one more.
std::size_t count_lines(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

// text with every run of separator cut to one, byte by byte.
std::string cut_runs(std::string_view text, char separator) {
  std::string kept;
  for (const char c : text) {
    if (c != separator || kept.empty() || kept.back() != separator) kept += c;
  }
  return kept;
}

// Cuts text handed over in blocks of block_size bytes, each one shared (and so viewed by the
// slices) when shared is set.
std::vector<ARL::tagSlice> cut(std::string_view text, std::size_t block_size,
                               std::size_t slice_lines, char separator = ',', bool shared = false) {
  ARL::tagSliceCutter cutter = ARL::start_slicing(slice_lines, 5, 40, separator);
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
  return slices;
}

struct Case {
  const char* name;
  std::string text;
};

// n numbered lines: many line feeds in every 64 bytes.
std::string many_lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i) + (i % 3 == 0 ? ",x\n" : "\n");
  return text;
}

const Case kCases[] = {
    {"empty data", ""},
    {"one empty line", "\n"},
    {"empty lines", "\n\n\n\n\n"},
    {"last line without a line feed", "a,b\nc\nd,e,f"},
    {"carriage returns before line feeds", "a,b\r\nc\r\n\r\nd\r\n"},
    {"carriage return at the very end", "a\r\nb\r"},
    {"long line between short ones", "x\n" + std::string(300, 'y') + "\nz\n"},
    {"seven lines", "1\n2\n3\n4\n5\n6\n7\n"},
    {"six lines and a last without line feed", "1\n2\n3\n4\n5\n6\n7"},
    {"runs of separators", ",,,a,,,,b,\n,,,,,,,,,,,,,,,,,,\n,"},
    {"runs between long items", "abcdefgh,,ijklmnopqrs,t,,,,,,,,,,,,,,,,,,,,u\r\n,,\r,,\n"},
    {"many short lines", many_lines(90)},
};

// Every block size from one byte to past the whole text, so block ends fall on every byte (inside
// CR LF and runs of separators too), and slice lengths that divide the line count and that do not;
// the cases are written with commas and read with a blank as the separator too, and cut from
// blocks copied and from blocks viewed. Viewed bytes keep their runs of separators, which hold no
// item.
TEST(SliceCutter, SlicesHoldTheDataInOrderWhateverTheBlockSize) {
  for (const bool shared : {false, true}) {
    for (const char separator : {',', ' '}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + ", separator '" + separator + "'" +
                     (shared ? ", shared blocks" : ""));
        std::string text = c.text;
        std::replace(text.begin(), text.end(), ',', separator);
        const std::size_t lines = count_lines(text);
        for (std::size_t slice_lines = 1; slice_lines <= 4; ++slice_lines) {
          for (std::size_t block = 1; block <= text.size() + 1; ++block) {
            SCOPED_TRACE("slice lines " + std::to_string(slice_lines) + ", block " +
                         std::to_string(block));
            std::vector<ARL::tagSlice> slices = cut(text, block, slice_lines, separator, shared);
            ASSERT_EQ(slices.size(), (lines + slice_lines - 1) / slice_lines);
            std::string joined;
            std::uint64_t next_line = 40;
            for (std::size_t s = 0; s < slices.size(); ++s) {
              EXPECT_EQ(slices[s].index, 5 + s);
              EXPECT_EQ(slices[s].first_line, next_line);
              EXPECT_LE(slices[s].views.size(), ARL::kViewedBlocks);
              const std::size_t bytes = ARL::slice_bytes(slices[s]);
              const std::string_view lines_text = ARL::slice_text(slices[s], separator);
              EXPECT_LE(lines_text.size(), bytes);
              EXPECT_EQ(slices[s].line_count, count_lines(lines_text));
              if (s + 1 < slices.size()) {
                EXPECT_EQ(slices[s].line_count, slice_lines);
                EXPECT_EQ(lines_text.back(), '\n');
              }
              next_line += slices[s].line_count;
              joined += lines_text;
            }
            EXPECT_EQ(shared ? cut_runs(joined, separator) : joined, cut_runs(text, separator));
          }
        }
      }
    }
  }
}

TEST(SliceCutter, FillStopsAfterTheLineFeedThatCompletesTheSlice) {
  ARL::tagSliceCutter cutter = ARL::start_slicing(2);
  std::string_view block = "a\nb\nc";
  ASSERT_TRUE(ARL::fill_slice(cutter, block));
  EXPECT_EQ(block, "c");
  const ARL::tagSlice first = take_slice(cutter);
  EXPECT_EQ(first.text, "a\nb\n");
  EXPECT_EQ(first.line_count, 2u);
  EXPECT_FALSE(ARL::fill_slice(cutter, block));
  EXPECT_TRUE(block.empty());
  ARL::tagSlice last;
  ASSERT_TRUE(ARL::finish_slicing(cutter, last));
  EXPECT_EQ(last.text, "c");
  EXPECT_EQ(last.index, 1u);
  EXPECT_EQ(last.first_line, 2u);
  EXPECT_EQ(last.line_count, 1u);
  EXPECT_FALSE(ARL::finish_slicing(cutter, last));
}

// A line far longer than a block is carried over block after block.
TEST(SliceCutter, LineLongerThanManyBlocksStaysWhole) {
  const std::string line(1 << 20, 'q');
  const std::string text = "a\n" + line + "\nb\n";
  const std::vector<ARL::tagSlice> slices = cut(text, 4096, 2);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].text, "a\n" + line + "\n");
  EXPECT_EQ(slices[1].text, "b\n");
}

// A line of nothing but separators, far longer than a block, keeps one of them: the slice's
// memory does not grow with the run.
TEST(SliceCutter, RunOfSeparatorsLongerThanManyBlocksKeepsOne) {
  const std::string text = "a" + std::string(1 << 20, ';') + "b\n" + std::string(1 << 20, ';');
  const std::vector<ARL::tagSlice> slices = cut(text, 4096, 1, ';');
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].text, "a;b\n");
  EXPECT_EQ(slices[1].text, ";");
  EXPECT_EQ(slices[1].line_count, 1u);
}

// A slice that spans more blocks than it may view copies the earlier ones' bytes, their runs of
// separators cut, and views the rest.
TEST(SliceCutter, SliceOfManySharedBlocksCopiesAllButTheLastOnes) {
  const std::string text = "a,,,b," + std::string(30, ',') + "c\nd\n";
  std::vector<ARL::tagSlice> slices = cut(text, 8, 1, ',', true);
  ASSERT_EQ(slices.size(), 2u);
  // Five blocks: the first four copied two at a time as the third and the fifth came.
  EXPECT_EQ(slices[0].text, "a,b,");
  ASSERT_EQ(slices[0].views.size(), 1u);
  EXPECT_EQ(ARL::slice_text(slices[0], ','), "a,b,c\n");
  EXPECT_TRUE(slices[0].views.empty());
  ASSERT_EQ(slices[1].views.size(), 1u);
  EXPECT_EQ(ARL::slice_text(slices[1], ','), "d\n");
  EXPECT_EQ(slices[1].views.size(), 1u);
}

}  // namespace
