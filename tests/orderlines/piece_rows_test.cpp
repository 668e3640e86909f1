// Pieces of order lines: where bytes may be cut (row ends outside quotes), and the split of
// pieces without quotes, which must give libcsv's rows byte for byte.

#include "miner/orderlines/piece_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "miner/orderlines/row_cuts.h"

namespace {

TEST(RowCuts, CutsAfterTheLastRowEndOutsideQuotes) {
  const struct {
    std::string bytes;
    std::size_t cut;
  } kCases[] = {
      {"", 0},
      {"a,b", 0},
      {"a,b\nc", 4},
      {"a\nb\nc", 4},
      {"a,\"x\ny\"", 0},
      {"a,\"x\ny\"\nb", 8},
      {"a,\"x\"\"\ny\"\"\"\n", 12},
      {"a\n\"open\nstill", 2},
      {"a\rb\rc", 4},
      {"a\rb\r", 2},
      {"a\r", 0},
      {"a\r\nb", 3},
      {"a\r\n", 3},
      {"a\n\"x\ry\"\rz", 2},
      {"\"x\ry\"\rz", 6},
      {"\"x\ny\"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ARL::row_cut(c.bytes), c.cut);
  }
}

struct tagRows {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  std::uint64_t ends = 0;
};

ARL::RowSink collect(tagRows& into) {
  return [&into](const ARL::tagRow& row) {
    into.rows.emplace_back(row.fields.begin(), row.fields.end());
    into.lines.push_back(row.line);
    return status_ok();
  };
}

// Random bytes without quotes, rich in delimiters, blanks and every kind of line end, split
// both ways from a row start after 5 line ends.
TEST(PlainCsvRows, GiveLibcsvsRows) {
  std::mt19937 engine(7);
  const std::string alphabet = "ab ;,,\n\n\r\t";
  for (int round = 0; round < 400; ++round) {
    std::string bytes(engine() % 100, ' ');
    for (char& ch : bytes) ch = alphabet[engine() % alphabet.size()];
    const char delimiter = round % 2 == 0 ? ',' : ';';
    SCOPED_TRACE(testing::PrintToString(bytes));
    tagRows want;
    ARL::tagRowReader rows;
    ARL::row_reader_start_piece(rows, delimiter, collect(want), 5);
    ASSERT_TRUE(ARL::row_reader_feed(rows, bytes).ok);
    ASSERT_TRUE(ARL::row_reader_finish(rows).ok);
    want.ends = rows.ends_before_block;
    ARL::row_reader_free(rows);
    tagRows got;
    const ARL::RowSink sink = collect(got);
    ASSERT_TRUE(ARL::plain_csv_rows(
        bytes, delimiter, 5,
        [&](std::span<const std::string_view> fields, std::uint64_t line) {
          return sink(ARL::tagRow{.fields = fields, .line = line}).ok;
        },
        got.ends));
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_EQ(got.ends, want.ends);
  }
}

}  // namespace
