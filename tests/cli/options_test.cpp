#include "miner/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

tagStatus parse(const std::vector<std::string_view>& args, tagMinerOptions& options) {
  return parse_miner_options(args, options);
}

TEST(MinerOptions, GoodArgumentsSetWhatTheySay) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::optional<std::string> dataset;
    std::string classes_file;
    double support;
    std::size_t slice;
    OutputFormat format;
    std::size_t top;
    bool quiet;
  };
  const Case cases[] = {
      {"none: the dialogue with the defaults",
       {},
       {},
       "classes.csv",
       0.06,
       1000,
       OutputFormat::text,
       0,
       false},
      {"a dataset",
       {"baskets.csv"},
       "baskets.csv",
       "classes.csv",
       0.06,
       1000,
       OutputFormat::text,
       0,
       false},
      {"standard input", {"-"}, "-", "classes.csv", 0.06, 1000, OutputFormat::text, 0, false},
      {"values after the option",
       {"--classes", "c.csv", "--support", "0.1", "--slice", "50", "d"},
       "d",
       "c.csv",
       0.1,
       50,
       OutputFormat::text,
       0,
       false},
      {"values after equals",
       {"--support=0.5", "--slice=all", "--format=tsv", "d"},
       "d",
       "classes.csv",
       0.5,
       ARL::kWholeDataset,
       OutputFormat::tsv,
       0,
       false},
      {"a percentage",
       {"--support", "6%"},
       {},
       "classes.csv",
       0.06,
       1000,
       OutputFormat::text,
       0,
       false},
      {"a share of one",
       {"--support", "1"},
       {},
       "classes.csv",
       1.0,
       1000,
       OutputFormat::text,
       0,
       false},
      {"a hundred percent",
       {"--support", "100%"},
       {},
       "classes.csv",
       1.0,
       1000,
       OutputFormat::text,
       0,
       false},
      {"a point first",
       {"--support", ".25"},
       {},
       "classes.csv",
       0.25,
       1000,
       OutputFormat::text,
       0,
       false},
      {"slice of one", {"--slice", "1"}, {}, "classes.csv", 0.06, 1, OutputFormat::text, 0, false},
      {"jsonl",
       {"--format", "jsonl"},
       {},
       "classes.csv",
       0.06,
       1000,
       OutputFormat::jsonl,
       0,
       false},
      {"svg with top",
       {"--format", "svg", "--top", "3"},
       {},
       "classes.csv",
       0.06,
       1000,
       OutputFormat::svg,
       3,
       false},
      {"quiet", {"--quiet", "d"}, "d", "classes.csv", 0.06, 1000, OutputFormat::text, 0, true},
      {"dash dash ends the options",
       {"--", "--quiet"},
       "--quiet",
       "classes.csv",
       0.06,
       1000,
       OutputFormat::text,
       0,
       false},
      {"last value wins",
       {"--slice", "5", "--slice", "7"},
       {},
       "classes.csv",
       0.06,
       7,
       OutputFormat::text,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(options.dataset, c.dataset);
    EXPECT_EQ(options.classes_file, c.classes_file);
    EXPECT_DOUBLE_EQ(options.mining.support_ratio, c.support);
    EXPECT_EQ(options.mining.slice_size, c.slice);
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.top, c.top);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
  }
}

TEST(MinerOptions, BadArgumentsNameTheFirstFault) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::string message;
  };
  const std::string support_need = ": a share above 0 and at most 1 is needed, such as 0.06 or 6%";
  const std::string slice_need = ": a whole number of at least 1, or all, is needed";
  const Case cases[] = {
      {"unknown long option", {"--sport", "0.1"}, "unknown option '--sport'"},
      {"unknown short option", {"-x"}, "unknown option '-x'"},
      {"unknown option with a value", {"--x=1"}, "unknown option '--x'"},
      {"escaped option name", {"--\x1b[2J"}, "unknown option '--\\033[2J'"},
      {"missing value", {"--support"}, "option '--support' needs a value"},
      {"flag with a value", {"--quiet=yes"}, "option '--quiet' takes no value"},
      {"two datasets", {"a.csv", "b.csv"}, "unexpected argument 'b.csv': one dataset at a time"},
      {"support zero", {"--support", "0"}, "invalid value '0' for --support" + support_need},
      {"support above one",
       {"--support", "1.5"},
       "invalid value '1.5' for --support" + support_need},
      {"support above a hundred percent",
       {"--support", "101%"},
       "invalid value '101%' for --support" + support_need},
      {"support negative",
       {"--support", "-0.1"},
       "invalid value '-0.1' for --support" + support_need},
      {"support empty", {"--support="}, "invalid value '' for --support" + support_need},
      {"support with a blank",
       {"--support", " 0.1"},
       "invalid value ' 0.1' for --support" + support_need},
      {"support nan", {"--support", "nan"}, "invalid value 'nan' for --support" + support_need},
      {"support exponent",
       {"--support", "1e-2"},
       "invalid value '1e-2' for --support" + support_need},
      {"support two points",
       {"--support", "0.1.2"},
       "invalid value '0.1.2' for --support" + support_need},
      {"slice zero", {"--slice", "0"}, "invalid value '0' for --slice" + slice_need},
      {"slice negative", {"--slice", "-5"}, "invalid value '-5' for --slice" + slice_need},
      {"slice not a number", {"--slice", "ten"}, "invalid value 'ten' for --slice" + slice_need},
      {"slice too large",
       {"--slice", "99999999999999999999999"},
       "invalid value '99999999999999999999999' for --slice" + slice_need},
      {"slice with a sign", {"--slice", "+5"}, "invalid value '+5' for --slice" + slice_need},
      {"format unknown",
       {"--format", "csv"},
       "invalid value 'csv' for --format: text, tsv, jsonl or svg is needed"},
      {"top zero",
       {"--top", "0"},
       "invalid value '0' for --top: a whole number of at least 1 is needed"},
      {"classes empty", {"--classes="}, "invalid value '' for --classes: a file name is needed"},
      {"first fault wins",
       {"--slice", "0", "--bogus"},
       "invalid value '0' for --slice" + slice_need},
      {"escaped value",
       {"--format", "\xff"},
       "invalid value '\\377' for --format: text, tsv, jsonl or svg is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, c.message);
  }
}

TEST(MinerOptions, HelpAndVersionEndTheParsing) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    bool ok;
    bool help;
    bool version;
  };
  const Case cases[] = {
      {"help", {"--help"}, true, true, false},
      {"version", {"--version"}, true, false, true},
      {"help after a dataset", {"data.csv", "--help"}, true, true, false},
      {"help before a bad option", {"--help", "--bogus"}, true, true, false},
      {"bad option before help", {"--bogus", "--help"}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    EXPECT_EQ(status.ok, c.ok);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
  }
}

TEST(MinerOptions, UsageListsEveryOption) {
  for (const char* option : {"--classes", "--support", "--slice", "--format", "--top", "--quiet",
                             "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(miner_usage().find(option), std::string_view::npos);
  }
}

}  // namespace
