/*
 * Describes the miner's options once, as rows of a constant table, and turns the text given for an
 * option into fields of tagMinerOptions. A caller looks a row up by option name or keyword, then
 * passes the row and its text to take_option_text, which picks a parser by the row's value kind
 * and stores the result or returns a usage error. Rules that span several options are checked
 * separately by check_binding_options, which needs the options already taken. Help text, value
 * names and ranges, and the class list hint are kept here too, so that they can follow the same
 * rows. The table does not change, so the pointers and the span handed out stay valid while the
 * program runs.
 */
#include "miner/run/option_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/display_name.h"
#include "common/list_file.h"
#include "miner/fold/decimal_bound.h"

namespace ARL {

// Each entry of the table names only the fields it sets; the others keep their defaults, which
// is what the warning about fields left out of an initializer would flag here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Each of these is a set of bits, one per front end. A row is offered when its users and the
// asker's bits overlap, as option_help and default_class_list_hint test with &.
constexpr unsigned kMiners = kForLodeminer | kForMpi;
constexpr unsigned kEveryone = kMiners | kForBindings;

// The longest --timeout: a day.
constexpr double kLongestTimeout = 86400;

// Row order matters: option_help lists the rows of a group in this order, and the two find
// functions return the first match. The rows that set no .value are the flags, which take_flag
// tells apart by name. Several kinds in take_option_text also choose the target field by name,
// with the last name left to an else branch, so a new row of such a kind needs a branch of its own
// there.
const std::array kOptions = {
    tagOptionSpec{
        .name = "--classes",
        .value = OptionValue::file,
        .metavar = "FILE",
        .help = "the class list (default classes.csv in the working directory)",
        .default_text = "classes.csv",
        .users = kMiners,
    },
    tagOptionSpec{
        .name = "--class-names",
        .value = OptionValue::names,
        .metavar = "LIST",
        .help = "the classes named here instead of a class list: comma-separated\n"
                "names (entries name:id too), every one of which gets a rule",
        .keyword = "class_names",
        .users = kForLodeminer | kForBindings,
    },
    tagOptionSpec{
        .name = "--support",
        .value = OptionValue::share,
        .metavar = "R",
        .help = "an item stays on a path when it occurs with the path's classes in\n"
                "more than this share of a slice's transactions: 0 < R <= 1, such\n"
                "as 0.06 (the default), 6e-2 or 6%; precisely, it stays when that\n"
                "count is greater than R times the slice's transactions, a product\n"
                "rounded as a double (29% of 100 is 28.999999999999996, so an item\n"
                "in exactly 29 of 100 stays)",
        .keyword = "support",
        .default_text = "0.06",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--slice",
        .value = OptionValue::slice,
        .metavar = "N",
        .help = "transactions per slice (default 1000, N >= 1); the rules depend on\n"
                "the slice size and on the order of the lines",
        .other_metavar = "all",
        .other_help = "the whole dataset as one slice, its lines taken as sets and sorted\n"
                      "first: rules that do not depend on any order, of the lines or of\n"
                      "the items within them, at the cost of memory that grows with the\n"
                      "dataset",
        .keyword = "slice",
        .default_text = "1000",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--format",
        .value = OptionValue::format,
        .metavar = "F",
        .help = "text (the rule lines, the default); tsv or jsonl (one record per\n"
                "item of each rule: class, item, count, support, confidence, lift,\n"
                "slices, slice_count, class_count, item_count, class_given_item,\n"
                "leverage, conviction); svg (a heatmap of the rules' items by lift);\n"
                "html (a report for a browser, one file: the heatmap and a table of\n"
                "every record to sort and filter, with a chart of each class's items)",
        .default_text = "text",
        .users = kMiners,
    },
    tagOptionSpec{
        .name = "--title",
        .value = OptionValue::text,
        .metavar = "TEXT",
        .help = "the title of the heatmap, before its counts, and of the report\n"
                "(default the dataset's file name without its folders; empty for\n"
                "the counts alone)",
        .keyword = "title",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--min-lift",
        .value = OptionValue::number,
        .metavar = "X",
        .help = "drop from each rule the items whose lift is below X (X >= 0, such\n"
                "as 1.5 or 15e-1)",
        .keyword = "min_lift",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--min-confidence",
        .value = OptionValue::share_or_zero,
        .metavar = "X",
        .help = "drop the items whose confidence is below X (0 <= X <= 1, or a\n"
                "percentage such as 50%)",
        .keyword = "min_confidence",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--min-count",
        .value = OptionValue::count,
        .metavar = "N",
        .help = "drop the items that fewer than N transactions hold with the class",
        .keyword = "min_count",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--min-slices",
        .value = OptionValue::count,
        .metavar = "N",
        .help = "drop the items that were in the class's share in fewer than N slices",
        .keyword = "min_slices",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--top",
        .value = OptionValue::positive,
        .metavar = "N",
        .help = "keep each rule's N items of highest lift besides its class (N >= 1;\n"
                "ties go to the item earlier in the rule), after the filters",
        .keyword = "top",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--rank-by",
        .value = OptionValue::rank,
        .metavar = "M",
        .help = "what --top ranks the items by: lift (the default), confidence, count,\n"
                "class_given_item, leverage or conviction",
        .keyword = "rank_by",
        .default_text = "lift",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--no-class-record",
        .help = "tsv and jsonl leave out each rule's record of its own class (whose\n"
                "confidence is 1), the record that says nothing of the items",
        .keyword = "class_record",
        .keyword_inverts = true,
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--delimiter",
        .value = OptionValue::delimiter,
        .metavar = "C",
        .help = "the byte between items (default ,): one character such as ';' or\n"
                "'|', a blank, or tab (also written '\\t')",
        .keyword = "delimiter",
        .default_text = ",",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--threads",
        .value = OptionValue::positive,
        .metavar = "N",
        .help = "mine with at most N threads (N >= 1; default OMP_NUM_THREADS when\n"
                "set, else every core the process may use); the rules do not change",
        .keyword = "threads",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--quiet",
        .short_name = 'q',
        .help = "no warnings and no progress line on standard error",
        .keyword = "quiet",
        .users = kEveryone,
    },
    tagOptionSpec{
        .name = "--help",
        .short_name = 'h',
        .help = "this text",
        .users = kMiners,
    },
    tagOptionSpec{
        .name = "--version",
        .short_name = 'V',
        .help = "the program's version",
        .users = kMiners,
    },
    tagOptionSpec{
        .name = "--item-column",
        .value = OptionValue::column,
        .metavar = "COL",
        .help = "read DATASET as order lines; COL, a header name or a column number\n"
                "(from 1), holds the item",
        .keyword = "item",
        .users = kEveryone,
        .group = OptionGroup::order,
    },
    tagOptionSpec{
        .name = "--transaction-column",
        .value = OptionValue::columns,
        .metavar = "COL[,COL...]",
        .help = "the columns whose values together name a transaction (default:\n"
                "each row is a transaction)",
        .keyword = "transaction",
        .users = kEveryone,
        .group = OptionGroup::order,
    },
    tagOptionSpec{
        .name = "--class-column",
        .value = OptionValue::column,
        .metavar = "COL",
        .help = "add to each transaction the distinct values of COL in its rows",
        .keyword = "class_column",
        .users = kEveryone,
        .group = OptionGroup::order,
    },
    tagOptionSpec{
        .name = "--no-header",
        .help = "the first row is data; columns are named by number",
        .keyword = "header",
        .keyword_inverts = true,
        .users = kEveryone,
        .group = OptionGroup::order,
    },
    tagOptionSpec{
        .name = "--sorted",
        .help = "the rows of each transaction are adjacent: they stream through as\n"
                "basket lines do, keeping only the keys (a few bytes each when the\n"
                "file is sorted by its key); without it all rows are held in\n"
                "memory, which grows with the data",
        .keyword = "sorted",
        .users = kEveryone,
        .group = OptionGroup::order,
    },
    tagOptionSpec{
        .name = "--timeout",
        .value = OptionValue::seconds,
        .metavar = "S",
        .help = "seconds a rank waits for another that has gone silent (a lost host,\n"
                "a cut link, a stopped rank) before it ends the job with exit status 1\n"
                "(default 60; 0 waits as long as it takes)",
        .default_text = "60",
        .users = kForMpi,
        .group = OptionGroup::mpi,
    },
};

// Gives value errors one form, such as: invalid value, the quoted text, "for --top: a whole number
// of at least 1 is needed". The kind is usage, the same that the cross-option checks return.
tagStatus bad_value(const tagOptionSpec& option, std::string_view value, std::string_view need) {
  return status_error(StatusKind::usage, "invalid value " + quoted_name(value) + " for " +
                                             std::string(option.name) + ": " + std::string(need));
}

// How a number read.
enum class NumberRead { ok, not_a_number, too_large, too_small };

// A decimal number of digits only; no sign, blank or other character. Digits beyond the type's
// range are too_large.
NumberRead parse_count(std::string_view text, std::size_t& out) {
  if (text.empty()) return NumberRead::not_a_number;
  // Checking each character first decides which error wins: a run of digits too long for the type
  // but ending in a letter is not_a_number, since from_chars is never reached.
  for (const char c : text) {
    if (c < '0' || c > '9') return NumberRead::not_a_number;
  }
  // On overflow from_chars leaves out as it was. With a 64-bit std::size_t, 18446744073709551615
  // is the last count that reads, and one more is too_large.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error == std::errc::result_out_of_range) return NumberRead::too_large;
  return error == std::errc() && end == text.data() + text.size() ? NumberRead::ok
                                                                  : NumberRead::not_a_number;
}

// Returns the length of the run of decimal digits at the front of text.
std::size_t digits_at_front(std::string_view text) {
  // No other character found means that the whole text is digits, or is empty, and its size is the
  // answer: "12.5" gives 2, "125" gives 3, ".5" gives 0.
  const std::size_t end = text.find_first_not_of("0123456789");
  return end == std::string_view::npos ? text.size() : end;
}

// Digits with at most one point, at least one digit, then an optional exponent (e or E, an
// optional sign, digits): from_chars would also take "inf", "nan", a sign in front and hex.
// A number beyond a double's range is too_large, one too close to 0 for it too_small.
NumberRead parse_number(std::string_view text, double& out) {
  // Only this copy of the view is shortened while the spelling is checked; text stays whole for
  // from_chars below. For "1.5e-3" the mantissa counts 1 digit and then 2, the exponent has 1, and
  // rest ends empty.
  std::string_view rest = text;
  std::size_t mantissa_digits = digits_at_front(rest);
  rest.remove_prefix(mantissa_digits);
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    const std::size_t fraction = digits_at_front(rest);
    mantissa_digits += fraction;
    rest.remove_prefix(fraction);
  }
  // Digits on either side of the point are enough, so "5." and ".5" go on, while ".", "e5" and
  // empty text stop here.
  if (mantissa_digits == 0) return NumberRead::not_a_number;
  bool negative_exponent = false;
  if (rest.starts_with('e') || rest.starts_with('E')) {
    rest.remove_prefix(1);
    if (rest.starts_with('+') || rest.starts_with('-')) {
      // The sign is remembered because from_chars reports a number too large and one too small
      // with the same error code.
      negative_exponent = rest.front() == '-';
      rest.remove_prefix(1);
    }
    const std::size_t exponent = digits_at_front(rest);
    if (exponent == 0) return NumberRead::not_a_number;
    rest.remove_prefix(exponent);
  }
  // Anything left over spoils the number: a blank, a second point, or a % that parse_decimal did
  // not take off.
  if (!rest.empty()) return NumberRead::not_a_number;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // 1e400 therefore reads as too_large and 1e-400 as too_small, and bad_number has a message for
    // each.
    return negative_exponent ? NumberRead::too_small : NumberRead::too_large;
  }
  if (error != std::errc() || end != text.data() + text.size()) return NumberRead::not_a_number;
  // Written only after every check has passed, so a failed read leaves the caller's variable
  // alone.
  out = value;
  return NumberRead::ok;
}

