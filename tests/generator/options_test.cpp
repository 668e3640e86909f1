/*
 * Feeds argument lists to gen_parse_options and compares the filled tagGenOptions, or the message
 * of the refusal, with tables. Arguments are read from left to right: a help or version option
 * ends the reading with success, while a fault met before it still fails the call. Each case
 * parses into a new options object, so values that no argument sets are the defaults.
 */
#include "generator/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GenParseOptions, ReadsTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    bool has_seed;
    std::uint32_t seed;
    std::string classes;
    bool has_job;
    std::uint64_t size;
    std::string output;
  };
  // A job exists once both a size and an output name are given, even for size 0; without them the
  // program falls back to the dialogue. Likewise has_seed tells a given seed of 0 from no seed.
  // The size 9223372036854775808 is 2^63, the largest one accepted, and after "--" a name may
  // begin with a dash.
  const Case cases[] = {
      {"nothing: the dialogue", {}, false, 0, "classes.csv", false, 0, ""},
      {"a seed for the dialogue", {"--seed", "7"}, true, 7, "classes.csv", false, 0, ""},
      {"size and output", {"10", "out.csv"}, false, 0, "classes.csv", true, 10, "out.csv"},
      {"everything",
       {"--seed=4294967295", "--classes", "c.csv", "--entities=e.csv", "0", "-"},
       true,
       4294967295u,
       "c.csv",
       true,
       0,
       "-"},
      {"options after the operands",
       {"5", "o.csv", "--seed", "0"},
       true,
       0,
       "classes.csv",
       true,
       5,
       "o.csv"},
      {"an output after --",
       {"--", "9223372036854775808", "-o.csv"},
       false,
       0,
       "classes.csv",
       true,
       9223372036854775808u,
       "-o.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagGenOptions options;
    const tagStatus parsed = gen_parse_options(c.args, options);
    // Stops the test at a refusal, with its message, since the fields of a failed parse have no
    // expected values here.
    ASSERT_TRUE(parsed.ok) << parsed.message;
    EXPECT_EQ(options.has_seed, c.has_seed);
    EXPECT_EQ(options.seed, c.seed);
    EXPECT_EQ(options.class_path, c.classes);
    EXPECT_EQ(options.has_job, c.has_job);
    EXPECT_EQ(options.size, c.size);
    EXPECT_EQ(options.output, c.output);
  }
}

TEST(GenParseOptions, RefusesWhatItCannotUse) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::string message;
  };
  // The upper bound is 2^32 - 1, the largest value of the 32-bit seed, so 4294967296 is the first
  // number refused for its size.
  const std::string bad_seed = "the seed must be a whole number from 0 to 4294967295, not ";
  // A dash followed by a digit counts as a size while the size is still awaited, so "-10" gets the
  // size message, but once "10" has been read "-5" is an unknown option. The number of operands is
  // judged before the value: "-10" alone is told about the missing output name. The escape byte
  // appears in the message as the four characters \033, so it cannot steer a terminal.
  const Case cases[] = {
      {"letters", {"--seed", "abc"}, bad_seed + "'abc'"},
      {"negative", {"--seed", "-1"}, bad_seed + "'-1'"},
      {"2^32", {"--seed", "4294967296"}, bad_seed + "'4294967296'"},
      {"trailing letters", {"--seed=12x"}, bad_seed + "'12x'"},
      {"empty", {"--seed="}, bad_seed + "''"},
      {"blank", {"--seed", " 1"}, bad_seed + "' 1'"},
      {"no value", {"--seed"}, "option '--seed' needs a value"},
      {"no list name", {"--classes="}, "option '--classes' needs a file name"},
      {"unknown option", {"--sed", "1"}, "unknown option '--sed'"},
      {"unknown short option", {"-s"}, "unknown option '-s'"},
      {"short options one at a time", {"-hV"}, "unknown option '-hV'"},
      {"lower-case v", {"-v"}, "unknown option '-v'"},
      {"negative size",
       {"-10", "a.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not '-10'"},
      {"negative size after an option",
       {"--seed", "3", "-1k", "a.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not '-1k'"},
      {"negative size alone", {"-10"}, "a dataset size needs an output file name after it"},
      {"a dash and digits after the size", {"10", "-5"}, "unknown option '-5'"},
      {"control bytes escaped", {"--\033[2J"}, "unknown option '--\\033[2J'"},
      {"size alone", {"10"}, "a dataset size needs an output file name after it"},
      {"three operands", {"10", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
      {"bad size",
       {"1e3", "a.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not '1e3'"},
      {"size too large",
       {"9223372036854775809", "a.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not "
       "'9223372036854775809'"},
      {"empty output", {"10", ""}, "the output file name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagGenOptions options;
    const tagStatus parsed = gen_parse_options(c.args, options);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.message, c.message);
  }
}

TEST(GenParseOptions, HelpAndVersionInBothSpellings) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    bool help;
    bool version;
  };
  // In the last row "--seed" lacks its value, which would be refused on its own; it passes because
  // -V has already ended the reading. For the same reason -V followed by -h sets version alone.
  const Case cases[] = {
      {"long help", {"--help"}, true, false},
      {"short help", {"-h"}, true, false},
      {"long version", {"--version"}, false, true},
      {"short version", {"-V"}, false, true},
      {"short help ends the reading", {"-h", "--bogus"}, true, false},
      {"the first of the two wins", {"-V", "-h"}, false, true},
      {"after the operands", {"10", "out.csv", "-h"}, true, false},
      {"between options", {"--seed=3", "-V", "--seed"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagGenOptions options;
    ASSERT_TRUE(gen_parse_options(c.args, options).ok);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
  }
  tagGenOptions operand;
  // After "--" the word -h is an operand and takes the place of the size, so the complaint is the
  // missing output name and help stays off.
  const tagStatus after_end = gen_parse_options({"--", "-h"}, operand);
  EXPECT_FALSE(operand.help);
  EXPECT_EQ(after_end.message, "a dataset size needs an output file name after it");
}

TEST(GenParseOptions, HelpAndVersionEndTheReading) {
  tagGenOptions options;
  ASSERT_TRUE(gen_parse_options({"--help", "--bogus"}, options).ok);
  EXPECT_TRUE(options.help);
  tagGenOptions version;
  ASSERT_TRUE(gen_parse_options({"--seed", "1", "--version"}, version).ok);
  EXPECT_TRUE(version.version);
  // The same two words as in the first check, in the other order: the unknown option is reached
  // first, so the later --help cannot rescue the call.
  tagGenOptions late;
  EXPECT_FALSE(gen_parse_options({"--bogus", "--help"}, late).ok);
}

}  // namespace
