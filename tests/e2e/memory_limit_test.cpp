// Under an address-space limit the miners either print the rules or say "out of memory": never an
// abort, never another library's message. Where the limit leaves room for fewer threads than
// asked, the run goes on with those it has. Built into the lodeminer tests and, with
// LODEMINER_MPI_EXE, into those of lodeminer-mpi.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testutil/baskets.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// A shell command that sets an address-space limit of megabytes for the command that follows it.
std::string limit_to(unsigned megabytes) {
  return "ulimit -v " + std::to_string(megabytes * 1024) + " && ";
}

// Each limit is tried several times, as threads and the heap fall differently from run to run.
constexpr int kRepeats = 4;

class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limits leave";
#endif
    dir_.write("classes.csv", "class0:0,class1:1,class2:2,class3:3,class4:4,class5:5\n");
    // 60 slices: a pipeline of many threads.
    dir_.write("data.csv", random_baskets(60000, 5));
    // Decompressed on a read-ahead thread of its own.
    const std::string compress = "gzip -c '" + (dir_.path / "data.csv").string() + "' > '" +
                                 (dir_.path / "data.csv.gz").string() + "'";
    ASSERT_EQ(std::system(compress.c_str()), 0);
  }

  // Runs the shell command line kRepeats times and checks each run: the rules of the unlimited
  // run, or one line "<program>: out of memory" and exit status 1. Returns how many runs printed
  // the rules.
  int expect_rules_or_out_of_memory(const std::string& command, const std::string& program,
                                    const std::string& rules) {
    int printed = 0;
    for (int k = 0; k < kRepeats; ++k) {
      tagRunOptions options;
      options.args = {"-c", command};
      options.env = env_;
      const tagRunResult r = run_program("/bin/sh", "", dir_.path, options);
      if (r.status == 0) {
        EXPECT_EQ(r.out, rules);
        EXPECT_EQ(r.err, "");
        ++printed;
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, program + ": out of memory\n");
        EXPECT_EQ(r.status, 1);
      }
    }
    return printed;
  }

  // lodeminer --quiet on the dataset called name, with no limit.
  tagRunResult run_unlimited(const std::string& name) const {
    tagRunOptions options;
    options.args = {"--quiet", name};
    return run_program(LODEMINER_EXE, "", dir_.path, options);
  }

  tagTempDir dir_;
  std::vector<std::string> env_;
};

#if !defined(LODEMINER_MPI_EXE)

// Limits from one too tight for the program to start its work up to one that holds the run on a
// few threads, in megabytes.
constexpr unsigned kLimitsMb[] = {100, 140, 180, 240, 320, 480, 700, 1024};

TEST_F(MemoryLimitTest, LodeminerPrintsTheRulesOrRunsOutOfMemory) {
  for (const char* const name : {"data.csv", "data.csv.gz"}) {
    const tagRunResult unlimited = run_unlimited(name);
    ASSERT_EQ(unlimited.status, 0);
    ASSERT_NE(unlimited.out.find("class5 => [ "), std::string::npos);
    int printed = 0;
    for (const unsigned megabytes : kLimitsMb) {
      SCOPED_TRACE(std::string(name) + " under " + std::to_string(megabytes) + " MB");
      printed = expect_rules_or_out_of_memory(
          limit_to(megabytes) + "exec '" LODEMINER_EXE "' --quiet " + name, "lodeminer",
          unlimited.out);
    }
    // The widest limit holds the run, on as many threads as fit.
    EXPECT_EQ(printed, kRepeats) << name;
  }
}

// Runs lodeminer --slice all under 600 MB on lines lines of 20 items each, no item but the
// classes on two lines, and expects the one line of its refusal, holding each of parts.
void expect_slice_all_refused(tagTempDir& dir, int lines, const std::vector<std::string>& parts) {
  std::string wide;
  for (int line = 0; line < lines; ++line) {
    wide += "class" + std::to_string(1 + line % 5);
    for (int k = 0; k < 19; ++k) wide += ",w" + std::to_string(line) + "_" + std::to_string(k);
    wide += '\n';
  }
  dir.write("wide.csv", wide);
  tagRunOptions options;
  options.args = {"-c", limit_to(600) + "exec '" LODEMINER_EXE "' --quiet --slice all wide.csv"};
  const tagRunResult refused = run_program("/bin/sh", "", dir.path, options);
  const std::string head = "lodeminer: --slice all needs about ";
  EXPECT_EQ(refused.err.substr(0, head.size()), head);
  for (const std::string& part : parts) {
    EXPECT_NE(refused.err.find(part), std::string::npos) << refused.err;
  }
  EXPECT_NE(refused.err.find(" MB: use --slice "), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.status, 1);
}

// --slice all works out what its mining needs before it starts, and says so instead of meeting
// the limit (or the kernel's killer) when that is more than the process can have; a dataset that
// fits is mined under the same limit.
TEST_F(MemoryLimitTest, SliceAllBeyondTheRoomSaysWhatItNeeds) {
  // 20000 lines of 20 items each, no item but the classes on two lines: a bit per item and line
  // is about 1 GB.
  expect_slice_all_refused(
      dir_, 20000, {" for 20000 transactions of 380005 distinct items; this process can have "});
  tagRunOptions options;

  tagRunOptions unlimited;
  unlimited.args = {"--quiet", "--slice", "all", "data.csv"};
  const tagRunResult expected = run_program(LODEMINER_EXE, "", dir_.path, unlimited);
  ASSERT_EQ(expected.status, 0);
  options.args = {"-c", limit_to(600) + "exec '" LODEMINER_EXE "' --quiet --slice all data.csv"};
  const tagRunResult fits = run_program("/bin/sh", "", dir_.path, options);
  EXPECT_EQ(fits.out, expected.out);
  EXPECT_EQ(fits.err, "");
  EXPECT_EQ(fits.status, 0);
}

// A file too long for its room is refused from what its first lines foresee, before the rest is
// read: the message says that its figures are foreseen.
TEST_F(MemoryLimitTest, SliceAllForeseesWhatALongFileNeeds) {
  expect_slice_all_refused(dir_, 200000,
                           {" for about ", " distinct items or more; this process can have "});
}

#else

TEST_F(MemoryLimitTest, LodeminerMpiPrintsTheRulesOrRunsOutOfMemory) {
  const tagRunResult unlimited = run_unlimited("data.csv");
  ASSERT_EQ(unlimited.status, 0);
  // The limit is set on the ranks alone, not on mpirun; -q keeps mpirun's own notice of a rank
  // that exits with 1 off standard error.
  env_ = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"};
  for (const unsigned megabytes : {180u, 480u, 1024u}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    const std::string command = "exec '" MPIEXEC_EXE "' -q --oversubscribe --bind-to none -n 2 " +
                                std::string("/bin/sh -c '") + limit_to(megabytes) +
                                "exec \"$0\" --quiet data.csv' '" LODEMINER_MPI_EXE "'";
    expect_rules_or_out_of_memory(command, "lodeminer-mpi", unlimited.out);
  }
}

#endif

}  // namespace
