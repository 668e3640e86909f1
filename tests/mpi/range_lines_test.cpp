/*
 * Checks how a file is split by bytes among ranks while its slices start at line starts.
 * check_split plays all ranks in one process: a first pass counts the line feeds of each range, a
 * second hands every rank the count before it and compares the first slice it finds with a plain
 * model of the line starts. Further tests cover the counting of an unterminated last line and a
 * reader that fails.
 */
#include "miner/mpi/range_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/mpi/string_reader.h"

namespace {

// The offsets where the lines of text start: 0 and after every line feed but a final one.
std::vector<std::uint64_t> model_line_starts(const std::string& text) {
  std::vector<std::uint64_t> starts;
  if (text.empty()) return starts;
  starts.push_back(0);
  // The last character is left out, so "a\nb\n" gives 0 and 2 but not 4.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// Every rank counts its range; the exclusive scan of the counts gives each rank the line feeds
// before it; the sums give the transactions. Each rank's first slice must be the first line
// numbered a multiple of slice_size that starts in its range, and the ranks together must find
// every slice once.
void check_split(const std::string& text, int ranks, std::uint64_t slice_size) {
  const ReadAt reader = string_reader(text);
  const std::vector<std::uint64_t> starts = model_line_starts(text);
  std::vector<tagRangeCount> counts(static_cast<std::size_t>(ranks));
  std::uint64_t line_ends = 0;
  bool open = false;
  for (int r = 0; r < ranks; ++r) {
    const tagByteRange range = mpi_byte_range(text.size(), r, ranks);
    ASSERT_TRUE(
        mpi_count_range(reader, range, text.size(), counts[static_cast<std::size_t>(r)]).ok);
    line_ends += counts[static_cast<std::size_t>(r)].line_ends;
    open = open || counts[static_cast<std::size_t>(r)].open_last_line;
  }
  EXPECT_EQ(mpi_transaction_count(line_ends, open), starts.size());

  // A line's number is the count of line feeds before it, so a rank can number its lines once it
  // knows the sum over the lower ranks. This pass has to run in rank order and raise before only
  // after the rank has used it.
  std::uint64_t before = 0;
  std::uint64_t slices_found = 0;
  for (int r = 0; r < ranks; ++r) {
    SCOPED_TRACE("rank " + std::to_string(r));
    const tagByteRange range = mpi_byte_range(text.size(), r, ranks);
    tagSliceStart start;
    ASSERT_TRUE(mpi_find_first_slice(reader, range, before, slice_size, start).ok);
    tagSliceStart expected;
    for (std::uint64_t line = 0; line < starts.size(); line += slice_size) {
      // Ranges are half open: a line that starts at range.end belongs to a later rank.
      if (starts[line] >= range.begin && starts[line] < range.end) {
        if (!expected.found) expected = {true, starts[line], line};
        ++slices_found;
      }
    }
    // Without a slice in the range, expected keeps its defaults, and start must hold the same.
    EXPECT_EQ(start.found, expected.found);
    EXPECT_EQ(start.offset, expected.offset);
    EXPECT_EQ(start.line, expected.line);
    before += counts[static_cast<std::size_t>(r)].line_ends;
  }
  // Rounds up: 5 lines in slices of 3 make (5 + 2) / 3 = 2 slices, and no lines make none.
  EXPECT_EQ(slices_found, (starts.size() + slice_size - 1) / slice_size);
}

std::string random_text(std::mt19937& engine, std::size_t lines, bool crlf, bool final_lf) {
  std::uniform_int_distribution<int> length(0, 12);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text.append(static_cast<std::size_t>(length(engine)), 'x');
    // Without final_lf the last line goes unterminated; should its random length be 0, the text
    // still ends in the line feed before it.
    if (i + 1 < lines || final_lf) text.append(crlf ? "\r\n" : "\n");
  }
  return text;
}

TEST(RangeLines, SlicesStartWhereTheirFirstLineStarts) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::mt19937 engine(7);
  const std::string long_line = std::string(300, 'y') + "\n";
  // The random texts draw on one engine in turn, so a case added between them changes those after
  // it. In the 616 bytes of the long-line case, 16 ranks get 38 or 39 bytes each, and a line of
  // 301 bytes covers whole ranges in which no line starts.
  const Case cases[] = {
      {"empty file", ""},
      {"one line feed", "\n"},
      {"one line without line feed", "abc"},
      {"empty lines", "\n\n\n\n\n\n\n"},
      {"lf", random_text(engine, 40, false, true)},
      {"crlf", random_text(engine, 40, true, true)},
      {"no final line feed", random_text(engine, 41, false, false)},
      {"long line over several ranges", "a\nb\n" + long_line + "c\nd\ne\nf\ng\n" + long_line},
      {"range starts right after a line feed", "ab\ncd\nef\ngh\n"},
  };
  for (const Case& c : cases) {
    for (const int ranks : {1, 2, 3, 5, 16}) {
      for (const std::uint64_t slice_size : {1u, 3u, 1000u}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(ranks) + " ranks, slices of " +
                     std::to_string(slice_size));
        check_split(c.text, ranks, slice_size);
      }
    }
  }
}

TEST(RangeLines, CountsLineEndsAndAnOpenLastLine) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t transactions;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"final line feed starts no line", "a\nb\n", 2},
      {"last line without line feed", "a\nb", 2},
      {"two final line feeds", "a\n\n", 2},
      {"crlf", "a\r\nb\r\n", 2},
      {"a carriage return ends nothing", "a\rb\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRangeCount count;
    ASSERT_TRUE(
        mpi_count_range(string_reader(c.text), {0, c.text.size()}, c.text.size(), count).ok);
    EXPECT_EQ(mpi_transaction_count(count.line_ends, count.open_last_line), c.transactions);
  }
}

TEST(RangeLines, ReadFailureComesBack) {
  const ReadAt failing = [](std::uint64_t, std::span<char>, std::size_t& got) {
    got = 0;
    return status_error("cannot read 'd.csv': Input/output error");
  };
  tagRangeCount count;
  EXPECT_EQ(mpi_count_range(failing, {0, 10}, 10, count).message,
            "cannot read 'd.csv': Input/output error");
  tagSliceStart start;
  // A range that begins inside the file, with the same failing reader: the search has to report
  // the error and not pass it off as "no slice here".
  EXPECT_FALSE(mpi_find_first_slice(failing, {4, 10}, 0, 3, start).ok);
}

}  // namespace
