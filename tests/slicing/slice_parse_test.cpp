#include "miner/slicing/slice_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/slicing/line_model.h"

namespace {

using Transactions = std::vector<std::vector<std::string>>;

Transactions parse(std::string_view text, char separator = ',') {
  const ARL::tagSliceItems slice = ARL::parse_slice_items(text, separator);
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

// The line rules as line_format.h states them, one line at a time: the model the parser's 64-byte
// steps must agree with.
Transactions parse_by_lines(std::string_view text, char separator) {
  Transactions result;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const bool ended = feed != std::string_view::npos;
    const std::string_view line = text.substr(0, ended ? feed : text.size());
    auto& t = result.emplace_back();
    ARL::lines::for_each_item(
        ARL::lines::line_body(line, ended), [&](std::string_view item) { t.emplace_back(item); },
        separator);
    text.remove_prefix(ended ? feed + 1 : text.size());
  }
  return result;
}

// Texts of every length around the 64-byte steps, made of short and long items, runs of
// separators, empty lines and carriage returns, so that every kind of item end falls on, before
// and after a step's edge.
TEST(SliceParse, ItemEndsOnEveryByteOfASearchStepReadAsTheLineRulesSay) {
  const std::string pieces[] = {"a", "bc", ",", ",,", "\n", "\r\n", "\r", "defghijklmnop", "\n\n"};
  for (const char separator : {',', '\t'}) {
    std::uint32_t draw = 12345;
    for (std::size_t length = 0; length < 400; ++length) {
      std::string text;
      while (text.size() < length) {
        draw = draw * 1664525u + 1013904223u;
        text += pieces[(draw >> 16) % std::size(pieces)];
      }
      text.resize(length);
      if (separator != ',') std::replace(text.begin(), text.end(), ',', separator);
      SCOPED_TRACE("length " + std::to_string(length));
      EXPECT_EQ(parse(text, separator), parse_by_lines(text, separator));
    }
  }
}

TEST(SliceParse, ViewsPointIntoTheText) {
  const std::string text = "ab,cd\n";
  const ARL::tagSliceItems slice = ARL::parse_slice_items(text);
  ASSERT_EQ(slice.items.size(), 2u);
  EXPECT_EQ(slice.items[0].data(), text.data());
  EXPECT_EQ(slice.items[1].data(), text.data() + 3);
}

}  // namespace
