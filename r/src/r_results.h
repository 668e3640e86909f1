#ifndef LODE_R_R_RESULTS_H_
#define LODE_R_R_RESULTS_H_

#include <Rcpp.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

// What the package's C++ calls give back to R/: a result, the warnings and the failure, each
// turned into R's values. REQUIRE: R's thread.

// Returns a whole number as R holds a count: an integer when it is at most 2^31 - 1, else a
// double (exact up to 2^53).
SEXP r_count(std::uint64_t count);

// Returns counts as one column: integer when every count is at most 2^31 - 1, else double.
SEXP r_count_column(const std::vector<std::uint64_t>& counts);

// Returns list(result, warnings, error) with error NULL when failure is ok, else list(kind,
// message, path): kind the failure's kind as R/conditions.R names its condition class ("file"
// for io, "corrupt", "memory", "usage", "refused", "stopped", "peer"), message the program's
// text, path the file that failed, NA when path is empty.
SEXP r_reply(const Rcpp::RObject& result, const std::vector<std::string>& warnings,
             const tagStatus& failure, std::string_view path = {});

#endif  // LODE_R_R_RESULTS_H_
