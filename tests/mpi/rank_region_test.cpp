// The ranks' work simulated in one process: every rank counts its range and finds its first
// slice, then streams its region through the run; the folds merged in rank order must give
// lodeminer's rules.

#include "miner/mpi/rank_region.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "miner/input/readers.h"
#include "miner/mpi/byte_ranges.h"
#include "miner/mpi/range_lines.h"
#include "miner/mpi/read_at.h"
#include "miner/run/rule_mining.h"
#include "tests/mpi/string_reader.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Sums over the simulated ranks, next to the rules that their merged folds give.
struct tagSplitRun {
  std::vector<tagFpRule> rules;
  std::uint64_t transactions = 0;
  std::uint64_t slices = 0;
};

// Needs two passes: a region ends at the first slice of a later rank, so the starts of all ranks
// must be known before one region is mined. It returns a value, which rules out ASSERT; failed
// checks are recorded and the run goes on.
tagSplitRun mine_split(const std::string& text, const ItemList& classes, int ranks) {
  const ReadAt reader = string_reader(text);
  std::vector<std::uint64_t> first_slices;
  std::uint64_t before = 0;
  for (int r = 0; r < ranks; ++r) {
    const tagByteRange range = mpi_byte_range(text.size(), r, ranks);
    tagRangeCount count;
    EXPECT_TRUE(mpi_count_range(reader, range, text.size(), count).ok);
    tagSliceStart start;
    // before must hold the line feeds of the lower ranks only, as it tells the search the number
    // of the line its range begins in. It is raised after the call for that reason.
    EXPECT_TRUE(mpi_find_first_slice(reader, range, before, ARL::kSliceSize, start).ok);
    // A rank without a slice start still gets an entry, so that the index remains the rank.
    first_slices.push_back(start.found ? start.offset : kNoSlice);
    before += count.line_ends;
  }
  tagSplitRun run;
  ARL::tagShareFold fold = ARL::fp_start_fold(classes.size());
  for (int r = 0; r < ranks; ++r) {
    const std::uint64_t begin = first_slices[static_cast<std::size_t>(r)];
    // The lines in this rank's range belong to a slice begun by a lower rank, whose region covers
    // them; mining them here would count them twice.
    if (begin == kNoSlice) continue;
    const std::uint64_t end = mpi_region_end(first_slices, r, text.size());
    ARL::tagStreamResult mined;
    // Small blocks, so that slices run across many of them.
    ARL::tagStreamOptions options;
    options.block_size = 97;
    EXPECT_TRUE(
        ARL::fp_stream_mine(mpi_region_reader(reader, begin, end), classes, options, mined).ok);
    run.transactions += mined.transaction_count;
    // Equals the whole file's slice count only while regions end at slice borders: with slices of
    // 1000, regions of 2000 and 1500 lines give 2 + 2 = 4, as 3500 lines do.
    run.slices += (mined.transaction_count + ARL::kSliceSize - 1) / ARL::kSliceSize;
    // Runs in rank order, which is the order of the regions in the file.
    ARL::fp_fold_merge(fold, std::move(mined.fold));
  }
  run.rules = ARL::fp_fold_rules(fold, classes);
  return run;
}

// Lines of a few items from a small vocabulary, so that classes share paths across slices.
std::string make_text(std::size_t lines, const char* line_end, bool final_line_end,
                      std::size_t seed) {
  // Seeded for each call, so adding a case leaves the other texts as they are.
  std::mt19937 engine(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<int> item(0, 30);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const int n = length(engine);
    // The comma goes before each item but the first, so a line never ends in a separator; a length
    // of 0 gives an empty line.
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
  // Far longer than the 97-byte blocks, and at 64 ranks longer than a range, so there are ranks in
  // whose range no line starts.
  const std::string long_line = std::string(5000, 'q') + ",i1,i2";
  // The line counts lie around the slice size: just under it, equal to it, one over, and several
  // slices with a part left.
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
  // A class listed twice and one that no text contains must come out as they do from the run in
  // memory.
  const ItemList classes = {"i0", "i1", "i2", "i3", "i1", "absent"};
  tagTempDir dir;
  for (const Case& c : cases) {
    dir.write("d.csv", c.text);
    TransactionList dataset;
    ASSERT_TRUE(read_dataset((dir.path / "d.csv").string(), dataset).ok);
    const std::vector<tagFpRule> expected = ARL::fp_growth(dataset, classes);
    // 64 ranks are more than "i1,i2\n" has bytes, which covers empty ranges.
    for (const int ranks : {1, 2, 3, 5, 64}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(ranks) + " ranks");
      const tagSplitRun run = mine_split(c.text, classes, ranks);
      EXPECT_EQ(run.transactions, dataset.size());
      EXPECT_EQ(run.slices, (dataset.size() + ARL::kSliceSize - 1) / ARL::kSliceSize);
      // Guards the indexing of run.rules below.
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
  // Where no later rank has a slice, the region ends at the file size, 100 here.
  const Case cases[] = {
      {"next rank", {0, 40, 90}, 0, 40},
      {"ranks without slices are passed over", {0, kNoSlice, kNoSlice, 90}, 0, 90},
      {"last rank with a slice reads to the end", {0, 40, kNoSlice}, 1, 100},
      {"only rank", {0}, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mpi_region_end(c.first_slices, c.rank, 100), c.end);
  }
}

TEST(RankRegion, ReaderHandsOutTheRegionAndEnds) {
  const std::string text = "0123456789";
  const ARL::tagBlockReader read = mpi_region_reader(string_reader(text), 2, 9);
  std::string got;
  char buffer[3];
  std::size_t n = 0;
  // The seven bytes of [2, 9) arrive as 3, 3 and 1; the block that is not full ends the loop.
  do {
    ASSERT_TRUE(read(buffer, n).ok);
    got.append(buffer, n);
  } while (n == sizeof buffer);
  EXPECT_EQ(got, "2345678");
  // The reader may be called again at its end and then gives nothing, without an error.
  ASSERT_TRUE(read(buffer, n).ok);
  EXPECT_EQ(n, 0u);
  // A file shorter than the region it was split into fails.
  EXPECT_FALSE(mpi_region_reader(string_reader(text), 8, 12)(buffer, n).ok);
}

}  // namespace
