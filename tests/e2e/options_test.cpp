#include <gtest/gtest.h>

#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

TEST(Options, HelpAndVersionAnswerWithoutTheDialogue) {
  struct Case {
    const char* program;
    std::string exe;
    std::vector<std::string> args;
    std::string starts_with;
  };
  const Case cases[] = {
      {"lodeminer", LODEMINER_EXE, {"--version"}, "lodeminer " LODE_VERSION "\n"},
      {"lodeminer", LODEMINER_EXE, {"--help"}, "Usage: lodeminer [--help | --version]\n"},
      {"lodeminer", LODEMINER_EXE, {"other", "--help"}, "Usage: lodeminer"},
      {"lodeforge", LODEFORGE_EXE, {"--version"}, "lodeforge " LODE_VERSION "\n"},
      {"lodeforge",
       LODEFORGE_EXE,
       {"--help"},
       "Usage: lodeforge [--seed N] [--classes FILE] [--entities FILE] [SIZE OUTPUT]\n"},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.back());
    tagRunOptions options;
    options.args = c.args;
    const tagRunResult r = run_program(c.exe, "", dir.path, options);
    EXPECT_TRUE(r.out.starts_with(c.starts_with)) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (c.args.back() == "--version") {
      EXPECT_EQ(r.out, c.starts_with);
    }
  }
}

TEST(Options, OtherArgumentsAreIgnored) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", "m,a\n");
  tagRunOptions options;
  options.args = {"data.csv", "-x"};
  const tagRunResult r = run_program(LODEMINER_EXE, "data.csv\n\n", dir.path, options);
  EXPECT_TRUE(r.out.ends_with("  Transactions: 1 items\n\nm => [ a m  ]\n*\n")) << r.out;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
