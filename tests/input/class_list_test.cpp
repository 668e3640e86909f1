#include "miner/input/class_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testutil/temp_dir.h"

namespace {

TEST(Readers, ClassListTakesTheNamesOfTheFirstLine) {
  struct Case {
    const char* name;
    std::string content;
    ARL::ItemList classes;
  };
  const Case cases[] = {
      {"names in order", "a:3,b:5,c\n", {"a", "b", "c"}},
      {"empty entries", "a:3,,b:5,", {"a", "b"}},
      {"blanks belong to the name", " a : 3", {" a "}},
      {"entry without name", ":7,b:2", {"b"}},
      {"later lines ignored", "a:0\nb:1,c:2\n", {"a"}},
      {"empty first line", "\nb:1,c:2\n", {}},
      {"empty file", "", {}},
      {"crlf", "a:0,b:1\r\n", {"a", "b"}},
      {"duplicates kept", "a,a:1", {"a", "a"}},
      {"long name whole", std::string(300, 'n') + ":1", {std::string(300, 'n')}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::ItemList classes{"stale"};
    const tagStatus status =
        ARL::read_class_list(dir.write("classes.csv", c.content).string(), classes);
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(classes, c.classes);
  }
}

}  // namespace