// The decimal that text spells, with percent_ok a percentage (a trailing %) divided by 100 as
// decimals are, so that 0.7% is 7/1000 exactly; the number checked as parse_number checks it.
NumberRead parse_decimal(std::string_view text, bool percent_ok, tagDecimal& out) {
  // The number of decimal places read_decimal is to move the value down by: 2 for a percentage, so
  // "6%" is read as "6" with shift 2 and means 0.06.
  int shift = 0;
  if (percent_ok && text.ends_with('%')) {
    // A single sign is removed, so "6%%" still fails in parse_number. The view is this function's
    // own copy, and the caller can still quote the text with its % in an error.
    text.remove_suffix(1);
    shift = 2;
  }
  // This double serves only to check the spelling and the range and is then dropped. The result is
  // read from the text itself, because a double would already have rounded a value such as 0.7.
  double value = 0;
  if (const NumberRead read = parse_number(text, value); read != NumberRead::ok) return read;
  return read_decimal(text, shift, out) ? NumberRead::ok : NumberRead::not_a_number;
}

// A share, as a number or a percentage, from 0 (taken only with zero_ok) to 1. A number that
// reads is not_a_number when it lies outside that range, so that the caller says which is needed.
NumberRead parse_share(std::string_view text, bool zero_ok, tagDecimal& out) {
  // Read into a local first, so that a share outside the range does not overwrite out.
  tagDecimal value;
  if (const NumberRead read = parse_decimal(text, true, value); read != NumberRead::ok) return read;
  // Both ends follow from this test: "100%" is exactly 1 and passes, "101%" does not, and 0 passes
  // only with zero_ok. Values below 0 do not get this far, as parse_number refuses a sign in
  // front.
  if (!((decimal_positive(value) || zero_ok) && decimal_at_most_one(value))) {
    return NumberRead::not_a_number;
  }
  out = std::move(value);
  return NumberRead::ok;
}

