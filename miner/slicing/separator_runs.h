#ifndef LODE_MINER_SLICING_SEPARATOR_RUNS_H_
#define LODE_MINER_SLICING_SEPARATOR_RUNS_H_

#include <string>
#include <string_view>

namespace ARL {

// Runs of item separators cut to one separator as a line's bytes are kept: a run is one separator
// by the line rules (line_format.h), so the cut lines hold the same items, and a line's memory
// follows its items however many separators stand between them.

// Appends bytes to text with every run of separator cut to its first byte. A separator that ends
// text starts a run, so bytes handed over piece by piece are cut as if handed over at once.
void append_cutting_runs(std::string& text, std::string_view bytes, char separator);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SEPARATOR_RUNS_H_
