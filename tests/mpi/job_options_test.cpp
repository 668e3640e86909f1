// The options of lodeminer-mpi that lodeminer does not have, taken out of the command line
// before lodeminer's parser sees it.

#include "miner/mpi/job_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The remaining arguments are checked along with the value: the option and its value disappear,
// and the others keep their order.
TEST(JobOptions, TimeoutIsTakenOutWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::vector<std::string_view> rest;
    double seconds;
  };
  const Case cases[] = {
      {"none", {"--slice", "300", "data.csv"}, {"--slice", "300", "data.csv"}, 60},
      {"its value next", {"--timeout", "5", "data.csv"}, {"data.csv"}, 5},
      {"its value after =", {"-q", "--timeout=2.5"}, {"-q"}, 2.5},
      {"0: no deadline", {"--timeout", "0"}, {}, 0},
      {"the last one wins", {"--timeout", "5", "--timeout=7"}, {}, 7},
      {"after --, a dataset's name", {"--", "--timeout"}, {"--", "--timeout"}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> rest;
    // Starts at the default, so the cases without the option expect 60 to come back.
    double seconds = kDefaultTimeout;
    ASSERT_TRUE(mpi_take_timeout(c.args, rest, seconds).ok);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(seconds, c.seconds);
  }
}

TEST(JobOptions, BadTimeoutsSaySo) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  // Ends each message about a value that is present but unusable; a missing value has its own
  // text.
  const std::string need = ": seconds from 0 (no deadline) to 86400 are needed, such as 60 or 2.5";
  // "-1" is taken as the option's value although it starts with a dash, and is then refused for
  // its range. 1e9 is a number too, but above 86400. Nothing after the = counts as an empty value,
  // not as a missing one.
  const Case cases[] = {
      {{"--timeout"}, "option '--timeout' needs a value"},
      {{"--timeout", "-1"}, "invalid value '-1' for --timeout" + need},
      {{"--timeout=soon"}, "invalid value 'soon' for --timeout" + need},
      {{"--timeout", "5s"}, "invalid value '5s' for --timeout" + need},
      {{"--timeout", "1e9"}, "invalid value '1e9' for --timeout" + need},
      {{"--timeout", "nan"}, "invalid value 'nan' for --timeout" + need},
      {{"--timeout="}, "invalid value '' for --timeout" + need},
  };
  for (const Case& c : cases) {
    // The expected message doubles as the case's label, as no two are alike.
    SCOPED_TRACE(c.message);
    std::vector<std::string_view> rest;
    double seconds = kDefaultTimeout;
    EXPECT_EQ(mpi_take_timeout(c.args, rest, seconds).message, c.message);
  }
}

}  // namespace