// Returns the error for value of option that read as read, which is not ok: need says what is
// needed when it is no number of the kind, otherwise the message says it is too large or small.
tagStatus bad_number(const tagOptionSpec& option, std::string_view value, NumberRead read,
                     std::string_view need) {
  // The value ok does arrive here, from the slice and positive kinds: "0" reads well as a count
  // but fails their n < 1 test. It is handled like not_a_number, so the message states what is
  // needed.
  switch (read) {
    case NumberRead::too_large:
      return bad_value(option, value, "the number is too large");
    case NumberRead::too_small:
      return bad_value(option, value, "the number is too close to 0 to be told from it");
    case NumberRead::ok:
    case NumberRead::not_a_number:
      break;
  }
  return bad_value(option, value, need);
}

// Seconds from 0 (no deadline) to a day, read as from_chars reads a double.
tagStatus take_seconds(const tagOptionSpec& option, std::string_view text, double& seconds) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must use up the whole text, so "60s" fails. The isfinite test is needed for "nan",
  // which from_chars accepts and for which both range comparisons are false. Both ends, 0 and
  // 86400, are allowed.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value < 0 || value > kLongestTimeout) {
    return bad_value(option, text,
                     "seconds from 0 (no deadline) to 86400 are needed, such as 60 or 2.5");
  }
  seconds = value;
  return status_ok();
}

