/*
 * Holds both ends of a lodeminer run: reading arguments into options and a run request, and
 * writing the finished outcome. Parsing rests on the option table, which also supplies the option
 * lines of the help text, so the two agree on what exists. The request is built from checked
 * options, and the outcome is written with those same options plus the dataset name, which may
 * have come from the dialogue.
 */
#include "miner/cli/options.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "common/arguments.h"
#include "common/display_name.h"
#include "common/program.h"
#include "miner/cli/dialogue.h"
#include "miner/output/rule_output.h"

namespace ARL {

namespace {

constexpr std::string_view kUsageHead =
    "Usage: lodeminer [options] [DATASET]\n"
    "\n"
    "Mines DATASET against a class list and prints one rule per class after the first:\n"
    "class => [ items ]. DATASET '-' is standard input. Without DATASET, lodeminer asks for\n"
    "the dataset's name on standard input, prints the counts and the rules, and waits for\n"
    "Enter; the options apply there too.\n"
    "\n"
    "Options:\n";

// Ends in the heading for order lines, because miner_usage puts the help of the order options
// directly after it.
constexpr std::string_view kUsageFiles =
    "\n"
    "The filters and --top apply to every format, on the measures over the whole dataset;\n"
    "below means strictly less. Every rule keeps its own class, which none of them counts.\n"
    "The items of a rule stay in rule order.\n"
    "\n"
    "Files:\n"
    "  classes.csv  first line only: comma-separated entries name:number\n"
    "  dataset      one transaction per line, items separated by commas; a regular file,\n"
    "               a pipe or FIFO (such as /dev/fd/3), or a device; gzip, zstd, xz and\n"
    "               bzip2 data is told by its first bytes, whatever the name\n"
    "\n"
    "Order lines (one row per item bought, RFC 4180 CSV with a header line):\n";

constexpr std::string_view kUsageTail =
    "  Fields are separated by --delimiter (default ,); quoted fields may hold it, doubled\n"
    "  quotes and line ends. The rules are those of the basket file of the transactions.\n"
    "\n"
    "Examples:\n"
    "  lodeminer baskets.csv\n"
    "  zcat log.gz | lodeminer --format tsv - > rules.tsv\n"
    "  lodeminer --min-lift 1.5 --top 5 baskets.csv\n"
    "  lodeminer --item-column itemDescription --transaction-column Member_number,Date\n"
    "            orders.csv\n"
    "  printf 'data.csv\\n\\n' | lodeminer\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read, no file name\n"
    "was given, the rules cannot be written, or memory ran out (one line on standard error\n"
    "says which); 2 for a bad option or argument.\n";

}  // namespace

tagStatus parse_miner_options(std::span<const std::string_view> args, unsigned users,
                              ARL::tagMinerOptions& options) {
  const tagArgumentRules rules{
      .option =
          [users](std::string_view name) {
            // An option that exists but belongs to other users gets the same empty kind as an
            // unknown name. With users set to kForLodeminer, an entry whose users lack that bit is
            // therefore refused.
            const ARL::tagOptionSpec* option = ARL::find_option(name);
            if (option == nullptr || (option->users & users) == 0) return tagArgumentKind{};
            const bool ends = option->name == "--help" || option->name == "--version";
            // The table's own name is handed back rather than the typed one, so a short form such
            // as -h is treated as --help from here on.
            return tagArgumentKind{.takes = option->value != ARL::OptionValue::flag
                                                ? ArgumentTakes::value
                                            : ends ? ArgumentTakes::ending
                                                   : ArgumentTakes::nothing,
                                   .name = option->name};
          },
      .take =
          [&options](std::string_view name, std::string_view value) {
            // The pointer is dereferenced unchecked: a name must have passed the option rule
            // above, which rejects those that find_option does not know.
            return ARL::take_option_text(*ARL::find_option(name), value, options);
          },
      .operand =
          [&options](std::string_view operand) {
            // A second operand is an error rather than a replacement: "a.csv b.csv" fails at
            // b.csv.
            if (options.dataset) {
              return status_error(StatusKind::usage, "unexpected argument " + quoted_name(operand) +
                                                         ": one dataset at a time");
            }
            options.dataset = std::string(operand);
            return status_ok();
          },
      .dash_operand = {}};
  if (tagStatus scanned = scan_arguments(args, rules); !scanned.ok) return scanned;
  // Help and version skip the check of the options as a whole, so they are answered even when the
  // options before them would not make a valid run.
  if (options.help || options.version) return status_ok();
  return ARL::check_miner_options(options);
}

std::string miner_usage() {
  return std::string(kUsageHead) + ARL::option_help(ARL::OptionGroup::general, ARL::kForLodeminer) +
         std::string(kUsageFiles) + ARL::option_help(ARL::OptionGroup::order, ARL::kForLodeminer) +
         std::string(kUsageTail);
}

ARL::tagRunRequest miner_request(const ARL::tagMinerOptions& options, const std::string& dataset) {
  ARL::tagRunRequest request;
  request.source.path = dataset;
  request.source.order = options.order;
  request.classes.path = options.classes_file;
  // The hint is set only when the class file is the default one; a file the user named gets none.
  if (!options.classes_given) {
    request.classes.missing_hint = ARL::default_class_list_hint(ARL::kForLodeminer);
  }
  // Replaces the whole classes source, path and hint included, so it has to follow the lines that
  // set them.
  if (options.class_names) {
    request.classes = ARL::run_class_names(*options.class_names, "--class-names");
  }
  // Copies the settings as a whole. The assignments below must stay after it, or the copy would
  // overwrite them.
  request.settings = options.settings;
  request.settings.measured = format_needs_measures(options.format);
  request.settings.progress = true;
  return request;
}

tagStatus miner_write_outcome(std::string_view program, const ARL::tagMinerOptions& options,
                              const std::string& dataset, const ARL::tagRunOutcome& outcome) {
  // Tests the option and not the dataset parameter, which holds a name in either case once the
  // dialogue has asked for it.
  const bool dialogue = !options.dataset;
  std::ostream& talk = dialogue_stream(options.format);
  if (dialogue) dialogue_print_counts(talk, outcome.classes.size(), outcome.transactions);
  // The first class_list_warnings entries were reported during the run through
  // on_class_list_warning. With 2 of those among 5 warnings, the loop prints entries 2 to 4.
  for (std::size_t i = outcome.class_list_warnings; i < outcome.warnings.size(); ++i) {
    program_warn(program, outcome.warnings[i]);
  }
  // Clears what earlier calls left behind, so that an error number found after the flush belongs
  // to writing the rules.
  errno = 0;
  // A failed write leaves the stream failed; the flush below reports it.
  const tagOutputTerms terms{.dataset = dataset,
                             .mining = options.settings.mining,
                             .filters = options.settings.filters,
                             .on_terminal = ::isatty(STDOUT_FILENO) == 1,
                             .class_record = options.class_record,
                             .title = options.title,
                             .classes = outcome.classes,
                             .program = std::string(program) + " " LODE_VERSION};
  // The result is dropped on purpose, since std::cout keeps its failed state until the flush is
  // tested.
  static_cast<void>(
      write_rules_as(std::cout, options.format, terms, outcome.rules, outcome.measured));
  if (dialogue) dialogue_close(talk);
  // Rules that never reached their file are a failed run, not a finished one. A stream that
  // failed earlier makes no further system call, so errno still holds that failure's reason.
  if (!std::cout.flush()) return program_output_failure();
  return status_ok();
}

}  // namespace ARL
