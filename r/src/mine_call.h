#ifndef LODE_R_MINE_CALL_H_
#define LODE_R_MINE_CALL_H_

#include <Rcpp.h>

// mine() and rules_text() on the C++ side: the run as the program makes it, from what R/mine.R
// hands over, and its rules as an R data frame.

// Mines data of kind against the classes with arguments (r_arguments.h) through the run's door
// (run_mine), the run on threads of its own while R's thread waits (run_interruptible). Kinds:
// "path" (data: the dataset's path; order lines when arguments name item), "baskets" (a list of
// character vectors), "frame" (a list of keys, items, classes and sorted: the order lines of a
// data frame, as read_r_frame takes them, and whether a transaction's rows are adjacent).
// class_path is the path of a class list (a string), or NULL when class_names (a character
// vector, the first the base class) or arguments' class_names give the classes.
// Returns list(rules, warnings, error): rules is the data frame of the tsv's records (counts
// integer, or double where one passes 2^31 - 1; ratios the program's doubles) with attributes
// transactions, slices and rules (a list named by class of the rules' items, the rule lines' own),
// or NULL on a failure; warnings the run's warnings; error NULL, or list(kind, message, path) with
// kind "file", "corrupt", "memory", "usage", "refused" or "stopped" and path the failed file's
// (NA for none). On an interrupt it ends the run, then raises R's interrupt.
// REQUIRES: R's thread.
SEXP mine_call(SEXP kind, SEXP data, SEXP class_path, SEXP class_names, SEXP arguments);

// Returns the rule lines of rules, a list named by class of character vectors of items, as the
// program writes them: "class => [ item item  ]" and a line feed, for each rule in order.
// REQUIRES: R's thread; rules is such a list (R/rules_text.R checks it).
SEXP rules_text_call(SEXP rules);

#endif  // LODE_R_MINE_CALL_H_
