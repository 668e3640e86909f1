#include "generator/input_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/temp_dir.h"

namespace {

using List = std::vector<tagListEntry>;

const List kFourClasses = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}, {3, "party"}};
const List kThreeClasses = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}};

TEST(GenCheckLists, RefusesListsTheGenerationCannotUse) {
  struct Case {
    const char* name;
    List classes;
    List entities;
    const char* reason;  // nullptr when the lists are accepted
  };
  const Case cases[] = {
      {"four classes, one entity", kFourClasses, {{2, "flour"}}, nullptr},
      {"four classes, an entity of class 0 only", kFourClasses, {{0, "milk"}}, nullptr},
      {"three classes, two entities of class 0",
       kThreeClasses,
       {{0, "milk"}, {0, "eggs"}},
       nullptr},
      {"three classes, one entity of class 1", kThreeClasses, {{1, "bagels"}}, nullptr},
      {"two classes",
       {{0, "everyday"}, {1, "breakfast"}},
       {{1, "bagels"}},
       "'c.csv' holds 2 classes; at least 3 are needed"},
      {"no classes", {}, {{1, "bagels"}}, "'c.csv' holds 0 classes; at least 3 are needed"},
      {"ids out of order",
       {{0, "everyday"}, {2, "baking"}, {1, "breakfast"}},
       {{1, "bagels"}},
       "'c.csv': class 'baking' has id 2 at position 1; class ids must be the positions 0, 1, 2, "
       "..."},
      {"ids from 1",
       {{1, "everyday"}, {2, "breakfast"}, {3, "baking"}},
       {{1, "bagels"}},
       "'c.csv': class 'everyday' has id 1 at position 0; class ids must be the positions 0, 1, "
       "2, ..."},
      {"a name that would drive the terminal, escaped",
       {{1, "every\033[2Jday"}, {2, "breakfast"}, {3, "baking"}},
       {{1, "bagels"}},
       "'c.csv': class 'every\\033[2Jday' has id 1 at position 0; class ids must be the "
       "positions 0, 1, 2, ..."},
      {"class name twice",
       {{0, "everyday"}, {1, "baking"}, {2, "baking"}},
       {{1, "flour"}},
       "'c.csv': the name 'baking' occurs twice among the classes and entities"},
      {"entity named like a class",
       kFourClasses,
       {{1, "bagels"}, {2, "party"}},
       "'e.csv': the name 'party' occurs twice among the classes and entities"},
      {"entity name twice",
       kFourClasses,
       {{1, "bagels"}, {2, "bagels"}},
       "'e.csv': the name 'bagels' occurs twice among the classes and entities"},
      {"three classes, one entity of class 0",
       kThreeClasses,
       {{0, "milk"}},
       "'e.csv' gives no transaction of 3 names: with 3 classes one class needs 2 entities, or 1 "
       "if it is not the first class"},
      {"three classes, no entity",
       kThreeClasses,
       {},
       "'e.csv' gives no transaction of 3 names: with 3 classes one class needs 2 entities, or 1 "
       "if it is not the first class"},
      {"four classes, no entity",
       kFourClasses,
       {},
       "'e.csv' gives no transaction of 3 names: no entity belongs to a class of 'c.csv'"},
      {"four classes, entities of unknown classes",
       kFourClasses,
       {{4, "bagels"}, {9, "milk"}},
       "'e.csv' gives no transaction of 3 names: no entity belongs to a class of 'c.csv'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagStatus status = gen_check_lists(c.classes, "c.csv", c.entities, "e.csv");
    EXPECT_EQ(status.ok, c.reason == nullptr);
    EXPECT_EQ(status.message, c.reason == nullptr ? "" : c.reason);
  }
}

TEST(GenCheckOutput, RefusesEverySpellingOfAListFile) {
  tagTempDir dir;
  const std::string classes = dir.write("classes.csv", "everyday:0").string();
  const std::string entities = dir.write("entities.csv", "milk:0").string();
  dir.write("other.csv", "old");
  std::filesystem::create_directory(dir.path / "sub");
  std::filesystem::create_symlink(dir.path / "entities.csv", dir.path / "link.csv");
  std::filesystem::create_hard_link(dir.path / "classes.csv", dir.path / "hard.csv");
  struct Case {
    const char* output;
    const char* list;  // nullptr when the output is accepted
  };
  const Case cases[] = {
      {"classes.csv", "classes.csv"},
      {"sub/../entities.csv", "entities.csv"},
      {"./classes.csv", "classes.csv"},
      {"link.csv", "entities.csv"},
      {"hard.csv", "classes.csv"},
      {"other.csv", nullptr},
      {"new.csv", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string output = (dir.path / c.output).string();
    const tagStatus status = gen_check_output(output, {classes, entities});
    EXPECT_EQ(status.ok, c.list == nullptr);
    if (c.list != nullptr) {
      EXPECT_EQ(status.message, "output file '" + output + "' is the list file '" +
                                    (dir.path / c.list).string() + "'");
    }
  }
}

}  // namespace
