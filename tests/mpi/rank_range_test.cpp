// The bytes a rank owns and the slices in them, in one process: the byte ranges; every rank's
// line-feed count and first slice against a model of the line starts; and every rank's region
// streamed through the run, whose folds merged in rank order must give lodeminer's rules.

#include "miner/mpi/rank_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "miner/inmemory/dataset_reader.h"
#include "miner/inmemory/rule_mining.h"
#include "miner/slicing/line_format.h"
#include "tests/mpi/string_reader.h"
#include "tests/testutil/baskets.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Each range must begin where the one before ended, starting at 0 and finishing at size, so a gap,
// an overlap or a lost last byte shows up in one of the two comparisons with next.
TEST(ByteRanges, CoverTheFileOnceInRankOrderAsEvenAsPossible) {
  struct Case {
    const char* name;
    std::uint64_t size;
    int ranks;
  };
  const Case cases[] = {
      {.name = "empty file", .size = 0, .ranks = 3},
      {.name = "one rank", .size = 10, .ranks = 1},
      {.name = "even split", .size = 12, .ranks = 3},
      {.name = "remainder spread over the first ranks", .size = 14, .ranks = 5},
      {.name = "more ranks than bytes", .size = 2, .ranks = 5},
      {.name = "ten terabytes on a hundred nodes", .size = 10'000'000'000'000, .ranks = 100},
      {.name = "largest size", .size = UINT64_MAX, .ranks = 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t next = 0;
    // Lengths may differ by one byte at most: 14 bytes on 5 ranks give a base of 2, hence ranges
    // of 2 or 3 bytes; 2 bytes on 5 ranks give a base of 0, hence ranges that are empty or hold
    // one byte.
    const std::uint64_t base = c.size / static_cast<std::uint64_t>(c.ranks);
    for (int r = 0; r < c.ranks; ++r) {
      const ARL::tagByteRange range = ARL::mpi_byte_range(c.size, r, c.ranks);
      EXPECT_EQ(range.begin, next) << "rank " << r;
      EXPECT_GE(range.end - range.begin, base);
      EXPECT_LE(range.end - range.begin, base + 1);
      next = range.end;
    }
    EXPECT_EQ(next, c.size);
  }
}

// 14 bytes on 5 ranks are four ranges of 3 and one of 2: 0-3, 3-6, 6-9, 9-12 and 12-14, each end
// exclusive. With 2 bytes the ranks from 2 on own nothing, which shows as begin equal to end.
TEST(ByteRanges, LongerRangesComeFirst) {
  EXPECT_EQ(ARL::mpi_byte_range(14, 0, 5).end, 3u);
  EXPECT_EQ(ARL::mpi_byte_range(14, 3, 5).begin, 9u);
  EXPECT_EQ(ARL::mpi_byte_range(14, 4, 5).end - ARL::mpi_byte_range(14, 4, 5).begin, 2u);
  EXPECT_EQ(ARL::mpi_byte_range(2, 4, 5).begin, ARL::mpi_byte_range(2, 4, 5).end);
}

// The offsets where the lines of text start: 0 and after every line feed but a final one.
std::vector<std::uint64_t> model_line_starts(const std::string& text) {
  std::vector<std::uint64_t> starts;
  // An empty text has no line at all, while a text of one line feed has one empty line that starts
  // at 0.
  if (text.empty()) return starts;
  starts.push_back(0);
  // The last byte is left out because a line feed there ends the last line and starts none:
  // "a\nb\n" gives the starts 0 and 2, not 4.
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
  const ARL::ReadAt reader = string_reader(text);
  const std::vector<std::uint64_t> starts = model_line_starts(text);
  std::vector<ARL::tagRangeCount> counts(static_cast<std::size_t>(ranks));
  std::uint64_t line_ends = 0;
  bool open = false;
  for (int r = 0; r < ranks; ++r) {
    const ARL::tagByteRange range = ARL::mpi_byte_range(text.size(), r, ranks);
    ASSERT_TRUE(
        ARL::mpi_count_range(reader, range, text.size(), counts[static_cast<std::size_t>(r)]).ok);
    line_ends += counts[static_cast<std::size_t>(r)].line_ends;
    open = open || counts[static_cast<std::size_t>(r)].open_last_line;
  }
  EXPECT_EQ(ARL::lines::line_count(line_ends, open), starts.size());

  std::uint64_t before = 0;
  std::uint64_t slices_found = 0;
  for (int r = 0; r < ranks; ++r) {
    SCOPED_TRACE("rank " + std::to_string(r));
    const ARL::tagByteRange range = ARL::mpi_byte_range(text.size(), r, ranks);
    ARL::tagSliceStart start;
    // before holds the number of line feeds ahead of the range, and so the number of the line its
    // first byte lies in; the search needs it to tell which line starts are multiples of
    // slice_size. It grows only after this rank's checks.
    ASSERT_TRUE(ARL::mpi_find_first_slice(reader, range, before, slice_size, start).ok);
    ARL::tagSliceStart expected;
    for (std::uint64_t line = 0; line < starts.size(); line += slice_size) {
      if (starts[line] >= range.begin && starts[line] < range.end) {
        // The first hit in the range is what the rank must report; later ones only count towards
        // slices_found. A line that starts in the range belongs to this rank even when it ends in
        // a later one.
        if (!expected.found) expected = {true, starts[line], line};
        ++slices_found;
      }
    }
    // Where no slice starts in the range, expected keeps its initial values, so offset and line of
    // start must still have theirs too.
    EXPECT_EQ(start.found, expected.found);
    EXPECT_EQ(start.offset, expected.offset);
    EXPECT_EQ(start.line, expected.line);
    before += counts[static_cast<std::size_t>(r)].line_ends;
  }
  EXPECT_EQ(slices_found, (starts.size() + slice_size - 1) / slice_size);
}

std::string random_text(std::mt19937& engine, std::size_t lines, bool crlf, bool final_lf) {
  std::uniform_int_distribution<int> length(0, 12);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text.append(static_cast<std::size_t>(length(engine)), 'x');
    // A last line drawn with length 0 and no line feed leaves a text that ends with the line feed
    // before it; model_line_starts then finds one line fewer than lines.
    if (i + 1 < lines || final_lf) text.append(crlf ? "\r\n" : "\n");
  }
  return text;
}

