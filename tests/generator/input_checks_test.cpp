/*
 * Checks the three tests that input has to pass before a dataset is made: the lists as a whole,
 * the text of each id, and the output path against the list files. The first two work on lists in
 * memory, where the file names are mere labels for the messages. The third needs real files, since
 * links and odd spellings only resolve on disk. Every refusal is compared word for word, so the
 * tables also fix which problem is reported when there are several.
 */
#include "generator/input_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/temp_dir.h"

namespace {

using List = std::vector<tagListEntry>;

// These entries leave out the id's text, because this test goes by the numbers alone.
const List kFourClasses = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}, {3, "party"}};
const List kThreeClasses = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}};

TEST(GenCheckLists, RefusesListsTheGenerationCannotUse) {
  struct Case {
    const char* name;
    List classes;
    List entities;
    const char* reason;  // nullptr when the lists are accepted
  };
  // The first offence in order is the one reported: with ids 0, 2, 1 it is 'baking' at position 1,
  // not 'breakfast' after it. A repeated name is blamed on the file of its second occurrence, so
  // an entity called 'party' beside the class 'party' names 'e.csv'. The last rows turn on getting
  // three names: with three classes a lone entity of class 0 is refused and one of class 1
  // accepted, while with four classes a lone entity of class 0 is enough.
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
    // An accepted pair of lists must also leave the message empty.
    EXPECT_EQ(status.message, c.reason == nullptr ? "" : c.reason);
  }
}

// Classes and entities as the list reader gives them: the id's text, and the number it reads as.
const List kIdClasses = {{0, "everyday", "0"}, {1, "breakfast", "1"}, {2, "baking", "2"}};