// Whether two column names on the command line name one column whatever the header: the same
// text, or the same number.
bool same_column(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto number_a = column_number(a);
  // The first test keeps two header names apart: neither is a number, so without it their two
  // empty results would compare equal and different names would count as one column.
  return number_a && number_a == column_number(b);
}

// The columns of value: one, or for --transaction-column several separated by commas. Fails on
// an empty name.
tagStatus take_columns(const tagOptionSpec& option, std::string_view value,
                       std::vector<std::string>& names) {
  // On failure names may hold part of the list, so callers pass a variable of their own and copy
  // from it only after ok. After ok it holds at least one name, and none is empty.
  names.clear();
  // For the column kind a comma is part of the name and nothing is split.
  if (option.value == OptionValue::columns) {
    for (std::size_t start = 0;;) {
      const std::size_t comma = value.find(',', start);
      // For "id,date" the first turn takes 2 characters from 0 and moves start to 3. The second
      // finds no comma, and the huge length that npos gives is cut by substr to the rest of the
      // text.
      names.emplace_back(value.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    names.emplace_back(value);
  }
  for (const std::string& name : names) {
    // The split keeps empty pieces, so "id," and "id,,date" are refused here instead of losing a
    // column unnoticed.
    if (name.empty()) return bad_value(option, value, "a column name or number (from 1) is needed");
  }
  return status_ok();
}

// A flag carries no text, so its name alone decides which field is set. The two --no- flags store
// false, in line with the keyword_inverts of their rows. The closing else stands for --sorted, so
// a new flag needs its own branch before it.
tagStatus take_flag(const tagOptionSpec& option, tagMinerOptions& options) {
  const std::string_view name = option.name;
  if (name == "--help") {
    options.help = true;
  } else if (name == "--version") {
    options.version = true;
  } else if (name == "--quiet") {
    options.settings.quiet = true;
  } else if (name == "--no-class-record") {
    options.class_record = false;
  } else if (name == "--no-header") {
    options.order.header = false;
  } else {
    options.order.sorted = true;
  }
  return status_ok();
}

// The measure named text, or none.
std::optional<RankBy> rank_named(std::string_view text) {
  // The spellings come from rank_name, so text is compared with the names used elsewhere for the
  // same measures. A new measure is accepted only once it is added to this list.
  for (const RankBy rank : {RankBy::lift, RankBy::confidence, RankBy::count,
                            RankBy::class_given_item, RankBy::leverage, RankBy::conviction}) {
    if (text == rank_name(rank)) return rank;
  }
  return std::nullopt;
}

// Appends to out one option's entry of --help: label, then help from the 23rd column, on the
// label's line when the label leaves two blanks before it.
void append_help_entry(std::string& out, std::string_view label, std::string_view help) {
  // The number of characters in front of the help text, the label's own leading blanks included.
  constexpr std::size_t kHelpColumn = 22;
  out += label;
  // "  --slice N" is 11 characters long and gets 11 blanks. The longest label that shares its line
  // has 20; "  --transaction-column COL[,COL...]" is longer, so its help starts on the next line.
  if (label.size() + 2 <= kHelpColumn) {
    out.append(kHelpColumn - label.size(), ' ');
  } else {
    out += '\n';
    out.append(kHelpColumn, ' ');
  }
  // Each line of help but the first is indented here, which is why the table's texts break lines
  // with a bare \n. The last piece gets its line end too, so entries can be appended one after
  // another.
  for (std::size_t start = 0;;) {
    const std::size_t end = help.find('\n', start);
    out += help.substr(start, end - start);
    out += '\n';
    if (end == std::string_view::npos) break;
    out.append(kHelpColumn, ' ');
    start = end + 1;
  }
}

}  // namespace

std::span<const tagOptionSpec> option_table() { return kOptions; }

// The match is exact, upper and lower case told apart. The names are repeated in the --format
// help, in the error of take_option_text and in option_value_range, so a new format has to be
// added in those places as well.
std::optional<OutputFormat> output_format_named(std::string_view text) {
  if (text == "text") return OutputFormat::text;
  if (text == "tsv") return OutputFormat::tsv;
  if (text == "jsonl") return OutputFormat::jsonl;
  if (text == "svg") return OutputFormat::svg;
  if (text == "html") return OutputFormat::html;
  return std::nullopt;
}

// Takes a name with its dashes, long as "--quiet" or short as "-q", and returns null when no row
// has it. Neither "--top=5" nor joined short flags such as "-qh" match, as the whole text is
// compared.
const tagOptionSpec* find_option(std::string_view name) {
  for (const tagOptionSpec& option : kOptions) {
    if (name == option.name) return &option;
    // Rows without a short name hold 0 there; the first test keeps a dash followed by a zero byte
    // from matching them.
    if (option.short_name != 0 && name.size() == 2 && name[0] == '-' &&
        name[1] == option.short_name) {
      return &option;
    }
  }
  return nullptr;
}

// Looks up the name an option has as a keyword argument, without dashes. Rows with no keyword,
// such as --classes and --format, cannot be reached this way; without the empty test, an empty
// keyword would find the first of them.
const tagOptionSpec* find_keyword(std::string_view keyword) {
  for (const tagOptionSpec& option : kOptions) {
    if (!option.keyword.empty() && option.keyword == keyword) return &option;
  }
  return nullptr;
}

// Checks the text for one option and stores it. Taking an option again replaces its earlier value,
// and conflicts between options are not looked at here, so the order in which they are taken does
// not matter to the later check.
tagStatus take_option_text(const tagOptionSpec& option, std::string_view value,
                           tagMinerOptions& options) {
  tagRunSettings& settings = options.settings;
  switch (option.value) {
    case OptionValue::flag:
      return take_flag(option, options);
    case OptionValue::file:
      if (value.empty()) return bad_value(option, value, "a file name is needed");
      options.classes_file = std::string(value);
      // Records that a file was named at all, so that check_binding_options can refuse it beside
      // --class-names even when the name equals the default.
      options.classes_given = true;
      return status_ok();
    case OptionValue::names: {
      ItemList names;
      // Only the name of each entry is kept; an id written after it is dropped.
      for (tagListFileToken& token : parse_list_line(value)) names.push_back(std::move(token.name));
      if (names.empty()) {
        return bad_value(option, value, "comma-separated class names are needed, such as UK,FR");
      }
      options.class_names = std::move(names);
      return status_ok();
    }
    case OptionValue::share:
    case OptionValue::share_or_zero: {
      // One test settles two things: whether 0 is allowed, and further down which field takes the
      // share. A third option of either kind would need to be told apart by name.
      const bool zero_ok = option.value == OptionValue::share_or_zero;
      tagDecimal share;
      if (const NumberRead read = parse_share(value, zero_ok, share); read != NumberRead::ok) {
        return bad_number(option, value, read,
                          zero_ok ? "a share from 0 to 1 is needed, such as 0.5 or 50%"
                                  : "a share above 0 and at most 1 is needed, such as 0.06 or 6%");
      }
      if (zero_ok) {
        settings.filters.min_confidence = std::move(share);
      } else {
        // The support becomes a double here, while min_confidence stays an exact decimal. This is
        // the rounding that the --support help describes with its 29% of 100.
        settings.mining.support_ratio = decimal_value(share);
      }
      return status_ok();
    }
    case OptionValue::slice: {
      // Tested before parse_count, which would refuse the letters.
      if (value == "all") {
        settings.mining.slice_size = kWholeDataset;
        return status_ok();
      }
      std::size_t n = 0;
      const NumberRead read = parse_count(value, n);
      // A failed read leaves n at 0, but read is tested first and is what bad_number uses to
      // choose between "too large" and the range.
      if (read != NumberRead::ok || n < 1) {
        return bad_number(option, value, read, "a whole number of at least 1, or all, is needed");
      }
      settings.mining.slice_size = n;
      return status_ok();
    }
    case OptionValue::format:
      if (const std::optional<OutputFormat> format = output_format_named(value)) {
        options.format = *format;
        return status_ok();
      }
      return bad_value(option, value, "text, tsv, jsonl, svg or html is needed");
    case OptionValue::rank:
      if (const std::optional<RankBy> rank = rank_named(value)) {
        settings.filters.rank_by = *rank;
        return status_ok();
      }
      return bad_value(option, value,
                       "lift, confidence, count, class_given_item, leverage or conviction is "
                       "needed");
    // No range test is needed: parse_number takes no sign in front, so whatever reads is at least
    // 0. A % is refused, as a lift is not a share.
    case OptionValue::number:
      if (const NumberRead read = parse_decimal(value, false, settings.filters.min_lift);
          read != NumberRead::ok) {
        return bad_number(option, value, read, "a number of at least 0 is needed, such as 1.5");
      }
      return status_ok();
    // Unlike the positive kind, 0 is accepted. The option's name picks the field: --min-count has
    // its own, and any other row of this kind would set min_slices.
    case OptionValue::count: {
      std::size_t n = 0;
      if (const NumberRead read = parse_count(value, n); read != NumberRead::ok) {
        return bad_number(option, value, read, "a whole number is needed");
      }
      (option.name == "--min-count" ? settings.filters.min_count : settings.filters.min_slices) = n;
      return status_ok();
    }
    // --top sets its filter, and any other row of this kind sets the thread count. The value 0 is
    // refused for both.
    case OptionValue::positive: {
      std::size_t n = 0;
      const NumberRead read = parse_count(value, n);
      if (read != NumberRead::ok || n < 1) {
        return bad_number(option, value, read, "a whole number of at least 1 is needed");
      }
      (option.name == "--top" ? settings.filters.top : settings.threads) = n;
      return status_ok();
    }
    case OptionValue::delimiter:
      // Both spellings, the word and a backslash followed by t, become the single tab byte before
      // the length is tested.
      if (value == "tab" || value == "\\t") value = "\t";
      // The size counts bytes, so a character that takes several bytes in UTF-8 is refused along
      // with longer text.
      if (value.size() != 1 || value[0] == '\n' || value[0] == '\r' || value[0] == '"') {
        return bad_value(option, value,
                         "one character other than a line end or '\"' is needed, such as ';', "
                         "tab or ' '");
      }
      // The delimiter is held twice, once in the settings and once with the order columns. Both
      // are set together so that the two never differ after this option.
      settings.delimiter = value[0];
      options.order.delimiter = value[0];
      return status_ok();
    case OptionValue::column:
    case OptionValue::columns: {
      std::vector<std::string> names;
      // Once this returns ok there is at least one name, which the calls to front() below rely on.
      if (tagStatus taken = take_columns(option, value, names); !taken.ok) return taken;
      if (option.name == "--item-column") {
        options.order.item = names.front();
      } else if (option.name == "--class-column") {
        options.order.class_column = names.front();
      } else {
        options.order.transaction = std::move(names);
      }
      return status_ok();
    }
    case OptionValue::seconds:
      // The field is passed directly because take_seconds writes it only when the text is valid.
      return take_seconds(option, value, options.timeout);
    case OptionValue::text:
      // Empty text is accepted, since the --title help gives it a meaning: the counts alone.
      options.title = std::string(value);
      return status_ok();
  }
  // Every case above returns, so this is reached only with a kind that no case lists; such an
  // option would be accepted with nothing stored.
  return status_ok();
}

// Chooses how messages name options: as typed on the command line, or with keywords as Python
// arguments. An inverted row is shown with the value that asks for it, so --no-header appears as
// "header=False", while --item-column appears as "item=".
tagStatus check_miner_options(const tagMinerOptions& options, bool keywords) {
  if (!keywords) return check_binding_options(options, nullptr);
  return check_binding_options(options, [](const tagOptionSpec& option) {
    return std::string(option.keyword) + (option.keyword_inverts ? "=False" : "=");
  });
}

// Checks the rules that hold between options, so it has to run after the last of them is taken.
// Without a naming function the messages use the command-line names. It returns the first problem
// found and changes nothing.
tagStatus check_binding_options(const tagMinerOptions& options, const OptionCalled& named) {
  // How the message names the option called name.
  const auto called = [&named](std::string_view name) {
    const tagOptionSpec* option = find_option(name);
    // The plain name is also the fallback for a name the table does not have, so named is always
    // given a real row.
    if (!named || option == nullptr) return std::string(name);
    return named(*option);
  };
  if (options.classes_given && options.class_names) {
    return status_error(StatusKind::usage, called("--classes") + " and " + called("--class-names") +
                                               " both name the classes: give one of them");
  }
  const tagOrderColumns& columns = options.order;
  // Without an item column the dataset is not read as order lines, so any other order option is
  // out of place. The first one found in this sequence is reported: with both --no-header and
  // --sorted given, the message names --no-header. The delimiter is left out of the test because
  // it applies to basket lines too.
  if (columns.item.empty()) {
    const char* given = !columns.transaction.empty()    ? "--transaction-column"
                        : !columns.class_column.empty() ? "--class-column"
                        : !columns.header               ? "--no-header"
                        : columns.sorted                ? "--sorted"
                                                        : nullptr;
    if (given == nullptr) return status_ok();
    if (named) {
      return status_error(StatusKind::usage, called(given) + " is for order lines and needs " +
                                                 called("--item-column"));
    }
    return status_error(StatusKind::usage, std::string("option '") + given +
                                               "' is for order lines and needs --item-column");
  }
  // The columns are gathered in one list so that a repeat is found across the options as well as
  // within --transaction-column.
  std::vector<std::string> names = {columns.item};
  names.insert(names.end(), columns.transaction.begin(), columns.transaction.end());
  if (!columns.class_column.empty()) names.push_back(columns.class_column);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With no header row there is nothing to look a name up in, so each column must be a number.
    if (!columns.header && !column_number(names[i])) {
      return status_error(StatusKind::usage, "column " + quoted_name(names[i]) +
                                                 " is a name, and " + called("--no-header") +
                                                 " gives none: name columns by number (from 1)");
    }
    // Comparing only with earlier entries visits each pair once. For item 3 and transaction
    // columns 1 and 3 the list is 3, 1, 3, and the last entry meets the first when i is 2 and j is
    // 0.
    for (std::size_t j = 0; j < i; ++j) {
      if (same_column(names[i], names[j])) {
        return status_error(StatusKind::usage,
                            "column " + quoted_name(names[i]) + " is named twice among " +
                                called("--item-column") + ", " + called("--transaction-column") +
                                " and " + called("--class-column"));
      }
    }
  }
  return status_ok();
}

