/*
 * Counts, text by text, the bytes that might separate items, sums those counts over a dataset, and
 * names the likeliest one when no text held the expected separator.
 */
#include "miner/slicing/separator_use.h"

#include <algorithm>

namespace ARL {

tagSeparatorUse count_separator_use(std::string_view text, char separator) {
  tagSeparatorUse use;
  if (text.find(separator) != std::string_view::npos) {
    use.item_separator = true;
    return use;
  }
  for (const char c : text) {
    use.blanks += c == ' ' ? 1 : 0;
    use.tabs += c == '\t' ? 1 : 0;
    use.semicolons += c == ';' ? 1 : 0;
    use.commas += c == ',' ? 1 : 0;
  }
  return use;
}

void fold_separator_use(tagSeparatorUse& use, const tagSeparatorUse& later) {
  // Once either side has the flag set, the sums below no longer matter, since
  // likely_other_separator tests the flag before it looks at any count.
  use.item_separator = use.item_separator || later.item_separator;
  use.blanks += later.blanks;
  use.tabs += later.tabs;
  use.semicolons += later.semicolons;
  use.commas += later.commas;
}

std::string_view likely_other_separator(const tagSeparatorUse& use, std::uint64_t lines) {
  if (use.item_separator || lines < 2) return {};
  const std::uint64_t most = std::max({use.tabs, use.semicolons, use.commas});
  if (most == 0) return use.blanks > 0 ? "blanks" : "";
  if (use.tabs == most) return "tabs";
  if (use.semicolons == most) return "semicolons";
  return "commas";
}

}  // namespace ARL
