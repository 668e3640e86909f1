#ifndef LODE_R_R_ARGUMENTS_H_
#define LODE_R_R_ARGUMENTS_H_

#include <Rcpp.h>

#include <string>

#include "common/status.h"
#include "miner/run/option_table.h"

// mine()'s arguments, read by the option table (miner/run/option_table.h), so that they mean
// what the program's options of the same table mean. An argument is named by the option's
// keyword, as in Python, except that the class column is class (as the transaction and item
// columns are named after what they hold).

// Returns the name of option's argument of mine(), or "" for an option that mine() in R does not
// take.
std::string r_argument_name(const ARL::tagOptionSpec& option);

// Returns the options that mine() takes as arguments, in the table's order, for the package's
// test of its signature: a data frame of name, option (--min-lift), kind (option_value_name),
// default (the table's text, NA for none) and inverts (whether the argument says the opposite of
// the option: header = FALSE is --no-header). REQUIRES: R's thread.
SEXP r_argument_table();

// Takes arguments, a list named by mine()'s arguments (a NULL value is an argument left out),
// into options, then checks them as the command line is checked (check_binding_options), in the
// arguments' names ("sorted=TRUE is for order lines and needs item="). Fails with kind usage for
// an unknown name, a value of the wrong type ("top must be a whole number, not 2.5") or out of
// its range ("min_lift must be at least 0, not -1"). REQUIRES: R's thread.
[[nodiscard]] tagStatus take_r_arguments(SEXP arguments, ARL::tagMinerOptions& options);

#endif  // LODE_R_R_ARGUMENTS_H_
