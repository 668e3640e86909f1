/*
 * Runs progress_fit over a table of texts and terminal widths and compares each result byte for
 * byte.
 */
#include "miner/input/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgressFit, LineIsCutToTheTerminalWithAColumnToSpare) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t columns;
    std::string fitted;
  };
  // The limit is one less than columns, except that 0 columns sets no limit. A character that
  // would cross the limit is dropped whole: of two "日" in 4 columns, 3 are usable, the first takes
  // two and the second would need a fourth.
  const Case cases[] = {
      {"unknown width keeps all", "lodeminer: 12 transactions", 0, "lodeminer: 12 transactions"},
      {"wide terminal keeps all", "lodeminer: 12", 80, "lodeminer: 12"},
      {"text as wide as the terminal", "abcdef", 6, "abcde"},
      {"narrow terminal", "lodeminer: 12 transactions", 10, "lodeminer"},
      {"one column shows nothing", "abc", 1, ""},
      // "é" is two bytes and one column; "日" three bytes and two columns; "€" (U+20AC) three
      // bytes and may be wide.
      {"two-byte characters stay whole", "\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9"},
      {"wide characters count two", "\xe6\x97\xa5\xe6\x97\xa5", 4, "\xe6\x97\xa5"},
      {"three-byte character below U+1100 counts one", "\xe0\xa4\x85\xe0\xa4\x85", 2,
       "\xe0\xa4\x85"},
      {"four-byte character counts two", "a\xf0\x9f\x98\x80", 3, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::progress_fit(c.text, c.columns), c.fitted);
  }
}

}  // namespace
