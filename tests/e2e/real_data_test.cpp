// lodeminer on the real datasets kept outside the repository, in the folder that the CMake cache
// variable LODE_SHARED_DATA_DIR names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Mines the first 1200 lines once with one thread and once with the default team, and demands
// identical output. Without the dataset the test is skipped, not failed.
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
    // Moves end past one line break per round. The file needs at least 1200 of them: a failed find
    // returns npos, and npos + 1 is 0, which would restart at the top.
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
  // These two checks make sure the reference run read all 1200 transactions and found rules for
  // beef before it is compared.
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

// The real basket files are no order lines with a header and their items are separated by
// commas: neither hint shows, though chess and mushroom have lines of one size. Read with
// semicolons between the items, each is told of its commas. The groceries' baskets written as
// order lines with a header (basket number, date, item) are told of theirs.
TEST(RealData, BasketFilesGetNoFirstRunHints) {
  const std::filesystem::path folder = LODE_SHARED_DATA_DIR;
  if (!std::filesystem::exists(folder / "groceries.csv")) {
    GTEST_SKIP() << "the real datasets are not at " << folder.string();
  }
  tagTempDir dir;
  dir.write("classes.csv", "z:0,whole milk:1,39:2\n");
  const auto run = [&dir](std::vector<std::string> args) {
    tagRunOptions options;
    options.args = std::move(args);
    return run_program(LODEMINER_EXE, "", dir.path, options);
  };
  for (const char* name :
       {"groceries.csv", "retail.csv", "T10I4D100K.csv", "chess.csv", "mushroom.csv"}) {
    SCOPED_TRACE(name);
    // The first 4000 lines hold the bytes that the look at a file's head reads, and more.
    const std::string all = read_file(folder / name);
    std::size_t end = 0;
    for (int line = 0; line < 4000 && end < all.size(); ++line) end = all.find('\n', end) + 1;
    dir.write("data.csv", all.substr(0, end));
    const tagRunResult plain = run({"data.csv"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err.find("order lines with a header"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("every transaction is one item"), std::string::npos) << plain.err;
    const tagRunResult semicolons = run({"--delimiter", ";", "data.csv"});
    EXPECT_TRUE(semicolons.err.ends_with(
        "lodeminer: warning: every transaction is one item: is the file separated by commas?\n"))
        << semicolons.err;
  }
  const std::string groceries = read_file(folder / "groceries.csv");
  std::string orders = "Member_number,Date,itemDescription\n";
  std::size_t basket = 1000;
  for (std::size_t at = 0; at < groceries.size() && basket < 3000; ++basket) {
    const std::size_t line_end = groceries.find('\n', at);
    const std::string line = groceries.substr(at, line_end - at);
    for (std::size_t item = 0; item <= line.size();) {
      const std::size_t comma = std::min(line.find(',', item), line.size());
      orders += std::to_string(basket) + ",0" + std::to_string(basket % 9 + 1) + "-07-2015," +
                line.substr(item, comma - item) + "\n";
      item = comma + 1;
    }
    at = line_end + 1;
  }
  dir.write("orders.csv", orders);
  dir.write("classes.csv", "z:0,whole milk:1\n");
  EXPECT_EQ(run({"orders.csv"}).err,
            "lodeminer: warning: this looks like order lines with a header (columns: "
            "'Member_number', 'Date', 'itemDescription'): see --item-column\n");
  EXPECT_EQ(run({"--item-column", "itemDescription", "--transaction-column", "Member_number",
                 "orders.csv"})
                .err,
            "");
}

}  // namespace