TEST(RangeLines, ATeamCountsEveryRangeAsOneThreadDoes) {
  std::mt19937 engine(2026);
  const std::string text = random_text(engine, 500, false, false);
  for (int ranks : {1, 3, 7}) {
    for (int r = 0; r < ranks; ++r) {
      SCOPED_TRACE(std::to_string(ranks) + " ranks, rank " + std::to_string(r));
      const ARL::tagByteRange range = ARL::mpi_byte_range(text.size(), r, ranks);
      ARL::tagRangeCount one;
      ARL::tagRangeCount team;
      ASSERT_TRUE(ARL::mpi_count_range(string_reader(text), range, text.size(), one).ok);
      ASSERT_TRUE(ARL::mpi_count_range(string_reader(text), range, text.size(), team, 4, 37).ok);
      EXPECT_EQ(team.line_ends, one.line_ends);
      EXPECT_EQ(team.open_last_line, one.open_last_line);
    }
  }
}

TEST(RangeLines, SlicesStartWhereTheirFirstLineStarts) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::mt19937 engine(7);
  // 301 bytes with the line feed. The text with two of these has 616 bytes, so 16 ranks own 38 or
  // 39 bytes each and several ranges lie wholly inside a long line, where no slice can start.
  const std::string long_line = std::string(300, 'y') + "\n";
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
  // One thread, and teams that share pieces of one and of two bytes.
  const std::pair<std::size_t, std::uint64_t> teams[] = {
      {1, ARL::kCountPieceBytes}, {4, 1}, {3, 2}};
  // Pieces of one byte part each '\r' from its '\n', so the count must not depend on seeing both
  // in one piece.
  for (const Case& c : cases) {
    for (const auto& [threads, piece] : teams) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      ARL::tagRangeCount count;
      ASSERT_TRUE(ARL::mpi_count_range(string_reader(c.text), {0, c.text.size()}, c.text.size(),
                                       count, threads, piece)
                      .ok);
      EXPECT_EQ(ARL::lines::line_count(count.line_ends, count.open_last_line), c.transactions);
    }
  }
}

