#ifndef LODE_PYTHON_MINE_KEYWORDS_H_
#define LODE_PYTHON_MINE_KEYWORDS_H_

#include <pybind11/pybind11.h>

#include "miner/run/option_table.h"

// lodeminer.mine()'s keyword arguments, read by the option table (miner/run/option_table.h), so
// that they mean what the program's options of the same table mean.

// Returns the options that the bindings take, in the table's order, for the package's signature
// and its test: a list of (keyword, the option's name, the value's kind, the default as the
// table writes it or None, whether the keyword says the opposite of the option).
pybind11::list keyword_table();

// Takes keywords (keyword -> value, the values that are None left out) into options, then checks
// them as the command line is checked (check_miner_options, in the keywords' names). Raises
// TypeError for an unknown keyword or a value of the wrong type ("min_count must be int, not
// float"), ValueError for one out of range ("min_lift must be at least 0, not -1").
// REQUIRES: the GIL is held.
void take_keywords(const pybind11::dict& keywords, ARL::tagMinerOptions& options);

#endif  // LODE_PYTHON_MINE_KEYWORDS_H_
