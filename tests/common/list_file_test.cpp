/*
 * Tests the reading of a list file in its stages: the first line is read from disk, split at
 * commas into tokens, and each token is parsed as a name with an optional number after a colon.
 * Splitting and parsing are checked on strings alone, and only the tests of the first line touch
 * the disk, in a temporary directory.
 */
#include "common/list_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/testutil/temp_dir.h"

namespace {

std::vector<std::string> tokens_of(std::string_view line) {
  std::vector<std::string> tokens;
  // Copies each view into a string, so the result does not depend on how long line lives.
  for_each_token(line, [&tokens](std::string_view t) { tokens.emplace_back(t); });
  return tokens;
}

TEST(ListFile, TokensSkipEmptyPiecesAndKeepBlanks) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"plain", "a,b,c", {"a", "b", "c"}},
      {"runs and ends", ",,a,,,b,", {"a", "b"}},
      {"only commas", ",,,", {}},
      {"empty", "", {}},
      {"blanks kept", " a , b\t", {" a ", " b\t"}},
      {"colons are ordinary", "a:1:2,:", {"a:1:2", ":"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens_of(c.line), c.tokens);
  }
}

TEST(ListFile, TokenParsesLikeScanfNameColonNumber) {
  struct Case {
    const char* token;
    bool accepted;
    const char* name;
    std::int32_t number;
  };
  // The name ends at the first colon and keeps its blanks, while blanks before the number are
  // skipped. The number ends at the first character that does not fit, so "a:5:9" gives 5, and
  // without digits it is 0. Values outside 32 bits stop at the nearest limit: 2147483648 becomes
  // INT32_MAX. Only a missing name makes a token fail.
  const Case cases[] = {
      {"a:3", true, "a", 3},
      {"c", true, "c", 0},
      {"b:", true, "b", 0},
      {"b:xy", true, "b", 0},
      {" a : 3", true, " a ", 3},
      {"a:\t +42", true, "a", 42},
      {"a:-7", true, "a", -7},
      {"a:12abc", true, "a", 12},
      {"a:5:9", true, "a", 5},
      {"a:-", true, "a", 0},
      {"a:2147483647", true, "a", INT32_MAX},
      {"a:-2147483648", true, "a", INT32_MIN},
      {"a:2147483648", true, "a", INT32_MAX},
      {"a:-99999999999999999999999", true, "a", INT32_MIN},
      {":7", false, "", 0},
      {":", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    tagListFileToken out;
    ASSERT_EQ(parse_list_token(c.token, out), c.accepted);
    // The contents of out are not specified by this test for a refused token, so they are not
    // compared.
    if (!c.accepted) continue;
    EXPECT_EQ(out.name, c.name);
    EXPECT_EQ(out.number, c.number);
  }
}

TEST(ListFile, LongNamesAreKeptWhole) {
  const std::string name(5000, 'n');
  tagListFileToken out;
  ASSERT_TRUE(parse_list_token(name + ":4", out));
  EXPECT_EQ(out.name, name);
  EXPECT_EQ(out.number, 4);
}

// The builds that tests run in keep assert() on, so a broken REQUIRES: line stops the program
// at the call instead of giving a wrong answer later.
TEST(ListFileDeathTest, AnEmptyTokenBreaksTheContract) {
  // In this style the child process runs the test program afresh up to the death statement instead
  // of going on from a bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tagListFileToken out;
  EXPECT_DEBUG_DEATH((void)parse_list_token("", out), "token.empty");
}

TEST(ListFile, LineSkipsTokensWithoutName) {
  const std::vector<tagListFileToken> parsed = parse_list_line(":7,b:2,,c");
  // Of the four pieces, ":7" has no name and one is empty; neither leaves a gap in the result or
  // stops the rest from being read.
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].name, "b");
  EXPECT_EQ(parsed[0].number, 2);
  EXPECT_EQ(parsed[1].name, "c");
  EXPECT_EQ(parsed[1].number, 0);
}

TEST(ListFile, FirstLineStopsAtLineFeedAndDropsItsCarriageReturn) {
  struct Case {
    const char* name;
    std::string content;
    std::string line;
  };
  const Case cases[] = {
      {"lf", "a:1,b:2\nc:3\n", "a:1,b:2"},
      {"crlf", "a:1\r\nb:2\r\n", "a:1"},
      {"no line end", "a:1", "a:1"},
      {"empty first line", "\nb:2\n", ""},
      {"empty file", "", ""},
      {"lone carriage return kept", "a\r", "a\r"},
      {"byte order mark dropped",
       "\xef\xbb\xbf"
       "a:1,b:2\r\nc:3\n",
       "a:1,b:2"},
      {"byte order mark alone", "\xef\xbb\xbf", ""},
      {"byte order mark later kept",
       "a:1,\xef\xbb\xbf"
       "b:2\n",
       "a:1,\xef\xbb\xbf"
       "b:2"},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with old text so that the cases with an empty result show that the call replaces line
    // and does not merely leave it alone or append to it.
    std::string line = "stale";
    ASSERT_TRUE(read_first_line(dir.write("list.csv", c.content).string(), line).ok);
    EXPECT_EQ(line, c.line);
  }
}

TEST(ListFile, FirstLineOfAHugeFileIsReadWhole) {
  tagTempDir dir;
  // Far longer than a usual read buffer, so the line has to be put together from many reads.
  const std::string first(3'000'000, 'x');
  std::string line;
  ASSERT_TRUE(read_first_line(dir.write("big.csv", first + "\nrest").string(), line).ok);
  EXPECT_EQ(line, first);
}

TEST(ListFile, UnreadableFilesGiveTheSystemReason) {
  tagTempDir dir;
  std::string line;
  const std::string missing = (dir.path / "missing.csv").string();
  const tagStatus missing_status = read_first_line(missing, line);
  EXPECT_FALSE(missing_status.ok);
  // The reason is the system's own text for the error, so this comparison depends on the C
  // library's English wording.
  EXPECT_EQ(missing_status.message, "cannot read '" + missing + "': No such file or directory");
  const tagStatus directory_status = read_first_line(dir.path.string(), line);
  EXPECT_FALSE(directory_status.ok);
  EXPECT_EQ(directory_status.message, "cannot read '" + dir.path.string() + "': Is a directory");
}

}  // namespace
