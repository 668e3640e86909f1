// The option of lodeminer-mpi that lodeminer does not have, read with lodeminer's others.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "miner/cli/options.h"

namespace {

// Parses each argument list as lodeminer-mpi would and checks the timeout together with the
// dataset, since a value wrongly taken for a dataset, or the reverse, would show in either.
TEST(JobOptions, TimeoutIsReadWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::optional<std::string> dataset;
    double seconds;
  };
  // 60 is what remains when no timeout is given. The last row keeps it too, because after -- the
  // word --timeout is a dataset and no longer an option.
  const Case cases[] = {
      {"none", {"--slice", "300", "data.csv"}, "data.csv", 60},
      {"its value next", {"--timeout", "5", "data.csv"}, "data.csv", 5},
      {"its value after =", {"-q", "--timeout=2.5"}, std::nullopt, 2.5},
      {"0: no deadline", {"--timeout", "0"}, std::nullopt, 0},
      {"the last one wins", {"--timeout", "5", "--timeout=7"}, std::nullopt, 7},
      {"after --, a dataset's name", {"--", "--timeout"}, "--timeout", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagMinerOptions options;
    // ASSERT ends the test at the first list that does not parse, so the options of a failed parse
    // are not compared.
    ASSERT_TRUE(parse_miner_options(c.args, ARL::kForMpi, options).ok);
    EXPECT_EQ(options.dataset, c.dataset);
    EXPECT_EQ(options.timeout, c.seconds);
  }
}

TEST(JobOptions, TimeoutIsLodeminerMpisAlone) {
  ARL::tagMinerOptions options;
  const std::vector<std::string_view> args = {"--timeout", "5"};
  EXPECT_EQ(parse_miner_options(args, ARL::kForLodeminer, options).message,
            "unknown option '--timeout'");
}

TEST(JobOptions, BadTimeoutsSaySo) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  const std::string need = ": seconds from 0 (no deadline) to 86400 are needed, such as 60 or 2.5";
  // A missing value and an empty one differ: --timeout at the end has none, while --timeout= has
  // '' and gets the range message. The value -1 is taken as a value despite its dash, and 5s fails
  // although it starts with a number. nan needs care in a range check, as it compares false with
  // both bounds.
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
    SCOPED_TRACE(c.message);
    ARL::tagMinerOptions options;
    EXPECT_EQ(parse_miner_options(c.args, ARL::kForMpi, options).message, c.message);
  }
}

}  // namespace
