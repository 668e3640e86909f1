// The one thread count: a request first, then OMP_NUM_THREADS, then the cores of the affinity
// mask.

#include "common/core_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(ChooseThreadCount, TakesTheRequestThenTheSettingThenTheCores) {
  struct tagCase {
    std::size_t requested;
    const char* setting;  // OMP_NUM_THREADS; null when unset
    std::size_t cores;
    std::size_t threads;
  };
  const tagCase cases[] = {
      {5, "3", 8, 5},                        // a request wins over the setting
      {1, nullptr, 8, 1},                    // and over the cores
      {12, nullptr, 4, 12},                  // a request above the cores is kept
      {0, "3", 8, 3},                        // no request: the setting
      {0, "16", 4, 16},                      // a setting above the cores is kept
      {0, "4,2,1", 8, 4},                    // the first entry of a list
      {0, " \t6 , 2", 8, 6},                 // blanks around it
      {0, "\t2\t", 8, 2},                    // tabs too
      {0, nullptr, 8, 8},                    // no setting: the cores
      {0, "", 8, 8},                         // an empty one
      {0, " ", 3, 3},                        // a blank one
      {0, "0", 8, 8},                        // zero is not a count
      {0, "-2", 8, 8},                       // nor a negative number
      {0, "+2", 8, 8},                       // a sign is not a digit
      {0, "x", 3, 3},                        // nor a word
      {0, "7x", 3, 3},                       // nor a number with more after it
      {0, "2 3", 5, 5},                      // nor two numbers
      {0, ",4", 5, 5},                       // an empty first entry is no count, whatever follows
      {0, "99999999999999999999999", 3, 3},  // too large for a count
      {0, nullptr, 1, 1},                    // one core
  };
  for (const tagCase& c : cases) {
    EXPECT_EQ(choose_thread_count(c.requested, c.setting, c.cores), c.threads)
        << "request " << c.requested << ", OMP_NUM_THREADS "
        << (c.setting != nullptr ? "'" + std::string(c.setting) + "'" : "unset") << ", " << c.cores
        << " cores";
  }
}

// Sets OMP_NUM_THREADS for the length of a test, and puts back what it was.
class ThreadSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("OMP_NUM_THREADS"); value != nullptr) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("OMP_NUM_THREADS", saved_->c_str(), 1);
    } else {
      ::unsetenv("OMP_NUM_THREADS");
    }
  }

  std::optional<std::string> saved_;
};

TEST_F(ThreadSettingTest, TheProcessCountReadsItsEnvironmentAndCores) {
  ::setenv("OMP_NUM_THREADS", "3", 1);
  EXPECT_EQ(choose_thread_count(), 3u);
  EXPECT_EQ(choose_thread_count(7), 7u);
  ::unsetenv("OMP_NUM_THREADS");
  EXPECT_EQ(choose_thread_count(), count_cores());
  EXPECT_EQ(choose_thread_count(2), 2u);
}

TEST(CountCores, CountsTheProcessorsOfTheAffinityMask) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  EXPECT_EQ(count_cores(), static_cast<std::size_t>(CPU_COUNT(&mask)));
  // Pinned to one processor of its mask, the thread has one core whatever the machine has.
  std::size_t first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t pinned = count_cores();
  ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
