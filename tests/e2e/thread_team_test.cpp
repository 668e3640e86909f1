// How many threads lodeminer gets does not change what it prints: neither a team asked for far
// more threads than there is work, nor a system that refuses threads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// A user id that no other process runs as, so that the process limit counts this run alone.
constexpr unsigned kLoneUser = 61731;

// One slice of 1000 transactions over 2000 entities and a few classes: enough items for the
// extraction to want a full team.
std::string make_dataset() {
  std::mt19937 engine(77);
  std::uniform_int_distribution<int> klass(1, 5);
  std::uniform_int_distribution<int> length(3, 25);
  std::uniform_int_distribution<int> entity(0, 1999);
  std::string data;
  for (int i = 0; i < 1000; ++i) {
    data += "class" + std::to_string(klass(engine));
    for (int k = length(engine); k > 0; --k) data += ",item" + std::to_string(entity(engine));
    data += "\n";
  }
  return data;
}

class ThreadTeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("classes.csv", "class0:0,class1:1,class2:2,class3:3,class4:4,class5:5\n");
    dir_.write("data.csv", make_dataset());
    ::chmod(dir_.path.c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path)) {
      ::chmod(entry.path().c_str(), 0644);
    }
    expected_ = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path, {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(expected_.status, 0);
    ASSERT_NE(expected_.out.find("class5 => [ "), std::string::npos);
  }

  tagTempDir dir_;
  tagRunResult expected_;
};

TEST_F(ThreadTeamTest, FarMoreThreadsThanWorkPrintTheSameRules) {
  for (const char* const threads : {"OMP_NUM_THREADS=1000", "OMP_NUM_THREADS=5000"}) {
    SCOPED_TRACE(threads);
    const tagRunResult r = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path, {threads});
    EXPECT_EQ(r.out, expected_.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(ThreadTeamTest, RefusedThreadsPrintTheSameRules) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a process limit binds only a user other than root, and only root can run "
                    "the program as another user";
  }
  // 1 leaves the main thread alone; 2 and 3 let a team start and then refuse the rest of it.
  for (const unsigned long limit : {1ul, 2ul, 3ul}) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " processes");
    tagRunOptions options;
    options.uid = kLoneUser;
    options.gid = kLoneUser;
    options.max_processes = limit;
    // LeakSanitizer needs a thread of its own at exit, which the limit refuses.
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    const tagRunResult r = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path, options);
    if (r.status >= 125 && r.status <= 127) {
      GTEST_SKIP() << "the program cannot run as user " << kLoneUser << " from here";
    }
    EXPECT_EQ(r.out, expected_.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
