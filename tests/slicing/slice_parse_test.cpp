#include "miner/slicing/slice_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Transactions = std::vector<std::vector<std::string>>;

Transactions parse(std::string_view text, char separator = ',') {
  const tagSliceItems slice = parse_slice_items(text, separator);
  Transactions result;
  for (std::size_t j = 0; j < slice.transaction_count(); ++j) {
    auto& t = result.emplace_back();
    for (const std::string_view item : slice.transaction(j)) t.emplace_back(item);
  }
  return result;
}

struct Case {
  const char* name;
  std::string text;
  Transactions expected;
};

TEST(SliceParse, LinesBecomeTransactionsAsTheDatasetFormatSays) {
  const Case cases[] = {
      {"nothing", "", {}},
      {"one empty line", "\n", {{}}},
      {"empty line between others", "x,y\n\nz\n", {{"x", "y"}, {}, {"z"}}},
      {"two line feeds at the end", "a\n\n", {{"a"}, {}}},
      {"last line without line feed", "a\nb,c", {{"a"}, {"b", "c"}}},
      {"last line without line feed ends in a comma", "a\nb,", {{"a"}, {"b"}}},
      {"last line of commas only without line feed", "a\n,,", {{"a"}, {}}},
      {"runs of commas are one separator", ",,a,,,b,\n,,,\n", {{"a", "b"}, {}}},
      {"carriage return before line feed dropped", "a,b\r\n\r\nc\r\n", {{"a", "b"}, {}, {"c"}}},
      {"carriage return elsewhere kept", "a\rb,c\r,\n", {{"a\rb", "c\r"}}},
      {"carriage return of a last line without line feed kept", "a\r\nb\r", {{"a"}, {"b\r"}}},
      {"blanks belong to the items", "  , a ,\t\n", {{"  ", " a ", "\t"}}},
      {"colons are ordinary", "a:1,:b\n", {{"a:1", ":b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.text), c.expected);
  }
}

// Every delimiter reads as commas do: the cases are written with '%' for it, and a comma is then
// an item's byte. Items longer than eight bytes cross the word-wise search's steps.
TEST(SliceParse, AnyDelimiterSeparatesAsCommasDo) {
  const Case cases[] = {
      {"runs and both ends", "%%a%b%%%c%\n", {{"a", "b", "c"}}},
      {"a line of delimiters only", "x\n%%%%\n%", {{"x"}, {}, {}}},
      {"carriage return before line feed", "a%b%\r\n\r\n", {{"a", "b"}, {}}},
      {"a comma is an item's byte", "a,b%,%c\n", {{"a,b", ",", "c"}}},
      {"long items",
       "abcdefghijkl%mnopqrstuvwxyz0123%%4\n",
       {{"abcdefghijkl", "mnopqrstuvwxyz0123", "4"}}},
  };
  for (const char delimiter : {';', '\t', ' ', '|'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", delimiter '" + delimiter + "'");
      std::string text = c.text;
      std::replace(text.begin(), text.end(), '%', delimiter);
      EXPECT_EQ(parse(text, delimiter), c.expected);
    }
  }
}

TEST(SliceParse, ViewsPointIntoTheText) {
  const std::string text = "ab,cd\n";
  const tagSliceItems slice = parse_slice_items(text);
  ASSERT_EQ(slice.items.size(), 2u);
  EXPECT_EQ(slice.items[0].data(), text.data());
  EXPECT_EQ(slice.items[1].data(), text.data() + 3);
}

}  // namespace
