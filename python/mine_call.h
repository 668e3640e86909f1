#ifndef LODE_PYTHON_MINE_CALL_H_
#define LODE_PYTHON_MINE_CALL_H_

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/mining/items.h"
#include "miner/output/output_format.h"

// lodeminer.mine() on the C++ side: the run as the program makes it, from the data that the
// package hands over, and the rules written as the program writes them.

// A finished run: the rules and what their outputs are written from.
struct tagPyRun {
  ARL::tagOutputTerms terms;
  // The rules as the run cut them, and the same with their measures.
  std::vector<ARL::tagFpRule> rules;
  ARL::tagMeasuredRules measured;
  std::uint64_t transactions = 0;
  std::vector<std::string> warnings;
};

// Mines data of kind against classes (the bytes of a class list's path, or a list of str) with
// keywords, mine()'s keyword arguments (mine_keywords.h; the order-line ones for a path only),
// and name as the dataset's name in the heatmap's title, through the run's door (run_mine).
// Kinds: "path" (data: the bytes of a path; order lines when keywords name item), "bytes" (a
// basket file), "file" (a binary file
// object), "iterable" (an iterator of transactions, each an iterable of str), "frame" (a dict of
// the frame's columns, frame_orders.h). The run goes on a thread of its own (run_interruptible),
// the measures counted in the same pass; its readers' calls into Python are made on the calling
// thread, and Ctrl-C stops the run's own waits through its stop flag. Raises what py_errors.h
// says for files, what take_keywords raises for a bad keyword argument, and what a Python reader
// raised. REQUIRES: the GIL is held.
tagPyRun mine_call(const std::string& kind, const pybind11::object& data,
                   const pybind11::object& classes, const pybind11::dict& keywords,
                   const std::string& name);

// Returns run's rules written in format ("text", "tsv", "jsonl", "svg", "html"), as the program
// writes them.
pybind11::bytes write_run(const tagPyRun& run, const std::string& format);

// Returns the rules as the rule lines show them, cut by the run's filters: a list of
// (class, (items...)), names as str (py_names.h).
pybind11::list rules_of(const tagPyRun& run);

#endif  // LODE_PYTHON_MINE_CALL_H_
