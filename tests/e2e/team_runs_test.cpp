// lodeminer on datasets of several slices: the output must not depend on the team size.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// 2,500 transactions take three slices, the last one short.
std::string make_dataset(std::size_t n) {
  std::mt19937 engine(2024);
  std::uniform_int_distribution<int> klass(1, 4);
  std::uniform_int_distribution<int> length(0, 5);
  std::uniform_int_distribution<int> entity(0, 11);
  std::string data;
  for (std::size_t i = 0; i < n; ++i) {
    data += "class" + std::to_string(klass(engine));
    for (int k = length(engine); k > 0; --k) data += ",item" + std::to_string(entity(engine));
    data += ",class0\n";
  }
  return data;
}

TEST(LodeminerTeams, SameOutputOnOneThreadAndOnTheDefaultTeam) {
  tagTempDir dir;
  dir.write("classes.csv", "class0:0,class1:1,class2:2,class3:3,class4:4,item3:5\n");
  dir.write("data.csv", make_dataset(2500));
  const auto mine = [&dir](const std::vector<std::string>& env) {
    return run_program(LODEMINER_EXE, "data.csv\n\n", dir.path, env);
  };
  const tagRunResult one = mine({"OMP_NUM_THREADS=1"});
  const tagRunResult team = mine({});
  const tagRunResult four = mine({"OMP_NUM_THREADS=4"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "");
  EXPECT_NE(one.out.find("  Transactions: 2500 items\n\n"), std::string::npos);
  EXPECT_NE(one.out.find("\nitem3 => [ "), std::string::npos);
  EXPECT_EQ(team.out, one.out);
  EXPECT_EQ(four.out, one.out);
}

// More threads asked for than the machine has cores: the run caps its pipeline at the cores, and
// nothing of that reaches standard error (a thread pool such as TBB's would warn of it there).
TEST(LodeminerTeams, MoreThreadsThanCoresAddNothingToStandardError) {
  tagTempDir dir;
  dir.write("classes.csv", "class0:0,class1:1,class2:2,class3:3,class4:4\n");
  // 300 slices: the run gives its pipeline a thread per slice up to the threads asked for.
  dir.write("data.csv", make_dataset(300'000));
  const tagRunResult one =
      run_program(LODEMINER_EXE, "data.csv\n\n", dir.path, {"OMP_NUM_THREADS=1"});
  const tagRunResult many =
      run_program(LODEMINER_EXE, "data.csv\n\n", dir.path, {"OMP_NUM_THREADS=256"});
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.err.find("TBB"), std::string::npos) << many.err;
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(many.out, one.out);
}

}  // namespace
