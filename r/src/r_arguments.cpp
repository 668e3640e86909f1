/*
 * Reads mine()'s R arguments into the miner's options through the option table. take_r_arguments
 * looks up the option of each list entry and hands the value to take_argument, which treats flags,
 * vectors of names and single values apart; a single value becomes text and goes on to
 * take_option_text. The first failure ends the loop, and the options then keep what the entries
 * before it set. Only when the whole list is taken does check_binding_options judge the options
 * together. The argument table for R uses the same filter and the same names as the lookup, so the
 * two agree.
 */
#include "r_arguments.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "common/display_name.h"
#include "r_names.h"

namespace {

using ARL::OptionValue;

// The largest whole number that a count takes, 2^64 - 1, and the first double above it.
constexpr double kPastLargestCount = 18446744073709551616.0;

// ISNA comes before std::isnan because R's NA for doubles is itself a NaN and would otherwise read
// "NaN". Without a precision, to_chars writes the shortest text that reads back as the same
// double, so 0.1 gives "0.1" and 100000 gives "1e+05"; 32 characters hold the longest such text.
std::string number_text(double number) {
  if (ISNA(number)) return "NA";
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Inf" : "-Inf";
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return {text, end};
}

// A factor is stored as an integer vector of level codes, so the type alone would let it pass as
// numbers.
bool is_plain(SEXP value, int type) {
  return TYPEOF(value) == type && !Rf_isFactor(value) && !Rf_inherits(value, "data.frame");
}

// A single value as R shows it, a string quoted as the program quotes names.
std::string single_shown(SEXP value) {
  // The caller has checked that value has length one and is logical, integer, double or character,
  // so element 0 exists and the default case is a string.
  switch (TYPEOF(value)) {
    case LGLSXP: {
      const int flag = LOGICAL(value)[0];
      return flag == NA_LOGICAL ? "NA" : flag != 0 ? "TRUE" : "FALSE";
    }
    case INTSXP:
      return INTEGER(value)[0] == NA_INTEGER ? "NA" : std::to_string(INTEGER(value)[0]);
    case REALSXP:
      return number_text(REAL(value)[0]);
    default: {
      const SEXP string = STRING_ELT(value, 0);
      return string == NA_STRING ? "NA" : quoted_name(r_name_bytes(string));
    }
  }
}

// What value shows as in a message: a single logical, number or string as itself, anything
// else by what it is.
std::string shown(SEXP value) {
  if (Rf_isNull(value)) return "NULL";
  // Data frames and factors are told apart before the switch, where their storage types would show
  // them as a list and a numeric vector.
  if (Rf_inherits(value, "data.frame")) return "a data frame";
  if (Rf_isFactor(value)) return "a factor";
  const std::string length = " of length " + std::to_string(Rf_xlength(value));
  switch (TYPEOF(value)) {
    case LGLSXP:
      return Rf_xlength(value) == 1 ? single_shown(value) : "a logical vector" + length;
    case INTSXP:
    case REALSXP:
      return Rf_xlength(value) == 1 ? single_shown(value) : "a numeric vector" + length;
    case STRSXP:
      return Rf_xlength(value) == 1 ? single_shown(value) : "a character vector" + length;
    case VECSXP:
      return "a list";
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return "a function";
    default:
      return std::string("a value of type ") + Rf_type2char(static_cast<SEXPTYPE>(TYPEOF(value)));
  }
}

// What a value of kind may be, as the message of a wrong type names it.
std::string_view wanted_types(OptionValue value) {
  switch (value) {
    case OptionValue::flag:
      return "TRUE or FALSE";
    case OptionValue::share:
    case OptionValue::share_or_zero:
    case OptionValue::number:
      return "a number or a string";
    case OptionValue::slice:
      return "a whole number or 'all'";
    case OptionValue::count:
    case OptionValue::positive:
      return "a whole number";
    case OptionValue::names:
      return "a character vector";
    case OptionValue::column:
      return "a column name or number";
    case OptionValue::columns:
      return "column names or numbers";
    // These kinds share the answer after the switch. With no default label, a compiler can warn
    // when a new kind is left out here.
    case OptionValue::file:
    case OptionValue::format:
    case OptionValue::rank:
    case OptionValue::delimiter:
    case OptionValue::seconds:
    case OptionValue::text:
      break;
  }
  return "a string";
}

// What a value of kind must be, where R's words differ from the table's.
std::string_view value_range(OptionValue value) {
  switch (value) {
    case OptionValue::flag:
      return "TRUE or FALSE";
    case OptionValue::names:
      return "class names, in a character vector or comma-separated in one string";
    default:
      return ARL::option_value_range(value);
  }
}

// For example, sorted = 1 gives "sorted must be TRUE or FALSE, not 1".
tagStatus wrong_type(const std::string& name, const ARL::tagOptionSpec& option, SEXP value) {
  return status_error(
      StatusKind::usage,
      name + " must be " + std::string(wanted_types(option.value)) + ", not " + shown(value));
}

// The range is passed in rather than looked up from the option, so that whole_number_text can name
// its upper bound, which is not part of the kind's own range.
tagStatus out_of_range(const std::string& name, std::string_view range, SEXP value) {
  return status_error(StatusKind::usage,
                      name + " must be " + std::string(range) + ", not " + shown(value));
}

// Integers and doubles are both taken, so 5L and 5 mean the same. NA gives nothing, and neither
// does a logical, but NaN and the infinities come through as numbers, so a caller that needs a
// finite one must test for it.
std::optional<double> single_number(SEXP value) {
  if (Rf_xlength(value) != 1) return std::nullopt;
  if (is_plain(value, INTSXP) && INTEGER(value)[0] != NA_INTEGER) return INTEGER(value)[0];
  if (is_plain(value, REALSXP) && !ISNA(REAL(value)[0])) return REAL(value)[0];
  return std::nullopt;
}

// The bytes are copied into a std::string, so the result does not depend on how long R keeps the
// value.
std::optional<std::string> single_string(SEXP value) {
  if (!is_plain(value, STRSXP) || Rf_xlength(value) != 1 || STRING_ELT(value, 0) == NA_STRING) {
    return std::nullopt;
  }
  return std::string(r_name_bytes(STRING_ELT(value, 0)));
}

// The text of a whole number of option, or a failure: a number that is not whole is of the wrong
// type, one below the kind's least or beyond 2^64 - 1 out of range.
tagStatus whole_number_text(const std::string& name, const ARL::tagOptionSpec& option, SEXP value,
                            double number, std::string& text) {
  // The finite test is needed beside the floor test, because an infinity equals its own floor.
  if (!std::isfinite(number) || number != std::floor(number)) {
    return wrong_type(name, option, value);
  }
  // Of the kinds that come here only count may be 0; slice and positive start at 1.
  const double least = option.value == OptionValue::count ? 0 : 1;
  if (number < least) return out_of_range(name, value_range(option.value), value);
  // This must come before the cast below, since converting a double of 2^64 or more to a 64-bit
  // integer is undefined. The comparison includes equality because 2^64 is exactly a double, while
  // 2^64 - 1 is not and rounds up to it.
  if (number >= kPastLargestCount) {
    return out_of_range(name, "at most 18446744073709551615", value);
  }
  // The integer conversion writes every digit: 100000 becomes "100000", where number_text would
  // give "1e+05".
  text = std::to_string(static_cast<std::uint64_t>(number));
  return status_ok();
}

// The text that value stands for on the command line, for the kinds that take one value.
tagStatus value_text(const std::string& name, const ARL::tagOptionSpec& option, SEXP value,
                     std::string& text) {
  // At most one of the two is set, since a value cannot be both character and numeric. The switch
  // decides which of them the kind accepts.
  const std::optional<std::string> string = single_string(value);
  const std::optional<double> number = single_number(value);
  switch (option.value) {
    case OptionValue::share:
    case OptionValue::share_or_zero:
    case OptionValue::number:
      if (string) break;
      // The shortest text of a double reads back as the same double.
      if (number) {
        text = number_text(*number);
        return status_ok();
      }
      return wrong_type(name, option, value);
    case OptionValue::slice:
      if (string) break;
      if (number) return whole_number_text(name, option, value, *number, text);
      return wrong_type(name, option, value);
    // Strings are refused for these kinds, so "10" is a wrong type although 10 is taken.
    case OptionValue::count:
    case OptionValue::positive:
      if (number) return whole_number_text(name, option, value, *number, text);
      return wrong_type(name, option, value);
    case OptionValue::column:
      // Both 3L and 3 give "3". A number such as 2.5 or 0 falls through to the wrong type, as
      // string is empty for a number.
      if (number && *number == std::floor(*number) && *number >= 1) {
        text = number_text(*number);
        return status_ok();
      }
      if (string) break;
      return wrong_type(name, option, value);
    // take_argument deals with flags and columns before calling here, and sends class names here
    // only as one string.
    default:
      if (string) break;
      return wrong_type(name, option, value);
  }
  // Each break above is reached only when string holds a value, so it can be dereferenced here.
  text = *string;
  return status_ok();
}

// The names of value, a character vector without NA, or whole numbers (columns named by
// number); a wrong type is option's failure.
tagStatus name_vector(const std::string& name, const ARL::tagOptionSpec& option, SEXP value,
                      ARL::ItemList& names) {
  names.clear();
  if (is_plain(value, STRSXP)) {
    for (R_xlen_t i = 0; i < Rf_xlength(value); ++i) {
      if (STRING_ELT(value, i) == NA_STRING) return wrong_type(name, option, value);
      names.emplace_back(r_name_bytes(STRING_ELT(value, i)));
    }
  } else if (option.value == OptionValue::columns &&
             (is_plain(value, INTSXP) || is_plain(value, REALSXP))) {
    // Coercion turns an integer NA into the double NA, so the one ISNAN test below covers both
    // types. For integers it allocates a new vector, which needs protection, and each way out of
    // this branch has to undo that once.
    const SEXP numbers = PROTECT(Rf_coerceVector(value, REALSXP));
    for (R_xlen_t i = 0; i < Rf_xlength(numbers); ++i) {
      const double number = REAL(numbers)[i];
      if (ISNAN(number) || number < 1 || number != std::floor(number)) {
        UNPROTECT(1);
        return out_of_range(name, value_range(option.value), value);
      }
      names.push_back(number_text(number));
    }
    UNPROTECT(1);
  } else {
    return wrong_type(name, option, value);
  }
  for (const std::string& entry : names) {
    // An empty name is refused even among good ones: c("a", "") fails as a whole. A vector of
    // length zero passes this loop and is caught after it.
    if (entry.empty()) return out_of_range(name, value_range(option.value), value);
  }
  if (names.empty()) return out_of_range(name, value_range(option.value), value);
  return status_ok();
}

tagStatus take_argument(const std::string& name, const ARL::tagOptionSpec& option, SEXP value,
                        ARL::tagMinerOptions& options) {
  if (option.value == OptionValue::flag) {
    if (!is_plain(value, LGLSXP) || Rf_xlength(value) != 1 || LOGICAL(value)[0] == NA_LOGICAL) {
      return wrong_type(name, option, value);
    }
    // A flag's option is given when the argument says it, or says its opposite.
    if ((LOGICAL(value)[0] != 0) != option.keyword_inverts) {
      static_cast<void>(ARL::take_option_text(option, {}, options));
    }
    return status_ok();
  }
  // Columns, and several class names, are taken as they stand; one string of class names is read
  // as the command line reads it, comma-separated.
  const bool one_string = is_plain(value, STRSXP) && Rf_xlength(value) == 1;
  if (option.value == OptionValue::columns || (option.value == OptionValue::names && !one_string)) {
    ARL::ItemList names;
    if (tagStatus taken = name_vector(name, option, value, names); !taken.ok) return taken;
    if (option.value == OptionValue::columns) {
      // The names are stored directly, without take_option_text, so a column name that contains a
      // comma stays one name. The field is chosen by kind alone: a second option of the same kind
      // would overwrite it.
      options.order.transaction = std::move(names);
    } else {
      options.class_names = std::move(names);
    }
    return status_ok();
  }
  std::string text;
  if (tagStatus read = value_text(name, option, value, text); !read.ok) return read;
  // The parser's own message is dropped in favour of one that names the argument as R does and
  // shows the value as the caller gave it, not its text.
  if (tagStatus taken = ARL::take_option_text(option, text, options); !taken.ok) {
    return out_of_range(name, value_range(option.value), value);
  }
  return status_ok();
}

// Whether mine() in R takes option: the bindings' options but the heatmap's title, as R gives no
// heatmap.
bool r_takes(const ARL::tagOptionSpec& option) {
  return (option.users & ARL::kForBindings) != 0 && option.name != "--title";
}

// r_takes is tested first because r_argument_name returns "" for an option that is not taken, and
// that would match an unnamed argument. The pointer refers to the table's own entry.
const ARL::tagOptionSpec* find_argument(std::string_view name) {
  for (const ARL::tagOptionSpec& option : ARL::option_table()) {
    if (r_takes(option) && r_argument_name(option) == name) return &option;
  }
  return nullptr;
}

}  // namespace

