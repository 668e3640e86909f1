/*
 * Runs argument lists through the command line parser and checks what they leave in the options.
 * The parsing tests share one helper and give it fresh options for each list; accepted lists are
 * then compared field by field, refused ones by kind and full message, so the wording counts as
 * behaviour here. Two of the tests go one step further and pass the parsed options to
 * miner_request, to see that filters, format and thread count reach the settings of a run. The
 * last test parses nothing and searches the usage text instead.
 */
#include "miner/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/run/run.h"

namespace {

// A value far longer than a message shows whole.
const std::string kLongValue(1'000'000, 'x');

// Takes the arguments without a program name: the first element already counts, so {"baskets.csv"}
// sets the dataset. The program is fixed to kForLodeminer, so options and messages are checked as
// that one program has them. The views must stay valid during the call, which the literals and
// kLongValue in the tables do.
tagStatus parse(const std::vector<std::string_view>& args, ARL::tagMinerOptions& options) {
  return parse_miner_options(args, ARL::kForLodeminer, options);
}

// Each row spells out all the fields, not just those its arguments set, so an option that disturbs
// a neighbouring field fails as well. The row without arguments holds the defaults, and a changed
// default has to be changed in nearly all the rows.
TEST(MinerOptions, GoodArgumentsSetWhatTheySay) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    // No value when the arguments name no dataset, which {} in a row stands for. That differs from
    // "-", which is kept as it was given.
    std::optional<std::string> dataset;
    std::string classes_file;
    // The share after any percent sign has been worked in: "6%" is 0.06 and "100%" is 1.0. An
    // exponent belongs to the number before the sign, so "6e0%" is 6 percent, again 0.06.
    double support;
    // The word all is stored as kWholeDataset, so later code sees a number in both cases.
    std::size_t slice;
    ARL::OutputFormat format;
    // Is 0 when --top was not given. The parser refuses "--top 0", so 0 cannot also be a user's
    // request.
    std::size_t top;
    bool quiet;
  };
  // Two rows show the order rules. A repeated option overwrites its earlier value, so --slice 5
  // --slice 7 leaves 7. After "--" nothing is read as an option, so "--quiet" becomes the
  // dataset's name and quiet stays false.
  const Case cases[] = {
      {"none: the dialogue with the defaults",
       {},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"a dataset",
       {"baskets.csv"},
       "baskets.csv",
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"standard input", {"-"}, "-", "classes.csv", 0.06, 1000, ARL::OutputFormat::text, 0, false},
      {"values after the option",
       {"--classes", "c.csv", "--support", "0.1", "--slice", "50", "d"},
       "d",
       "c.csv",
       0.1,
       50,
       ARL::OutputFormat::text,
       0,
       false},
      {"values after equals",
       {"--support=0.5", "--slice=all", "--format=tsv", "d"},
       "d",
       "classes.csv",
       0.5,
       ARL::kWholeDataset,
       ARL::OutputFormat::tsv,
       0,
       false},
      {"a percentage",
       {"--support", "6%"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"a share of one",
       {"--support", "1"},
       {},
       "classes.csv",
       1.0,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"a hundred percent",
       {"--support", "100%"},
       {},
       "classes.csv",
       1.0,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"a point first",
       {"--support", ".25"},
       {},
       "classes.csv",
       0.25,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"an exponent",
       {"--support", "1e-2"},
       {},
       "classes.csv",
       0.01,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"an exponent with a point and a capital E",
       {"--support", "2.5E-1"},
       {},
       "classes.csv",
       0.25,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"an exponent as a percentage",
       {"--support", "6e0%"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      // The double nearest 7/1000, which 0.7 / 100 is not.
      {"a percentage with a point",
       {"--support", "0.7%"},
       {},
       "classes.csv",
       0.007,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"slice of one",
       {"--slice", "1"},
       {},
       "classes.csv",
       0.06,
       1,
       ARL::OutputFormat::text,
       0,
       false},
      {"jsonl",
       {"--format", "jsonl"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::jsonl,
       0,
       false},
      {"svg with top",
       {"--format", "svg", "--top", "3"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::svg,
       3,
       false},
      {"html",
       {"--format", "html"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::html,
       0,
       false},
      {"quiet", {"--quiet", "d"}, "d", "classes.csv", 0.06, 1000, ARL::OutputFormat::text, 0, true},
      {"quiet, short",
       {"-q", "d"},
       "d",
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       true},
      {"top in any format",
       {"--top=2", "--format", "tsv"},
       {},
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::tsv,
       2,
       false},
      {"dash dash ends the options",
       {"--", "--quiet"},
       "--quiet",
       "classes.csv",
       0.06,
       1000,
       ARL::OutputFormat::text,
       0,
       false},
      {"last value wins",
       {"--slice", "5", "--slice", "7"},
       {},
       "classes.csv",
       0.06,
       7,
       ARL::OutputFormat::text,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row; if it were shared, a value set by an earlier row could pass for this
    // row's, or hide a missing default.
    ARL::tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    // A refused list ends the whole test here, since its fields would say nothing; the rows after
    // it are then not run.
    ASSERT_TRUE(status.ok) << status.message;
    // Both sides are optionals, so a missing dataset equals only a missing one, not an empty name.
    EXPECT_EQ(options.dataset, c.dataset);
    EXPECT_EQ(options.classes_file, c.classes_file);
    // The same bits, not merely a close double.
    EXPECT_EQ(options.settings.mining.support_ratio, c.support);
    EXPECT_EQ(options.settings.mining.slice_size, c.slice);
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.settings.filters.top, c.top);
    EXPECT_EQ(options.settings.quiet, c.quiet);
    // No row asks for help or the version, so either flag being set would mean that an ordinary
    // argument was taken for one of them.
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
  }
}

// Compares the complete message, so a change of wording in the parser must be made here too.
// Arguments are judged from left to right and the first fault ends the parsing: "--slice 0
// --bogus" reports the 0 and does not mention the unknown option.
TEST(MinerOptions, BadArgumentsNameTheFirstFault) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    // The exact text, with the user's value as it is shown, not as it was typed: the byte \xff
    // appears as \377, and the value of a million bytes appears as its first 200 followed by its
    // length.
    std::string message;
  };
  // These endings follow "invalid value '...' for --support" and the like, and hence begin with
  // the colon. Support must be above 0, whereas confidence may be 0. A well-formed number that is
  // out of range gets another ending: 1e999 is too large and 1e-999 too close to 0, while 1e1 is
  // simply 10, above 1, and gets this one.
  const std::string support_need = ": a share above 0 and at most 1 is needed, such as 0.06 or 6%";
  const std::string slice_need = ": a whole number of at least 1, or all, is needed";
  // Lift is no share, so it has no upper bound of 1 and takes no percent sign: "50%" is refused
  // here but accepted for confidence.
  const std::string lift_need = ": a number of at least 0 is needed, such as 1.5";
  const std::string confidence_need = ": a share from 0 to 1 is needed, such as 0.5 or 50%";
  // A word after an option that needs a value is taken as that value even if it starts with a
  // dash, so "--support -0.1" complains about the value, not about an unknown option. Short
  // options are not split, so "-qh" is one unknown name. 18446744073709551616 is 2^64, one more
  // than a 64-bit size_t can hold; it must be refused, not wrapped round to 0.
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
      {"support exponent without digits",
       {"--support", "1e-"},
       "invalid value '1e-' for --support" + support_need},
      {"support exponent alone",
       {"--support", "e5"},
       "invalid value 'e5' for --support" + support_need},
      {"support exponent above one",
       {"--support", "1e1"},
       "invalid value '1e1' for --support" + support_need},
      {"support too close to 0",
       {"--support", "1e-999"},
       "invalid value '1e-999' for --support: the number is too close to 0 to be told from it"},
      {"support too large",
       {"--support", "1e999"},
       "invalid value '1e999' for --support: the number is too large"},
      {"support two points",
       {"--support", "0.1.2"},
       "invalid value '0.1.2' for --support" + support_need},
      {"slice zero", {"--slice", "0"}, "invalid value '0' for --slice" + slice_need},
      {"slice negative", {"--slice", "-5"}, "invalid value '-5' for --slice" + slice_need},
      {"slice not a number", {"--slice", "ten"}, "invalid value 'ten' for --slice" + slice_need},
      {"slice too large",
       {"--slice", "99999999999999999999999"},
       "invalid value '99999999999999999999999' for --slice: the number is too large"},
      {"slice one past the largest",
       {"--slice", "18446744073709551616"},
       "invalid value '18446744073709551616' for --slice: the number is too large"},
      {"top too large",
       {"--top", "18446744073709551616"},
       "invalid value '18446744073709551616' for --top: the number is too large"},
      {"slice with a sign", {"--slice", "+5"}, "invalid value '+5' for --slice" + slice_need},
      {"format unknown",
       {"--format", "csv"},
       "invalid value 'csv' for --format: text, tsv, jsonl, svg or html is needed"},
      {"top zero",
       {"--top", "0"},
       "invalid value '0' for --top: a whole number of at least 1 is needed"},
      {"threads zero",
       {"--threads", "0"},
       "invalid value '0' for --threads: a whole number of at least 1 is needed"},
      {"threads not a number",
       {"--threads=all"},
       "invalid value 'all' for --threads: a whole number of at least 1 is needed"},
      {"classes empty", {"--classes="}, "invalid value '' for --classes: a file name is needed"},
      {"short flag with a value", {"-q=yes"}, "option '-q' takes no value"},
      {"short options do not join", {"-qh"}, "unknown option '-qh'"},
      {"lift not a number", {"--min-lift", "x"}, "invalid value 'x' for --min-lift" + lift_need},
      {"lift negative", {"--min-lift", "-1"}, "invalid value '-1' for --min-lift" + lift_need},
      {"lift empty", {"--min-lift="}, "invalid value '' for --min-lift" + lift_need},
      {"lift infinite", {"--min-lift", "inf"}, "invalid value 'inf' for --min-lift" + lift_need},
      {"lift exponent without digits",
       {"--min-lift", "1e"},
       "invalid value '1e' for --min-lift" + lift_need},
      {"lift signed", {"--min-lift", "+1"}, "invalid value '+1' for --min-lift" + lift_need},
      {"lift hex", {"--min-lift", "0x10"}, "invalid value '0x10' for --min-lift" + lift_need},
      {"lift too large",
       {"--min-lift", "1e400"},
       "invalid value '1e400' for --min-lift: the number is too large"},
      {"lift percentage", {"--min-lift", "50%"}, "invalid value '50%' for --min-lift" + lift_need},
      {"confidence above one",
       {"--min-confidence", "1.01"},
       "invalid value '1.01' for --min-confidence" + confidence_need},
      {"confidence above a hundred percent",
       {"--min-confidence", "101%"},
       "invalid value '101%' for --min-confidence" + confidence_need},
      {"confidence negative",
       {"--min-confidence", "-0.5"},
       "invalid value '-0.5' for --min-confidence" + confidence_need},
      {"count negative",
       {"--min-count", "-1"},
       "invalid value '-1' for --min-count: a whole number is needed"},
      {"count a fraction",
       {"--min-count", "2.5"},
       "invalid value '2.5' for --min-count: a whole number is needed"},
      {"slices not a number",
       {"--min-slices", "two"},
       "invalid value 'two' for --min-slices: a whole number is needed"},
      {"slices too large",
       {"--min-slices", "99999999999999999999999"},
       "invalid value '99999999999999999999999' for --min-slices: the number is too large"},
      {"filter value missing", {"--min-count"}, "option '--min-count' needs a value"},
      {"first fault wins",
       {"--slice", "0", "--bogus"},
       "invalid value '0' for --slice" + slice_need},
      {"long value cut",
       {"--format", std::string_view(kLongValue)},
       "invalid value '" + std::string(200, 'x') +
           "'...(1000000 bytes) for --format: text, tsv, "
           "jsonl, svg or html is needed"},
      {"escaped value",
       {"--format", "\xff"},
       "invalid value '\\377' for --format: text, tsv, jsonl, svg or html is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    // Does not end the test, unlike the check for good arguments, so one wrongly accepted row
    // still lets the others report.
    EXPECT_FALSE(status.ok);
    // The kind is the same for each fault in the table, so a caller can recognise a wrong command
    // line without reading the message.
    EXPECT_EQ(status.kind, StatusKind::usage);
    EXPECT_EQ(status.message, c.message);
  }
}

// Help and version stop the parser where they stand. In "--help --bogus" the unknown option is not
// reached and the result is ok; in "--bogus --help" the fault comes first, so parsing fails with
// help still false. A dataset before them does no harm.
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
      {"help, short", {"-h"}, true, true, false},
      {"version, short", {"-V"}, true, false, true},
      {"short help after a dataset", {"data.csv", "-h"}, true, true, false},
      {"help after a dataset", {"data.csv", "--help"}, true, true, false},
      {"help before a bad option", {"--help", "--bogus"}, true, true, false},
      {"bad option before help", {"--bogus", "--help"}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    EXPECT_EQ(status.ok, c.ok);
    // Checked for the failing row too, so that a caller who looks at the flags after a fault does
    // not find help set by an argument behind it.
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
  }
}

// Follows the rule filters from the arguments to the settings of a run. Lift and confidence are
// held as decimals rather than doubles, so the bound is the number the user wrote, down to its
// last digit.
TEST(MinerOptions, FiltersTakeTheirBounds) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    // A row names only the bounds it sets. The others keep their defaults and are compared as
    // well, so a row also states that its option leaves the other filters alone.
    ARL::tagRuleFilters filters;
  };
  // A bound of 0 must equal the default, as "--min-lift=0" and "--min-confidence 0%" expect {}: it
  // lets everything pass, the same as no filter. In the row of many places the 21 digits are kept
  // as text and the exponent of 1 puts the point after the first of them; a double would round the
  // number to 1.
  const Case cases[] = {
      {"none", {"d"}, {}},
      {"lift", {"--min-lift", "1.5"}, {.min_lift = ARL::decimal_of(1.5)}},
      {"lift of 0", {"--min-lift=0"}, {}},
      {"lift, a whole number", {"--min-lift", "2"}, {.min_lift = ARL::decimal_of(2)}},
      {"lift, a point first", {"--min-lift", ".5"}, {.min_lift = ARL::decimal_of(0.5)}},
      {"lift, an exponent", {"--min-lift", "1e1"}, {.min_lift = ARL::decimal_of(10)}},
      {"confidence, an exponent",
       {"--min-confidence", "5e-1"},
       {.min_confidence = ARL::decimal_of(0.5)}},
      {"confidence", {"--min-confidence", "0.25"}, {.min_confidence = ARL::decimal_of(0.25)}},
      {"confidence as a percentage",
       {"--min-confidence=50%"},
       {.min_confidence = ARL::decimal_of(0.5)}},
      {"confidence of 1", {"--min-confidence", "1"}, {.min_confidence = ARL::decimal_of(1)}},
      {"confidence of 0", {"--min-confidence", "0%"}, {}},
      // A percentage is the decimal it spells, not a quotient of doubles: 0.9/100 as doubles is
      // 0.009000000000000001.
      {"confidence of a percentage with a point",
       {"--min-confidence", "0.9%"},
       {.min_confidence = ARL::decimal_of(0.009)}},
      // More places than a double holds are kept.
      {"lift of many places",
       {"--min-lift", "1.00000000000000000001"},
       {.min_lift = {.digits = "100000000000000000001", .exponent = 1}}},
      {"count", {"--min-count", "40"}, {.min_count = 40}},
      {"count of 0", {"--min-count", "0"}, {}},
      {"slices", {"--min-slices=3"}, {.min_slices = 3}},
      {"top", {"--top", "5"}, {.top = 5}},
      {"all of them",
       {"--min-lift", "1", "--min-confidence", "0.1", "--min-count", "7", "--min-slices", "2",
        "--top", "4", "d"},
       {.min_lift = ARL::decimal_of(1),
        .min_confidence = ARL::decimal_of(0.1),
        .min_count = 7,
        .min_slices = 2,
        .top = 4}},
      {"last value wins", {"--min-count", "5", "--min-count", "6"}, {.min_count = 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagMinerOptions options;
    const tagStatus status = parse(c.args, options);
    // The comparisons below, and the request built from these options, make sense only for a list
    // that was accepted.
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(options.settings.filters.min_lift, c.filters.min_lift);
    EXPECT_EQ(options.settings.filters.min_confidence, c.filters.min_confidence);
    EXPECT_EQ(options.settings.filters.min_count, c.filters.min_count);
    EXPECT_EQ(options.settings.filters.min_slices, c.filters.min_slices);
    EXPECT_EQ(options.settings.filters.top, c.filters.top);
    // Text needs the measures exactly when a filter may drop an item.
    EXPECT_EQ(ARL::run_needs_measures(miner_request(options, "d").settings),
              ARL::fp_filters_drop(c.filters));
    // Has to come after the check above, which relies on the default text format, as no row sets
    // --format. The same options are then used again with only the format changed.
    options.format = ARL::OutputFormat::tsv;
    // For tsv the measures are needed whatever the filters are, even in the rows that leave them
    // all at their defaults.
    EXPECT_TRUE(ARL::run_needs_measures(miner_request(options, "d").settings));
  }
}

// Without --threads the count is 0, which the command line itself refuses as a value, so 0 can
// only mean that no number was asked for.
TEST(MinerOptions, ThreadsAreTheRunsThreads) {
  // The vector is a temporary, which the range-for keeps alive until the loop ends, so the
  // references bound to its pairs stay valid.
  for (const auto& [args, threads] :
       std::vector<std::pair<std::vector<std::string_view>, std::size_t>>{
           {{"d"}, 0}, {{"--threads", "3", "d"}, 3}, {{"--threads=1"}, 1}}) {
    ARL::tagMinerOptions options;
    ASSERT_TRUE(parse(args, options).ok);
    EXPECT_EQ(options.settings.threads, threads);
    // The request must carry the count over unchanged, 0 included. The dataset is passed
    // separately, so the row that names none can be turned into a request too.
    EXPECT_EQ(miner_request(options, "d").settings.threads, threads);
  }
}

// The list is kept by hand: an option added to the parser is not checked until it is added here as
// well. Options with a short form are searched for as one piece, such as "-q, --quiet", so the
// usage text must show both forms together in that order.
TEST(MinerOptions, UsageListsEveryOption) {
  for (const char* option : {"--classes", "--support", "--slice", "--format", "--min-lift",
                             "--min-confidence", "--min-count", "--min-slices", "--top",
                             "--threads", "-q, --quiet", "-h, --help", "-V, --version"}) {
    SCOPED_TRACE(option);
    // A plain search for a substring. "--slice" is not found by accident inside "--min-slices",
    // where only one dash stands before the word.
    EXPECT_NE(ARL::miner_usage().find(option), std::string_view::npos);
  }
}

}  // namespace