// The texts spell the enumerators, so a renamed or added kind needs its line here. A value outside
// the cases gives an empty view.
std::string_view option_value_name(OptionValue value) {
  switch (value) {
    case OptionValue::flag:
      return "flag";
    case OptionValue::file:
      return "file";
    case OptionValue::names:
      return "names";
    case OptionValue::share:
      return "share";
    case OptionValue::share_or_zero:
      return "share_or_zero";
    case OptionValue::slice:
      return "slice";
    case OptionValue::format:
      return "format";
    case OptionValue::rank:
      return "rank";
    case OptionValue::number:
      return "number";
    case OptionValue::count:
      return "count";
    case OptionValue::positive:
      return "positive";
    case OptionValue::delimiter:
      return "delimiter";
    case OptionValue::column:
      return "column";
    case OptionValue::columns:
      return "columns";
    case OptionValue::seconds:
      return "seconds";
    case OptionValue::text:
      return "text";
  }
  return {};
}

// Words the accepted values for callers from Python, hence "True or False" and "str". The limits
// are written out again here, apart from the code that enforces them: a change to kLongestTimeout,
// for example, has to be made in this text, in the message of take_seconds and in the --timeout
// help.
std::string_view option_value_range(OptionValue value) {
  switch (value) {
    case OptionValue::flag:
      return "True or False";
    case OptionValue::file:
      return "a file name";
    case OptionValue::names:
      return "class names, comma-separated in a str or in a sequence of str";
    case OptionValue::share:
      return "above 0 and at most 1, or a percentage such as '6%'";
    case OptionValue::share_or_zero:
      return "from 0 to 1, or a percentage such as '50%'";
    case OptionValue::slice:
      return "at least 1, or 'all'";
    case OptionValue::format:
      return "'text', 'tsv', 'jsonl', 'svg' or 'html'";
    case OptionValue::rank:
      return "'lift', 'confidence', 'count', 'class_given_item', 'leverage' or 'conviction'";
    case OptionValue::number:
    case OptionValue::count:
      return "at least 0";
    case OptionValue::positive:
      return "at least 1";
    case OptionValue::delimiter:
      return "one character other than a line end or '\"', such as ';', 'tab' or ' '";
    case OptionValue::column:
      return "a column name or number (from 1)";
    case OptionValue::columns:
      return "column names or numbers (from 1)";
    case OptionValue::seconds:
      return "from 0 to 86400 seconds";
    case OptionValue::text:
      return "a str";
  }
  return {};
}

