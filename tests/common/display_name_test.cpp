/*
 * Covers three functions for text that may hold arbitrary bytes: one makes it fit to show, one
 * tells whether it is valid UTF-8, and one quotes it and cuts it when it is long. They are tested
 * by tables of raw bytes and expected results.
 */
#include "common/display_name.h"

#include <gtest/gtest.h>

#include <string>

TEST(DisplayName, EscapesWhatCouldDriveATerminal) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Each escaped byte becomes a backslash and three octal digits. The control \xc2\x9b is valid
  // UTF-8 but is escaped all the same, byte by byte, as \302\233. A backslash is doubled so that a
  // name holding the text \033 cannot be mistaken for an escaped byte.
  const Case cases[] = {
      {"plain", "data.csv", "data.csv"},
      {"blanks and punctuation", "my data (1).csv", "my data (1).csv"},
      {"escape sequence", "\033[2J.csv", "\\033[2J.csv"},
      {"line feed and tab", "a\nb\tc", "a\\012b\\011c"},
      {"nul and del", std::string("a\0b\x7f", 4), "a\\000b\\177"},
      {"backslash doubled", "a\\b", "a\\\\b"},
      {"valid utf-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e"},
      {"c1 control",
       "\xc2\x9b"
       "31m",
       "\\302\\23331m"},
      {"lone continuation", "a\x80", "a\\200"},
      {"truncated sequence", "\xe2\x82", "\\342\\202"},
      {"overlong", "\xc0\xaf", "\\300\\257"},
      {"surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"beyond unicode", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_name(c.in), c.out);
  }
}

// Only the encoding is judged here: NUL, ESC and the control \xc2\x9b count as valid, although
// display_name escapes them.
TEST(DisplayName, TellsValidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ascii with controls", std::string("a\0\033b", 4), true},
      {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e", true},
      {"c1 control", "\xc2\x9b", true},
      {"latin-1 byte", "caf\xe9", false},
      {"lone continuation", "a\x80", false},
      {"truncated at the end", "a\xe2\x82", false},
      {"overlong", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"beyond unicode", "\xf4\x90\x80\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_utf8(c.text), c.valid);
  }
}

TEST(DisplayName, QuotedNamesLongerThanTheLimitAreCut) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string at_limit(kQuotedNameLimit, 'a');
  // 100 escapes of four bytes, then letters: the cut keeps 50 whole escapes.
  const std::string escapes = std::string(100, '\x1b') + std::string(100, 'b');
  std::string kept_escapes;
  for (int i = 0; i < 50; ++i) kept_escapes += "\\033";
  // A three-byte character across the cut is left out whole.
  const std::string characters = std::string(199, 'c') + "\xe2\x82\xac" + std::string(100, 'c');
  // The number in brackets counts the bytes of the input, not of the shown text: 100 + 100 = 200
  // for the escapes, though escaped in full they would take 500, and 199 + 3 + 100 = 302 for the
  // characters.
  const Case cases[] = {
      {"short", "data.csv", "'data.csv'"},
      {"at the limit", at_limit, "'" + at_limit + "'"},
      {"one byte over", at_limit + "a",
       "'" + std::string(kQuotedNameCut, 'a') + "'...(" + std::to_string(kQuotedNameLimit + 1) +
           " bytes)"},
      {"fifty megabytes", std::string(50'000'000, 'n'),
       "'" + std::string(kQuotedNameCut, 'n') + "'...(50000000 bytes)"},
      {"escapes kept whole", escapes, "'" + kept_escapes + "'...(200 bytes)"},
      {"characters kept whole", characters, "'" + std::string(199, 'c') + "'...(302 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoted_name(c.in), c.out);
  }
}
