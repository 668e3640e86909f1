// A basket is a set: an item that a transaction holds more than once counts once, whatever the
// input (basket lines, standard input, order lines), so a repeated item neither drops an item from
// a rule nor puts into one an item the class never goes with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

tagRunResult mine(const tagTempDir& dir, const std::vector<std::string>& args,
                  const std::string& input = "") {
  tagRunOptions options;
  options.args = args;
  return run_program(LODEMINER_EXE, input, dir.path, options);
}

TEST(BasketSets, RepeatedItemsMineAsTheSetOfTheBasket) {
  struct Case {
    const char* name;
    std::string repeated;
    std::string as_set;
    std::vector<std::string> args;
  };
  const std::vector<std::string> order_columns = {"--item-column", "item", "--transaction-column",
                                                  "t"};
  const Case cases[] = {
      {"an item twice", "y,a,a\ns,b\n", "y,a\ns,b\n", {}},
      {"an item twice, its measures", "y,a,a\ns,b\n", "y,a\ns,b\n", {"--format", "tsv"}},
      {"an item twice, one slice of all", "y,a,a\ns,b\n", "y,a\ns,b\n", {"--slice", "all"}},
      {"a class twice in every basket",
       "m,y,m,a\nm,s,m,b\n",
       "m,y,a\nm,s,b\n",
       {"--format", "tsv"}},
      {"repeats apart and together",
       "y,a,y,b,a,a\ny,b\ns,a,s\n",
       "y,a,b\ny,b\ns,a\n",
       {"--support", "0.01"}},
  };
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,s:2,y:3\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("repeated.csv", c.repeated);
    dir.write("set.csv", c.as_set);
    std::vector<std::string> args = c.args;
    args.push_back("set.csv");
    const tagRunResult want = mine(dir, args);
    ASSERT_EQ(want.status, 0) << want.err;
    args.back() = "repeated.csv";
    const tagRunResult got = mine(dir, args);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.status, 0);
    args.back() = "-";
    EXPECT_EQ(mine(dir, args, c.repeated).out, want.out) << "standard input";
  }
  // The rule that a repeat used to empty: a is in every y basket.
  dir.write("repeated.csv", "y,a,a\ns,b\n");
  EXPECT_EQ(mine(dir, {"repeated.csv"}).out, "s => [ b s  ]\ny => [ a y  ]\n");
  // A product bought twice is two order lines of one basket.
  dir.write("orders.csv", "t,item\n1,y\n1,a\n1,a\n2,s\n2,b\n2,s\n");
  std::vector<std::string> args = order_columns;
  args.insert(args.end(), {"--format", "tsv", "orders.csv"});
  dir.write("set.csv", "y,a\ns,b\n");
  EXPECT_EQ(mine(dir, args).out, mine(dir, {"--format", "tsv", "set.csv"}).out);
}

}  // namespace
