#ifndef LODE_MINER_RUN_OPTION_TABLE_H_
#define LODE_MINER_RUN_OPTION_TABLE_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "miner/orderlines/order_columns.h"
#include "miner/output/output_format.h"
#include "miner/run/run.h"

namespace ARL {

// Every option of the miner programs and of the bindings, written once: its name, the kind of
// its value, its default and range, its help, and who takes it. The command-line parsers, the
// --help texts and the bindings' keyword arguments all come from this table.

// Who takes an option, as bits.
inline constexpr unsigned kForLodeminer = 1;
inline constexpr unsigned kForMpi = 2;
inline constexpr unsigned kForBindings = 4;

// What an option's value is, which says how it is read and what range it has.
enum class OptionValue {
  // No value.
  flag,
  // A file name, not empty.
  file,
  // Class names, comma-separated, each as a class list's entry (name or name:id).
  names,
  // A share above 0 and at most 1, as a number or a percentage.
  share,
  // A share from 0 to 1, as a number or a percentage.
  share_or_zero,
  // A whole number of at least 1, or all.
  slice,
  // text, tsv, jsonl, svg or html.
  format,
  // A measure that --top ranks by: lift, confidence, count, class_given_item, leverage or
  // conviction.
  rank,
  // A number of at least 0.
  number,
  // A whole number of at least 0.
  count,
  // A whole number of at least 1.
  positive,
  // One byte other than a line end or a quote; tab also as tab or \t.
  delimiter,
  // A column's header name or number (from 1).
  column,
  // Columns, separated by commas.
  columns,
  // Seconds from 0 to a day.
  seconds,
  // Any text, the empty one too.
  text,
};

// Where an option stands in --help.
enum class OptionGroup { general, order, mpi };

struct tagOptionSpec {
  std::string_view name;
  // The one-letter name (-q for --quiet), or 0.
  char short_name = 0;
  OptionValue value = OptionValue::flag;
  // The value's placeholder in --help ("R" in --support R).
  std::string_view metavar;
  // The help after the name and placeholder, lines separated by '\n'.
  std::string_view help;
  // A second form of the option in --help (--slice all), with its own help.
  std::string_view other_metavar;
  std::string_view other_help;
  // The bindings' keyword argument, empty when they take none. A flag whose keyword is true
  // says the opposite of the option (--no-header is header=False).
  std::string_view keyword;
  bool keyword_inverts = false;
  // The default as --help and the bindings show it, empty for none.
  std::string_view default_text;
  // Who takes the option (kForLodeminer | ...).
  unsigned users = 0;
  OptionGroup group = OptionGroup::general;
};

// Returns every option, in the order of --help.
std::span<const tagOptionSpec> option_table();

// Returns the output format that --format names text ("tsv", "html", ...), or none.
std::optional<OutputFormat> output_format_named(std::string_view text);

// Returns the option written name (a long name, or "-" and its short name), or none.
const tagOptionSpec* find_option(std::string_view name);

// Returns the option whose keyword argument is keyword, or none.
const tagOptionSpec* find_keyword(std::string_view keyword);

// What the options of a miner program ask for.
struct tagMinerOptions {
  bool help = false;
  bool version = false;
  // The dataset named on the command line ("-" for standard input); none runs the dialogue.
  std::optional<std::string> dataset;
  std::string classes_file = "classes.csv";
  // --classes was given.
  bool classes_given = false;
  // --class-names: the classes named inline, every one of which gets a rule.
  std::optional<ItemList> class_names;
  OutputFormat format = OutputFormat::text;
  // --title: the heatmap's title; none: the dataset's file name.
  std::optional<std::string> title;
  // The run's settings: the mining, the delimiter, the threads, the filters, quiet.
  tagRunSettings settings;
  // Order-line input: --item-column and the options that go with it.
  tagOrderColumns order;
  // --no-class-record: tsv and jsonl leave each rule's record of its own class out.
  bool class_record = true;
  // lodeminer-mpi's --timeout: seconds a rank waits for another that has gone silent.
  double timeout = 60;
};

// Takes text as the value of option (empty for a flag) into options. Fails with "invalid value
// '<text>' for <name>: <what is needed>" (the text escaped for a terminal).
[[nodiscard]] tagStatus take_option_text(const tagOptionSpec& option, std::string_view text,
                                         tagMinerOptions& options);

// Checks options once all are taken: the order-line options need --item-column, no column is
// named twice, and --no-header leaves only column numbers. The message names the options as
// the command line does ("--item-column"), or with keywords as the Python module's keyword
// arguments ("item=", "header=False").
[[nodiscard]] tagStatus check_miner_options(const tagMinerOptions& options, bool keywords = false);

// How a binding names an option in a message: as its argument, and for a flag as the value that
// gives it ("header = FALSE").
using OptionCalled = std::function<std::string(const tagOptionSpec& option)>;

// check_miner_options with the options named as called names them (as the command line names them
// when called is empty).
[[nodiscard]] tagStatus check_binding_options(const tagMinerOptions& options,
                                              const OptionCalled& called);

// Returns the name of kind, as the bindings' tables of their arguments show it: "flag", "share",
// "count", ... as the enumerator is spelt.
std::string_view option_value_name(OptionValue value);

// Returns what a value of kind must be, in words that follow "must be" ("at least 0"), for the
// bindings' messages.
std::string_view option_value_range(OptionValue value);

// Returns what a program that users take (kForLodeminer, kForMpi) says after the failure to find
// its default class list, naming the options of those users that give the classes otherwise:
// "(the default class list): give one with --classes FILE, or name the classes with
// --class-names LIST".
std::string default_class_list_hint(unsigned users);

// Returns the lines of --help that list the options of group that users take: each option's
// names and placeholder, its help from the 23rd column.
std::string option_help(OptionGroup group, unsigned users);

}  // namespace ARL

#endif  // LODE_MINER_RUN_OPTION_TABLE_H_
