// lodeminer on the real datasets kept outside the repository, in the folder that the CMake cache
// variable LODE_SHARED_DATA_DIR names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

TEST(RealData, GroceriesSliceMinesAlikeOnOneThreadAndOnATeam) {
  const std::filesystem::path folder = LODE_SHARED_DATA_DIR;
  const std::filesystem::path groceries = folder / "groceries.csv";
  if (!std::filesystem::exists(groceries)) {
    GTEST_SKIP() << "groceries.csv not found at " << folder.string()
                 << "; set -DLODE_SHARED_DATA_DIR=<folder of the real datasets> to run this test";
  }
  std::string slice;
  {
    const std::string all = read_file(groceries);
    std::size_t end = 0;
    for (int line = 0; line < 1200; ++line) end = all.find('\n', end) + 1;
    slice = all.substr(0, end);
  }
  tagTempDir dir;
  dir.write("classes.csv", "whole milk:0,other vegetables:1,rolls/buns:2,soda:3,yogurt:4,beef:5\n");
  dir.write("data.csv", slice);
  const tagRunResult one = run_program(LODEMINER_EXE, "data.csv\n\n", dir.path,
                                       std::vector<std::string>{"OMP_NUM_THREADS=1"});
  const tagRunResult team = run_program(LODEMINER_EXE, "data.csv\n\n", dir.path);
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("  Transactions: 1200 items\n\n"), std::string::npos);
  EXPECT_NE(one.out.find("\nbeef => [ "), std::string::npos);
  EXPECT_EQ(team.out, one.out);
}

// Eight items of class 1 have the same lift, 2.0745658835546474 or ...648 as their doubles
// round; as exact ratios they tie, and the tie goes to the items earlier in the rule.
TEST(RealData, MushroomTopBreaksExactTiesByRuleOrder) {
  const std::filesystem::path mushroom =
      std::filesystem::path(LODE_SHARED_DATA_DIR) / "mushroom.csv";
  if (!std::filesystem::exists(mushroom)) {
    GTEST_SKIP() << "mushroom.csv not found at " << mushroom.string();
  }
  tagTempDir dir;
  dir.write("classes.csv", "2:0,1:1\n");
  tagRunOptions options;
  options.args = {"--top", "3", mushroom.string()};
  const tagRunResult r = run_program(LODEMINER_EXE, "", dir.path, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 => [ 1 103 29 31  ]\n");
}

}  // namespace