// Builds the advice from the options that the given users really have. Those with both get ": give
// one with --classes FILE, or name the classes with --class-names LIST"; MPI users alone get the
// first half, and bindings alone get ": name the classes with --class-names LIST".
std::string default_class_list_hint(unsigned users) {
  // The option called name with its placeholder, or nothing when users do not take it.
  const auto taken = [users](std::string_view name) {
    const tagOptionSpec* option = find_option(name);
    if (option == nullptr || (option->users & users) == 0) return std::string();
    return std::string(option->name) + " " + std::string(option->metavar);
  };
  const std::string file = taken("--classes");
  const std::string names = taken("--class-names");
  std::string hint = "(the default class list)";
  if (!file.empty()) hint += ": give one with " + file;
  if (!names.empty())
    hint += (file.empty() ? ": name" : ", or name") + (" the classes with " + names);
  return hint;
}

// Returns the help of one group for the given users, or empty text when no row fits. A row is
// listed when it shares at least one user bit with them.
std::string option_help(OptionGroup group, unsigned users) {
  std::string out;
  for (const tagOptionSpec& option : kOptions) {
    if (option.group != group || (option.users & users) == 0) continue;
    // These two blanks count towards the label's width in append_help_entry: "  -q, --quiet" is 13
    // characters, which leaves 9 blanks before its help.
    std::string label = "  ";
    if (option.short_name != 0) label += std::string("-") + option.short_name + ", ";
    label += option.name;
    if (!option.metavar.empty()) label += " " + std::string(option.metavar);
    append_help_entry(out, label, option.help);
    // A second form of the same option, such as "--slice all", gets an entry of its own right
    // after the first, without the short name.
    if (!option.other_metavar.empty()) {
      append_help_entry(out,
                        "  " + std::string(option.name) + " " + std::string(option.other_metavar),
                        option.other_help);
    }
  }
  return out;
}

}  // namespace ARL