// The text of an id decides, not the number it was read as: 'one' is read as 0 and '1kg' as 1,
// both valid class ids, so a check on the numbers would let them through and put the entity into a
// wrong class.
TEST(GenCheckIds, RefusesEveryIdThatIsNotAClassId) {
  struct Case {
    const char* name;
    // Each entry carries the number, the name and the id's text; the number is what the reader
    // would give for that text, even when the text is refused.
    List classes;
    List entities;
    const char* reason;  // nullptr when the ids are accepted
  };
  // Class problems come before entity problems, so two classes beside an entity with id 'x' give
  // the message about the classes. Within a list the first bad entry wins: of 'one', '-1' and an
  // empty id, only 'one' is named. Blanks, tabs and leading zeros are accepted, ' \t02 ' being
  // class 2. A minus sign counts as negative with a number such as '-1', whose value wraps to
  // 4294967295, but '-00' is merely no whole number. Messages quote the text as written, blanks
  // included, with control bytes escaped.
  const Case cases[] = {
      {"whole numbers", kIdClasses, {{0, "milk", "0"}, {2, "flour", "2"}}, nullptr},
      {"blanks and tabs around the digits, leading zeros",
       {{0, "everyday", " 0"}, {1, "breakfast", "1\t"}, {2, "baking", " \t02 "}},
       {{1, "granola", "  1  "}, {0, "milk", "000"}},
       nullptr},
      {"no entities", kIdClasses, {}, nullptr},
      {"class without an id",
       {{0, "a", ""}, {0, "b", ""}, {0, "c", ""}},
       {{1, "granola", "1"}},
       "'c.csv': entry 'a' at position 0 has no id"},
      {"class with blanks for an id",
       {{0, "everyday", "0"}, {0, "breakfast", " \t "}, {2, "baking", "2"}},
       {{1, "granola", "1"}},
       "'c.csv': entry 'breakfast' at position 1 has no id"},
      {"class id in letters",
       {{0, "everyday", "0"}, {0, "breakfast", "one"}, {2, "baking", "2"}},
       {{1, "granola", "1"}},
       "'c.csv': entry 'breakfast' at position 1 has id 'one', which is not a whole number"},
      {"class id with a unit",
       {{0, "everyday", "0"}, {1, "breakfast", "1st"}, {2, "baking", "2"}},
       {{1, "granola", "1"}},
       "'c.csv': entry 'breakfast' at position 1 has id '1st', which is not a whole number"},
      {"negative class id",
       {{0, "everyday", "0"}, {4294967295u, "breakfast", "-1"}, {2, "baking", "2"}},
       {{1, "granola", "1"}},
       "'c.csv': entry 'breakfast' at position 1 has id '-1', which is negative"},
      {"class ids checked before the entities'",
       {{0, "everyday", "0"}, {1, "breakfast", "1"}},
       {{0, "milk", "x"}},
       "'c.csv' holds 2 classes; at least 3 are needed"},
      {"class ids that are not positions, before the entities'",
       {{0, "everyday", "0"}, {2, "baking", "2"}, {1, "breakfast", "1"}},
       {{0, "milk", "x"}},
       "'c.csv': class 'baking' has id 2 at position 1; class ids must be the positions 0, 1, 2, "
       "..."},
      {"entity without an id",
       kIdClasses,
       {{0, "x", "0"}, {0, "v", ""}},
       "'e.csv': entry 'v' at position 1 has no id"},
      {"entity id in letters",
       kIdClasses,
       {{0, "x", "0"}, {0, "y", "one"}, {1, "z", "1"}, {4294967295u, "w", "-1"}, {0, "v", ""}},
       "'e.csv': entry 'y' at position 1 has id 'one', which is not a whole number"},
      {"entity id with junk after the digits",
       kIdClasses,
       {{1, "granola", "1kg"}},
       "'e.csv': entry 'granola' at position 0 has id '1kg', which is not a whole number"},
      {"entity id of two numbers",
       kIdClasses,
       {{1, "granola", "1 2"}},
       "'e.csv': entry 'granola' at position 0 has id '1 2', which is not a whole number"},
      {"entity id with a point",
       kIdClasses,
       {{1, "granola", "1.0"}},
       "'e.csv': entry 'granola' at position 0 has id '1.0', which is not a whole number"},
      {"entity id with a plus sign",
       kIdClasses,
       {{1, "granola", "+1"}},
       "'e.csv': entry 'granola' at position 0 has id '+1', which is not a whole number"},
      {"entity id after a second colon",
       kIdClasses,
       {{1, "granola", "1:2"}},
       "'e.csv': entry 'granola' at position 0 has id '1:2', which is not a whole number"},
      {"entity id of a sign and zeros",
       kIdClasses,
       {{0, "granola", "-00"}},
       "'e.csv': entry 'granola' at position 0 has id '-00', which is not a whole number"},
      {"negative entity id",
       kIdClasses,
       {{0, "x", "0"}, {4294967295u, "w", " -1 "}},
       "'e.csv': entry 'w' at position 1 has id ' -1 ', which is negative"},
      {"the most negative id",
       kIdClasses,
       {{2147483648u, "w", "-2147483648"}},
       "'e.csv': entry 'w' at position 0 has id '-2147483648', which is negative"},
      {"entity id one past the last class",
       kIdClasses,
       {{0, "x", "0"}, {3, "z", "3"}},
       "'e.csv': entry 'z' at position 1 has id '3', which names no class of 'c.csv' (ids 0 to "
       "2)"},
      {"entity id far past the last class",
       kIdClasses,
       {{2147483647, "z", "99999999999999999999999"}},
       "'e.csv': entry 'z' at position 0 has id '99999999999999999999999', which names no class "
       "of 'c.csv' (ids 0 to 2)"},
      {"entity id of another class list",
       {{0, "everyday", "0"}, {1, "breakfast", "1"}, {2, "baking", "2"}, {3, "party", "3"}},
       {{5, "z", "5"}},
       "'e.csv': entry 'z' at position 0 has id '5', which names no class of 'c.csv' (ids 0 to "
       "3)"},
      {"bytes that would drive the terminal, escaped",
       kIdClasses,
       {{1, "gra\033nola", "1\033[2J"}},
       "'e.csv': entry 'gra\\033nola' at position 0 has id '1\\033[2J', which is not a whole "
       "number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagStatus status = gen_check_ids(c.classes, "c.csv", c.entities, "e.csv");
    EXPECT_EQ(status.ok, c.reason == nullptr);
    // Comparing the whole message also fixes the position, the quoted id and the range of valid
    // ids, which follows the class list: 0 to 2 for three classes, 0 to 3 for four.
    EXPECT_EQ(status.message, c.reason == nullptr ? "" : c.reason);
  }
}

// Comparing path strings would miss most of these spellings; the output has to be recognised as
// the same file, or writing the dataset would destroy a list.
TEST(GenCheckOutput, RefusesEverySpellingOfAListFile) {
  tagTempDir dir;
  const std::string classes = dir.write("classes.csv", "everyday:0").string();
  const std::string entities = dir.write("entities.csv", "milk:0").string();
  dir.write("other.csv", "old");
  // The directory must exist for 'sub/../entities.csv' to resolve to the list through the file
  // system.
  std::filesystem::create_directory(dir.path / "sub");
  // A symbolic link has a path of its own and leads to the list; a hard link is a second name of
  // the very same file, which no resolving of paths would reveal.
  std::filesystem::create_symlink(dir.path / "entities.csv", dir.path / "link.csv");
  std::filesystem::create_hard_link(dir.path / "classes.csv", dir.path / "hard.csv");
  struct Case {
    const char* output;
    const char* list;  // nullptr when the output is accepted
  };
  // The last two rows are accepted: a different file that already exists, and a path where nothing
  // exists yet, which must not be taken for an error.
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
      // The message gives the output as it was spelled and the list by its own path, so for
      // 'link.csv' the reader learns that it leads to 'entities.csv'.
      EXPECT_EQ(status.message, "output file '" + output + "' is the list file '" +
                                    (dir.path / c.list).string() + "'");
    }
  }
}

}  // namespace