// find_argument compares against this result, so the renaming works both ways: class is accepted
// and class_column is unknown.
std::string r_argument_name(const ARL::tagOptionSpec& option) {
  if (!r_takes(option)) return {};
  if (option.keyword == "class_column") return "class";
  return std::string(option.keyword);
}

SEXP r_argument_table() {
  // The options are gathered first because the column vectors below are created at their final
  // length.
  std::vector<const ARL::tagOptionSpec*> taken;
  for (const ARL::tagOptionSpec& option : ARL::option_table()) {
    if (r_takes(option)) taken.push_back(&option);
  }
  const auto rows = static_cast<R_xlen_t>(taken.size());
  Rcpp::CharacterVector names(rows);
  Rcpp::CharacterVector options(rows);
  Rcpp::CharacterVector kinds(rows);
  Rcpp::CharacterVector defaults(rows);
  Rcpp::LogicalVector inverts(rows);
  for (R_xlen_t i = 0; i < rows; ++i) {
    const ARL::tagOptionSpec& option = *taken[static_cast<std::size_t>(i)];
    names[i] = r_argument_name(option);
    options[i] = std::string(option.name);
    kinds[i] = std::string(ARL::option_value_name(option.value));
    // An empty default text becomes NA, so R can tell "no default" from a string.
    defaults[i] = option.default_text.empty() ? Rcpp::String(NA_STRING)
                                              : Rcpp::String(std::string(option.default_text));
    inverts[i] = option.keyword_inverts;
  }
  // Rcpp reads stringsAsFactors as a setting, not as a column, and it keeps the text columns
  // character vectors.
  return Rcpp::DataFrame::create(Rcpp::Named("name") = names, Rcpp::Named("option") = options,
                                 Rcpp::Named("kind") = kinds, Rcpp::Named("default") = defaults,
                                 Rcpp::Named("inverts") = inverts,
                                 Rcpp::Named("stringsAsFactors") = false);
}

