#ifndef LODE_MINER_SLICING_SEPARATOR_USE_H_
#define LODE_MINER_SLICING_SEPARATOR_USE_H_

#include <cstdint>
#include <string_view>

#include "miner/slicing/line_format.h"

namespace ARL {

// Whether a dataset's lines use the item separator at all, and how often they hold the bytes
// that other files separate items by: a file separated by blanks, tabs, semicolons or (read with
// another --delimiter) commas reads as one item per line, which the miner warns of.
struct tagSeparatorUse {
  // Some line holds the item separator.
  bool item_separator = false;
  // Blanks, tabs, semicolons and commas met, counted only while no item separator has been met;
  // the one that is the item separator itself is never counted.
  std::uint64_t blanks = 0;
  std::uint64_t tabs = 0;
  std::uint64_t semicolons = 0;
  std::uint64_t commas = 0;
};

// Returns the use of text, the bytes of whole lines whose items separator separates. Called from
// several threads at once, on distinct texts; a text that holds the item separator costs one
// search for it.
tagSeparatorUse count_separator_use(std::string_view text, char separator = lines::kItemSeparator);

// Adds later, the use of the lines after those of use, to use.
void fold_separator_use(tagSeparatorUse& use, const tagSeparatorUse& later);

// Returns the name of the bytes that most likely separate the items of a dataset of lines lines
// with use, when no line holds the item separator and the dataset has more than one line:
// "tabs", "semicolons" or "commas", whichever the lines hold most often (ties in that order), or
// "blanks" when they hold none of those but blanks; otherwise empty. Blanks come last because
// item names hold them ("whole milk"): a file of such names separated by commas holds more blanks
// than commas, and a tab, semicolon or comma anywhere is the stronger sign.
std::string_view likely_other_separator(const tagSeparatorUse& use, std::uint64_t lines);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SEPARATOR_USE_H_