TEST(RangeLines, ReadFailureComesBack) {
  const ARL::ReadAt failing = [](std::uint64_t, std::span<char>, std::size_t& got) {
    got = 0;
    return status_error(StatusKind::io, "cannot read 'd.csv': Input/output error");
  };
  ARL::tagRangeCount count;
  EXPECT_EQ(ARL::mpi_count_range(failing, {0, 10}, 10, count).message,
            "cannot read 'd.csv': Input/output error");
  // A team whose pieces fail in two ways returns the failure nearest the start.
  const ARL::ReadAt failing_on = [](std::uint64_t offset, std::span<char>, std::size_t& got) {
    got = 0;
    return status_error(StatusKind::io, offset < 6 ? "the first" : "a later");
  };
  // Pieces of 2 bytes from offset 2 on: the reads at 2 and 4 fail with "the first", those from 6
  // on with "a later". Threads may meet a later failure sooner, so the result must go by offset,
  // not by time.
  EXPECT_EQ(ARL::mpi_count_range(failing_on, {2, 20}, 20, count, 4, 2).message, "the first");
  ARL::tagSliceStart start;
  EXPECT_FALSE(ARL::mpi_find_first_slice(failing, {4, 10}, 0, 3, start).ok);
}

struct tagSplitRun {
  std::vector<ARL::tagFpRule> rules;
  std::uint64_t transactions = 0;
  std::uint64_t slices = 0;
};

// Plays all ranks one after another in two passes. The first pass finds where each rank's first
// slice starts; the second mines from there to the region's end. They cannot be one loop, since a
// region ends at the first slice of a later rank.
tagSplitRun mine_split(const std::string& text, const ARL::ItemList& classes, int ranks) {
  const ARL::ReadAt reader = string_reader(text);
  std::vector<std::uint64_t> first_slices;
  std::vector<std::uint64_t> line_ends_before;
  std::uint64_t before = 0;
  for (int r = 0; r < ranks; ++r) {
    line_ends_before.push_back(before);
    const ARL::tagByteRange range = ARL::mpi_byte_range(text.size(), r, ranks);
    ARL::tagRangeCount count;
    EXPECT_TRUE(ARL::mpi_count_range(reader, range, text.size(), count).ok);
    ARL::tagSliceStart start;
    EXPECT_TRUE(ARL::mpi_find_first_slice(reader, range, before, ARL::kSliceSize, start).ok);
    first_slices.push_back(start.found ? start.offset : ARL::kNoSlice);
    before += count.line_ends;
  }
  // One entry more than there are ranks: entry r + 1 counts the line feeds up to the end of rank
  // r's range, so the last one covers the whole text.
  line_ends_before.push_back(before);
  tagSplitRun run;
  ARL::tagShareFold fold = ARL::fp_start_fold(classes.size());
  for (int r = 0; r < ranks; ++r) {
    const std::uint64_t begin = first_slices[static_cast<std::size_t>(r)];
    // A rank in whose range no slice starts mines nothing; any bytes it owns are read as part of
    // an earlier rank's region.
    if (begin == ARL::kNoSlice) continue;
    const std::uint64_t end = ARL::mpi_region_end(first_slices, r, text.size());
    // The same end found by reading from the line feed counts alone, as a rank does.
    std::uint64_t found_end = 0;
    EXPECT_TRUE(ARL::mpi_find_region_end(reader, text.size(), line_ends_before, r, ARL::kSliceSize,
                                         found_end)
                    .ok);
    EXPECT_EQ(found_end, end);
    ARL::tagStreamResult mined;
    // Small blocks, so that slices run across many of them.
    ARL::tagStreamOptions options;
    options.block_size = 97;
    EXPECT_TRUE(
        ARL::fp_stream_mine(ARL::mpi_region_reader(reader, begin, end), classes, options, mined)
            .ok);
    run.transactions += mined.transaction_count;
    // Rounding up per region gives the dataset's slice count only if each region but the last
    // holds whole slices, which is so when a region begins and ends where a slice starts.
    run.slices += (mined.transaction_count + ARL::kSliceSize - 1) / ARL::kSliceSize;
    // Merged in ascending rank order, which is the order of the regions in the file.
    ARL::fp_fold_merge(fold, std::move(mined.fold));
  }
  run.rules = ARL::fp_fold_rules(fold, classes);
  return run;
}

