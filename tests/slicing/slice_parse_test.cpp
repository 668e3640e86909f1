#include "miner/slicing/slice_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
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

// A text of length bytes of pieces drawn one after another by draw (a linear congruential
// generator, advanced), the last one cut; its commas made separator.
std::string draw_text(std::span<const std::string> pieces, std::size_t length, char separator,
                      std::uint32_t& draw) {
  std::string text;
  while (text.size() < length) {
    draw = draw * 1664525u + 1013904223u;
    text += pieces[(draw >> 16) % pieces.size()];
  }
  text.resize(length);
  if (separator != ',') std::replace(text.begin(), text.end(), ',', separator);
  return text;
}

// Texts of every length around the 64-byte steps, made of short and long items, runs of
// separators, empty lines and carriage returns, so that every kind of item end falls on, before
// and after a step's edge.
TEST(SliceParse, ItemEndsOnEveryByteOfASearchStepReadAsTheLineRulesSay) {
  const std::string pieces[] = {"a", "bc", ",", ",,", "\n", "\r\n", "\r", "defghijklmnop", "\n\n"};
  for (const char separator : {',', '\t'}) {
    std::uint32_t draw = 12345;
    for (std::size_t length = 0; length < 400; ++length) {
      const std::string text = draw_text(pieces, length, separator, draw);
      SCOPED_TRACE("length " + std::to_string(length));
      EXPECT_EQ(parse(text, separator), parse_by_lines(text, separator));
    }
  }
}

// The one pass of parsing and interning gives what the two passes give: the same ids, names
// (views into the text at the same places), starts and the set check. The texts hold names of 1
// to 24 bytes (the word loads of 1 to 8, 9 to 16 and longer, zero bytes among them), repeats,
// carriage returns, runs of separators and empty lines, at every length around the 64-byte steps,
// so that items end on every byte of a step and within the last 8 bytes of the text.
TEST(SliceParse, InterningAsItParsesGivesTheIdsOfTheTwoPasses) {
  std::vector<std::string> pieces = {
      ",", ",,", "\n", "\r\n", "\r", "\n\n", "null", std::string("a\0", 2), std::string("\0", 1)};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t size = 1; size <= 24; ++size) {
    pieces.push_back(letters.substr(0, size));
    pieces.push_back(letters.substr(26 - size));
  }
  for (const char separator : {',', ' '}) {
    std::uint32_t draw = 2024;
    for (std::size_t length = 0; length < 300; ++length) {
      const std::string text = draw_text(pieces, length, separator, draw);
      // Held in a buffer of its own size, so that a read past its end is a fault under the
      // sanitizers.
      const std::vector<char> held(text.begin(), text.end());
      const std::string_view view(held.data(), held.size());
      SCOPED_TRACE("length " + std::to_string(length));
      const ARL::tagItemIds one = ARL::parse_slice_ids(view, separator);
      const ARL::tagItemIds two = ARL::intern_items(ARL::parse_slice_items(view, separator));
      EXPECT_EQ(one.items, two.items);
      EXPECT_EQ(one.starts, two.starts);
      ASSERT_EQ(one.names.size(), two.names.size());
      for (std::size_t i = 0; i < one.names.size(); ++i) {
        EXPECT_EQ(one.names[i].data(), two.names[i].data());
        EXPECT_EQ(one.names[i].size(), two.names[i].size());
      }
      EXPECT_EQ(one.null_id, two.null_id);
      EXPECT_EQ(one.repeat_free, two.repeat_free);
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
