/*
 * Writes small list files to a temporary directory, reads them with gen_read_list and compares the
 * outcome with tables of expected entries. One table checks numbers and names, a second the id
 * text, and the last test a path that does not exist. Where a test puts an entry in the list
 * beforehand, it also shows that the call drops what the list held.
 */
#include "generator/list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil/temp_dir.h"

namespace {

struct tagEntry {
  std::uint64_t class_id;
  std::string name;
  bool operator==(const tagEntry&) const = default;
};

// Leaves out the id text, which has its own test below, so that the rest can be compared with one
// ==.
std::vector<tagEntry> plain(const std::vector<tagListEntry>& list) {
  std::vector<tagEntry> result;
  for (const tagListEntry& entry : list) result.push_back({entry.class_id, entry.name});
  return result;
}

TEST(GenReadList, ReadsTheNamesAndNumbersOfTheFirstLine) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<tagEntry> entries;
  };
  // Blanks before the digits are skipped and reading stops at the first other character, so "12kg"
  // gives 12; no digits give 0. A minus sign wraps in 32 bits: -1 becomes 4294967296 - 1 =
  // 4294967295.
  const Case cases[] = {
      {"first line only",
       "milk:1,eggs:1,flour:2\nsugar:3\n",
       {{1, "milk"}, {1, "eggs"}, {2, "flour"}}},
      {"extra commas", ",milk:1,,eggs:2,", {{1, "milk"}, {2, "eggs"}}},
      {"number missing", "milk,eggs:,flour:x", {{0, "milk"}, {0, "eggs"}, {0, "flour"}}},
      {"text after the digits",
       "milk:12kg,eggs:3:4,flour: \t5",
       {{12, "milk"}, {3, "eggs"}, {5, "flour"}}},
      {"blanks kept", " ice cream :4", {{4, " ice cream "}}},
      {"token without a name", ":7,eggs:2", {{2, "eggs"}}},
      {"negative keeps its 32 bits",
       "milk:-1,eggs:-2147483648",
       {{4294967295u, "milk"}, {2147483648u, "eggs"}}},
      {"crlf", "milk:1\r\neggs:2\r\n", {{1, "milk"}}},
      {"duplicates stay", "milk:1,milk:1", {{1, "milk"}, {1, "milk"}}},
      {"empty first line", "\nmilk:1\n", {}},
      {"empty file", "", {}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With an entry already present, the two empty cases pass only if the call clears the list
    // instead of appending to it.
    std::vector<tagListEntry> list{{9, "stale"}};
    ASSERT_TRUE(gen_read_list(dir.write("list.csv", c.content).string(), list).ok);
    EXPECT_EQ(plain(list), c.entries);
  }
}

// The text after the first colon is kept as the file has it, for the checks to judge.
TEST(GenReadList, KeepsTheTextOfEveryId) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"digits", "milk:1,eggs:22", {"1", "22"}},
      {"no colon, nothing after the colon", "milk,eggs:", {"", ""}},
      {"blanks and junk kept", "milk: 5 ,eggs:12kg,flour:-1", {" 5 ", "12kg", "-1"}},
      {"later colons belong to the id", "eggs:3:4", {"3:4"}},
      {"carriage return before the line feed dropped", "milk:1\r\n", {"1"}},
      {"token without a name skipped", ":7,eggs:2", {"2"}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tagListEntry> list;
    ASSERT_TRUE(gen_read_list(dir.write("list.csv", c.content).string(), list).ok);
    std::vector<std::string> ids;
    for (const tagListEntry& entry : list) ids.push_back(entry.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(GenReadList, UnreadableFileFailsWithTheSystemReason) {
  tagTempDir dir;
  std::vector<tagListEntry> list{{9, "stale"}};
  const std::string missing = (dir.path / "missing.csv").string();
  const tagStatus status = gen_read_list(missing, list);
  EXPECT_FALSE(status.ok);
  // The old entry must be gone on failure too, so a caller cannot mistake it for data from the
  // file.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(status.message, "cannot read '" + missing + "': No such file or directory");
}

}  // namespace
