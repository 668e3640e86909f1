// The rows of RFC 4180 CSV as row_reader.h reads them, with the data fed in blocks of every size
// so that block ends fall inside quotes, CR LF pairs and the byte order mark.

#include "miner/orderlines/row_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// The entries of lines run parallel to rows; after a failure both hold what was taken before it.
struct tagRead {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  tagStatus status;
};

// Feeds data in pieces of block bytes and closes with finish, which gives out a last row that has
// no line end and reports a quote left open. The first failure ends the feeding, and finish is
// then left out.
tagRead read_csv(std::string_view data, char delimiter, std::size_t block) {
  tagRead read;
  ARL::tagRowReader rows;
  row_reader_start(rows, delimiter, [&read](const ARL::tagRow& row) {
    // The row's fields are views, so they are copied into strings that outlive the call.
    read.rows.emplace_back(row.fields.begin(), row.fields.end());
    read.lines.push_back(row.line);
    return status_ok();
  });
  // Empty data never enters the loop, so the status must be set before it.
  read.status = status_ok();
  for (std::size_t at = 0; at < data.size() && read.status.ok; at += block) {
    read.status = ARL::row_reader_feed(rows, data.substr(at, block));
  }
  if (read.status.ok) read.status = ARL::row_reader_finish(rows);
  // Runs after a failed status as well, since nothing above returns early.
  ARL::row_reader_free(rows);
  return read;
}

struct Case {
  const char* name;
  std::string data;
  char delimiter;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"empty", "", ',', {}, {}},
      {"plain rows, the last without a line end",
       "a,b\nc,d",
       ',',
       {{"a", "b"}, {"c", "d"}},
       {1, 2}},
      {"quoted delimiter, doubled quotes, empty fields",
       "\"SET OF 3, TINS\",\"LETTER \"\"E\"\"\",,\"\"\n",
       ',',
       {{"SET OF 3, TINS", "LETTER \"E\"", "", ""}},
       {1}},
      {"a quoted line end spans lines",
       "k,\"two\nlines\"\nk,x\n",
       ',',
       {{"k", "two\nlines"}, {"k", "x"}},
       {1, 3}},
      {"CR LF ends rows, a quoted CR LF stays",
       "a,b\r\nc,\"d\r\ne\"\r\nf,g\r\n",
       ',',
       {{"a", "b"}, {"c", "d\r\ne"}, {"f", "g"}},
       {1, 2, 4}},
      {"a byte order mark is dropped",
       "\xef\xbb\xbfid,item\n1,a\n",
       ',',
       {{"id", "item"}, {"1", "a"}},
       {1, 2}},
      {"a mark later is data", "a,\xef\xbb\xbf\n", ',', {{"a", "\xef\xbb\xbf"}}, {1}},
      {"data shorter than a mark", "\xef\xbb", ',', {{"\xef\xbb"}}, {1}},
      {"blank lines are skipped and counted", "a\n\n\r\nb\n", ',', {{"a"}, {"b"}}, {1, 4}},
      {"a lone CR ends a line, quoted or not",
       "a\rb\r\"c\rd\"\r\re\n",
       ',',
       {{"a"}, {"b"}, {"c\rd"}, {"e"}},
       {1, 2, 3, 6}},
      {"a quoted CR, then a LF after the closing quote: two line ends",
       "\"x\r\"\ny\n",
       ',',
       {{"x\r"}, {"y"}},
       {1, 3}},
      {"blanks are kept", " a , b \n", ',', {{" a ", " b "}}, {1}},
      {"tab", "a b\tc;d\n", '\t', {{"a b", "c;d"}}, {1}},
      {"semicolon", "1;\"x;y\";z,w\n", ';', {{"1", "x;y", "z,w"}}, {1}},
      {"blank", "1 \"x y\" z\n", ' ', {{"1", "x y", "z"}}, {1}},
  };
  return kCases;
}

TEST(RowReader, ReadsRowsAtEveryBlockSize) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Blocks of 1 byte put a cut between every two bytes; a block of 4096 takes each case's data
    // in one feed.
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
      const tagRead read = read_csv(c.data, c.delimiter, block);
      ASSERT_TRUE(read.status.ok) << read.status.message;
      EXPECT_EQ(read.rows, c.rows) << "block " << block;
      EXPECT_EQ(read.lines, c.lines) << "block " << block;
    }
  }
}

TEST(RowReader, BadQuotingFailsWithItsLine) {
  const struct {
    std::string data;
    std::string message;
  } kBad[] = {
      {"a,b\nc,\"open\nd\n", "line 2: a quoted field is not closed"},
      {"a\n\"x\n\",\"y\nz", "line 3: a quoted field is not closed"},
      {"a,b\nc,d\"e\n",
       "line 2: a quote inside a field that is not quoted whole, or a byte after "
       "its closing quote"},
      {"a\n\"x\ny\"z\n",
       "line 3: a quote inside a field that is not quoted whole, or a byte "
       "after its closing quote"},
      {"a\r\"x\ry\"z\r",
       "line 3: a quote inside a field that is not quoted whole, or a byte "
       "after its closing quote"},
      {"a\r\nb\rc,\"open\rd\r", "line 3: a quoted field is not closed"},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.data);
    for (const std::size_t block : {std::size_t{1}, std::size_t{4096}}) {
      const tagRead read = read_csv(bad.data, ',', block);
      EXPECT_FALSE(read.status.ok);
      EXPECT_EQ(read.status.kind, StatusKind::corrupt);
      EXPECT_EQ(read.status.message, bad.message);
    }
  }
}

// A failure of the row's taker stops the reading with it.
TEST(RowReader, SinkFailureStops) {
  ARL::tagRowReader rows;
  int seen = 0;
  row_reader_start(rows, ',', [&seen](const ARL::tagRow& row) {
    ++seen;
    return row.line == 2 ? status_error(StatusKind::corrupt, "line 2: stop") : status_ok();
  });
  // All four rows are in one feed, so seen == 2 shows that the reader gives no further row from a
  // block once the taker has failed.
  const tagStatus fed = ARL::row_reader_feed(rows, "a\nb\nc\nd\n");
  ARL::row_reader_free(rows);
  EXPECT_FALSE(fed.ok);
  EXPECT_EQ(fed.kind, StatusKind::corrupt);
  EXPECT_EQ(fed.message, "line 2: stop");
  EXPECT_EQ(seen, 2);
}

// An exception of the taker (memory running out) comes out of the feed, not through libcsv.
TEST(RowReader, SinkExceptionComesOutOfTheFeed) {
  ARL::tagRowReader rows;
  row_reader_start(rows, ',', [](const ARL::tagRow& row) -> tagStatus {
    if (row.line == 2) throw std::bad_alloc();
    return status_ok();
  });
  // libcsv is a C library that calls back into the reader, and C frames are not made to be unwound
  // by an exception. EXPECT_THROW catches it here, so the free below still runs, and it must work
  // on a reader left in that state.
  EXPECT_THROW(static_cast<void>(ARL::row_reader_feed(rows, "a\nb\nc\n")), std::bad_alloc);
  ARL::row_reader_free(rows);
}

}  // namespace
