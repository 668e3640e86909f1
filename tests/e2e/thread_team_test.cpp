// How many threads lodeminer gets does not change what it prints: neither a team asked for far
// more threads than there is work, nor a system that refuses threads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/testutil/baskets.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// A user id that no other process runs as, so that the process limit counts this run alone.
constexpr unsigned kLoneUser = 61731;

// Transactions over 2000 entities and a few classes: enough items for a slice's extraction to
// want a full team. 1000 make one slice, mined on a team of its own; more make several, mined on
// the slice pipeline's threads.
std::string make_dataset(int lines) { return random_baskets(lines, 77); }

class ThreadTeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("classes.csv", "class0:0,class1:1,class2:2,class3:3,class4:4,class5:5\n");
    dir_.write("one.csv", make_dataset(1000));
    dir_.write("three.csv", make_dataset(2500));
    // Decompressed on a read-ahead thread of its own.
    const std::string compress = "gzip -c '" + (dir_.path / "three.csv").string() + "' > '" +
                                 (dir_.path / "three.csv.gz").string() + "'";
    ASSERT_EQ(std::system(compress.c_str()), 0);
    ::chmod(dir_.path.c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path)) {
      ::chmod(entry.path().c_str(), 0644);
    }
    for (const char* const name : kDatasets) {
      tagRunResult& r = expected_[name];
      r = run_program(LODEMINER_EXE, std::string(name) + "\n\n", dir_.path, {"OMP_NUM_THREADS=1"});
      ASSERT_EQ(r.status, 0);
      ASSERT_NE(r.out.find("class5 => [ "), std::string::npos);
    }
  }

  static constexpr const char* kDatasets[] = {"one.csv", "three.csv", "three.csv.gz"};
  tagTempDir dir_;
  std::map<std::string, tagRunResult> expected_;
};

TEST_F(ThreadTeamTest, FarMoreThreadsThanWorkPrintTheSameRules) {
  for (const char* const name : kDatasets) {
    for (const char* const threads : {"OMP_NUM_THREADS=1000", "OMP_NUM_THREADS=5000"}) {
      SCOPED_TRACE(std::string(name) + ", " + threads);
      const tagRunResult r =
          run_program(LODEMINER_EXE, std::string(name) + "\n\n", dir_.path, {threads});
      EXPECT_EQ(r.out, expected_[name].out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

TEST_F(ThreadTeamTest, RefusedThreadsPrintTheSameRules) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a process limit binds only a user other than root, and only root can run "
                    "the program as another user";
  }
  // 1 leaves the main thread alone; 2 and 3 let a team start and then refuse the rest of it.
  for (const char* const name : kDatasets) {
    for (const unsigned long limit : {1ul, 2ul, 3ul}) {
      SCOPED_TRACE(std::string(name) + ", at most " + std::to_string(limit) + " processes");
      tagRunOptions options;
      options.uid = kLoneUser;
      options.gid = kLoneUser;
      options.max_processes = limit;
      // In a sanitizer build, LeakSanitizer's check at the end of the run needs a thread of its
      // own, which the limit refuses; the program's own threads are what is tested here.
      const char* const asan = std::getenv("ASAN_OPTIONS");
      options.env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                     (asan != nullptr && *asan != '\0' ? ":" : "") + "detect_leaks=0"};
      const tagRunResult r =
          run_program(LODEMINER_EXE, std::string(name) + "\n\n", dir_.path, options);
      if (r.status >= 125 && r.status <= 127) {
        GTEST_SKIP() << "the program cannot run as user " << kLoneUser << " from here";
      }
      EXPECT_EQ(r.out, expected_[name].out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

}  // namespace
