/*
 * Builds the R values that calls return: counts as integers or doubles, and a reply list of
 * result, warnings and failure. A column has a single type, so one large count turns all of it
 * into doubles. Warnings, messages and paths pass through r_name, so a NUL byte in one of them
 * throws.
 */
#include "r_results.h"

#include <limits>
#include <string>

#include "r_names.h"

namespace {

// R's integer NA is the smallest int, so no count up to this limit can be mistaken for it.
constexpr auto kLargestInteger = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

const char* kind_name(StatusKind kind) {
  switch (kind) {
    case StatusKind::io:
      return "file";
    case StatusKind::corrupt:
      return "corrupt";
    case StatusKind::memory:
      return "memory";
    case StatusKind::usage:
      return "usage";
    case StatusKind::refused:
      return "refused";
    case StatusKind::stopped:
      return "stopped";
    case StatusKind::peer:
      return "peer";
    case StatusKind::ok:
      break;
  }
  return "ok";
}

// A message or path as an R string vector of one: a name in it keeps its bytes.
Rcpp::CharacterVector text_vector(std::string_view text) {
  Rcpp::CharacterVector vector(1);
  SET_STRING_ELT(vector, 0, r_name(text));
  return vector;
}

}  // namespace

SEXP r_count(std::uint64_t count) {
  if (count <= kLargestInteger) return Rf_ScalarInteger(static_cast<int>(count));
  return Rf_ScalarReal(static_cast<double>(count));
}

SEXP r_count_column(const std::vector<std::uint64_t>& counts) {
  const auto size = static_cast<R_xlen_t>(counts.size());
  bool fits = true;
  // For example, 5 and 2147483648 together become the doubles 5 and 2147483648, as the second is
  // one past the limit.
  for (const std::uint64_t count : counts) fits = fits && count <= kLargestInteger;
  if (fits) {
    Rcpp::IntegerVector column(size);
    for (R_xlen_t i = 0; i < size; ++i)
      column[i] = static_cast<int>(counts[static_cast<std::size_t>(i)]);
    return column;
  }
  Rcpp::NumericVector column(size);
  for (R_xlen_t i = 0; i < size; ++i) {
    column[i] = static_cast<double>(counts[static_cast<std::size_t>(i)]);
  }
  return column;
}

SEXP r_reply(const Rcpp::RObject& result, const std::vector<std::string>& warnings,
             const tagStatus& failure, std::string_view path) {
  Rcpp::CharacterVector warning_texts(static_cast<R_xlen_t>(warnings.size()));
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    // The element is set from r_name's string because assigning the std::string would lose the
    // UTF-8 mark.
    SET_STRING_ELT(warning_texts, static_cast<R_xlen_t>(i), r_name(warnings[i]));
  }
  // A default RObject is NULL, which is what R gets when nothing failed.
  Rcpp::RObject error;
  if (!failure.ok) {
    error =
        Rcpp::List::create(Rcpp::Named("kind") = kind_name(failure.kind),
                           Rcpp::Named("message") = text_vector(failure.message),
                           Rcpp::Named("path") = path.empty() ? Rcpp::CharacterVector(1, NA_STRING)
                                                              : text_vector(path));
  }
  return Rcpp::List::create(Rcpp::Named("result") = result, Rcpp::Named("warnings") = warning_texts,
                            Rcpp::Named("error") = error);
}
