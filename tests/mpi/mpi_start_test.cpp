/*
 * Calls mpi_prefer_cheap_start with the variable unset, set to a layer and set empty, and expects
 * kCheapPml only where it was unset; a closing step puts back the value from before the cases.
 */
#include "miner/mpi/mpi_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(MpiStart, ChoosesTheCheapLayerOnlyWhenTheUserChoseNone) {
  const char* before = std::getenv(ARL::kPmlVariable);
  // A copy, since the setenv calls below may invalidate getenv's pointer; nullopt keeps unset
  // apart from empty.
  const std::optional<std::string> kept =
      before ? std::optional<std::string>(before) : std::nullopt;
  struct Case {
    const char* name;
    std::optional<std::string> set;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, ARL::kCheapPml},
      {"the user's layer", "ucx", "ucx"},
      {"set empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      ::setenv(ARL::kPmlVariable, c.set->c_str(), 1);
    } else {
      ::unsetenv(ARL::kPmlVariable);
    }
    ARL::mpi_prefer_cheap_start();
    const char* now = std::getenv(ARL::kPmlVariable);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, c.expected);
  }
  if (kept) {
    ::setenv(ARL::kPmlVariable, kept->c_str(), 1);
  } else {
    ::unsetenv(ARL::kPmlVariable);
  }
}

}  // namespace