tagStatus take_r_arguments(SEXP arguments, ARL::tagMinerOptions& options) {
  const SEXP names = Rf_getAttrib(arguments, R_NamesSymbol);
  for (R_xlen_t i = 0; i < Rf_xlength(arguments); ++i) {
    // In a list without names each entry gets the name "", which ends in the failure for an
    // unknown argument.
    const std::string name = Rf_isNull(names) ? "" : R_CHAR(STRING_ELT(names, i));
    const ARL::tagOptionSpec* option = find_argument(name);
    if (option == nullptr) {
      return status_error(StatusKind::usage, "mine() has no argument " + quoted_name(name));
    }
    const SEXP value = VECTOR_ELT(arguments, i);
    // The name has been looked up by now, so a misspelt argument fails even when its value is
    // NULL.
    if (Rf_isNull(value)) continue;
    if (tagStatus taken = take_argument(name, *option, value, options); !taken.ok) return taken;
  }
  // The function tells the check how to write an option in a message: a flag as the setting that
  // turns the option on, such as "sorted=TRUE" or "header=FALSE", and the others as "item=".
  return ARL::check_binding_options(options, [](const ARL::tagOptionSpec& option) {
    const std::string name = r_argument_name(option);
    if (option.value != OptionValue::flag) return name + "=";
    return name + (option.keyword_inverts ? "=FALSE" : "=TRUE");
  });
}