// Lines of a few items from a small vocabulary, so that classes share paths across slices.
std::string make_text(std::size_t lines, const char* line_end, bool final_line_end,
                      std::size_t seed) {
  std::mt19937 engine(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<int> item(0, 30);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const int n = length(engine);
    for (int k = 0; k < n; ++k) text += (k ? "," : "") + ("i" + std::to_string(item(engine)));
    if (i + 1 < lines || final_line_end) text += line_end;
  }
  return text;
}

TEST(RankRegion, RanksTogetherGiveLodeminersRules) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string long_line = std::string(5000, 'q') + ",i1,i2";
  const Case cases[] = {
      {"empty file", ""},
      {"one transaction", "i1,i2\n"},
      {"999 transactions", make_text(999, "\n", true, 1)},
      {"1000 transactions: one call", make_text(1000, "\n", true, 2)},
      {"1001 transactions: a slice of one", make_text(1001, "\n", true, 3)},
      {"3500 transactions", make_text(3500, "\n", true, 4)},
      {"crlf", make_text(2100, "\r\n", true, 5)},
      {"no final line feed", make_text(2001, "\n", false, 6)},
      {"empty lines", std::string(1500, '\n') + "i1,i2\n" + std::string(700, '\n')},
      {"a line longer than a range", "i1\n" + long_line + "\n" + make_text(1200, "\n", true, 7)},
  };
  // "i1" stands twice and "absent" is in no text: a repeated class and one without paths must come
  // out of the merged folds just as fp_growth gives them.
  const ARL::ItemList classes = {"i0", "i1", "i2", "i3", "i1", "absent"};
  tagTempDir dir;
  for (const Case& c : cases) {
    dir.write("d.csv", c.text);
    ARL::TransactionList dataset;
    ASSERT_TRUE(ARL::read_dataset((dir.path / "d.csv").string(), dataset).ok);
    const std::vector<ARL::tagFpRule> expected = ARL::fp_growth(as_sets(dataset), classes);
    for (const int ranks : {1, 2, 3, 5, 64}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(ranks) + " ranks");
      const tagSplitRun run = mine_split(c.text, classes, ranks);
      EXPECT_EQ(run.transactions, dataset.size());
      EXPECT_EQ(run.slices, (dataset.size() + ARL::kSliceSize - 1) / ARL::kSliceSize);
      ASSERT_EQ(run.rules.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(run.rules[k].item, expected[k].item);
        EXPECT_EQ(run.rules[k].items, expected[k].items);
      }
    }
  }
}

TEST(RankRegion, EndsAtTheNextRankWithASlice) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> first_slices;
    int rank;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"next rank", {0, 40, 90}, 0, 40},
      {"ranks without slices are passed over", {0, ARL::kNoSlice, ARL::kNoSlice, 90}, 0, 90},
      {"last rank with a slice reads to the end", {0, 40, ARL::kNoSlice}, 1, 100},
      {"only rank", {0}, 0, 100},
  };
  // The end is the first entry after rank that is not kNoSlice, or the size, 100, when there is
  // none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::mpi_region_end(c.first_slices, c.rank, 100), c.end);
  }
}

TEST(RankRegion, ReaderHandsOutTheRegionAndEnds) {
  const std::string text = "0123456789";
  // The region holds the 7 bytes from 2 to 8, so a buffer of 3 receives 3, 3 and 1 bytes. A short
  // block ends the loop; a further read must still succeed and give 0 bytes.
  const ARL::BlockReader read = ARL::mpi_region_reader(string_reader(text), 2, 9);
  std::string got;
  char buffer[3];
  std::size_t n = 0;
  do {
    ASSERT_TRUE(read(buffer, n).ok);
    got.append(buffer, n);
  } while (n == sizeof buffer);
  EXPECT_EQ(got, "2345678");
  ASSERT_TRUE(read(buffer, n).ok);
  EXPECT_EQ(n, 0u);
  // A file shorter than the region it was split into fails.
  EXPECT_FALSE(ARL::mpi_region_reader(string_reader(text), 8, 12)(buffer, n).ok);
}

}  // namespace
