/*
 * Turns class folds, warning extras and measure folds into byte strings and reads them back. The
 * put_ functions append to one string and tagReader takes the same fields off the front of a view,
 * so larger messages are made by calling the smaller writers one after another. No field names or
 * type marks are written: each reader must take its fields in exactly the order its writer put
 * them. Counts are checked against the bytes left, the class count or the item count before they
 * size anything, and each public decoder also requires that nothing is left over.
 */
#include "miner/mpi/share_codec.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ARL {

namespace {

// Puts the low seven bits first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// Zero still takes one byte, which the readers' bounds on counts rely on.
void put_number(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void put_text(std::string& out, std::string_view text) {
  put_number(out, text.size());
  out.append(text);
}

void put_items(std::string& out, const ItemList& items) {
  put_number(out, items.size());
  for (const std::string& item : items) put_text(out, item);
}

// Reads from the front of bytes, which shrinks as it is read; every read fails on too few bytes.
struct tagReader {
  std::string_view bytes;

  // Joins the seven-bit groups at rising shifts: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. Bytes
  // taken before a failure stay taken, so a reader is of no use after one.
  bool number(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (bytes.empty()) return false;
      const auto byte = static_cast<unsigned char>(bytes.front());
      bytes.remove_prefix(1);
      const std::uint64_t low = byte & 0x7fu;
      // The tenth byte may hold only the top bit of a 64-bit value.
      if (shift == 63 && low > 1) return false;
      value |= low << shift;
      if ((byte & 0x80u) == 0) return true;
    }
    // Reached when the tenth byte, at shift 63, still says that more follow.
    return false;
  }

  // A string of at most the bytes left.
  bool text(std::string& out) {
    std::uint64_t size = 0;
    // The size is compared as a 64-bit number before it is narrowed, so the casts below lose
    // nothing.
    if (!number(size) || size > bytes.size()) return false;
    out.assign(bytes.substr(0, static_cast<std::size_t>(size)));
    bytes.remove_prefix(static_cast<std::size_t>(size));
    return true;
  }

  bool items(ItemList& out) {
    std::uint64_t count = 0;
    // Every item takes at least one byte, which bounds what a bad count can reserve.
    if (!number(count) || count > bytes.size()) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!text(out.emplace_back())) return false;
    }
    return true;
  }
};

// Positions are written because classes without paths are skipped: path counts {0, 3, 0, 2} give
// the number 2, then entries for positions 1 and 3. The count comes first, so the classes are
// walked twice, and both walks must skip the same ones.
void put_fold(std::string& out, const ARL::tagShareFold& fold) {
  std::uint64_t held = 0;
  for (const ARL::tagClassFold& c : fold.classes) held += c.path_count > 0 ? 1 : 0;
  put_number(out, held);
  for (std::size_t k = 0; k < fold.classes.size(); ++k) {
    const ARL::tagClassFold& c = fold.classes[k];
    if (c.path_count == 0) continue;
    put_number(out, k);
    put_number(out, c.path_count);
    put_items(out, c.first);
    put_items(out, c.items);
  }
}

bool read_fold(tagReader& reader, std::size_t class_count, ARL::tagShareFold& fold) {
  // Starting from a fresh fold leaves the classes that the bytes don't mention as fp_start_fold
  // made them.
  fold = ARL::fp_start_fold(class_count);
  std::uint64_t held = 0;
  if (!reader.number(held) || held > class_count) return false;
  // The lowest position the next entry may have. After an entry for position 1 it is 2, so a
  // repeated or descending position fails and no class is filled twice.
  std::uint64_t next_free = 0;
  for (std::uint64_t i = 0; i < held; ++i) {
    std::uint64_t position = 0;
    std::uint64_t path_count = 0;
    if (!reader.number(position) || position < next_free || position >= class_count) return false;
    // A count of 0 is refused because put_fold never writes such a class.
    if (!reader.number(path_count) || path_count == 0) return false;
    ARL::tagClassFold& c = fold.classes[static_cast<std::size_t>(position)];
    c.path_count = path_count;
    if (!reader.items(c.first) || !reader.items(c.items)) return false;
    next_free = position + 1;
  }
  return true;
}

void put_extras(std::string& out, const tagRunExtras& extras) {
  const tagSeparatorUse& use = extras.separators;
  put_number(out, use.item_separator ? 1 : 0);
  put_number(out, use.blanks);
  put_number(out, use.tabs);
  put_number(out, use.semicolons);
  put_number(out, use.commas);
  const std::vector<std::string>& near = extras.near_classes;
  // This count must use the same test as the loop below, or read_extras would take the wrong
  // number of entries.
  put_number(out,
             static_cast<std::uint64_t>(std::count_if(
                 near.begin(), near.end(), [](const std::string& item) { return !item.empty(); })));
  for (std::size_t k = 0; k < near.size(); ++k) {
    if (near[k].empty()) continue;
    put_number(out, k);
    put_text(out, near[k]);
  }
}

bool read_extras(tagReader& reader, std::size_t class_count, tagRunExtras& extras) {
  extras = {};
  tagSeparatorUse& use = extras.separators;
  std::uint64_t flag = 0;
  if (!reader.number(flag) || flag > 1) return false;
  use.item_separator = flag == 1;
  if (!reader.number(use.blanks) || !reader.number(use.tabs) || !reader.number(use.semicolons) ||
      !reader.number(use.commas)) {
    return false;
  }
  // Sized before the entries are read, so that each position can be indexed; positions not named
  // keep an empty string, which means no near class.
  extras.near_classes.resize(class_count);
  std::uint64_t held = 0;
  if (!reader.number(held) || held > class_count) return false;
  std::uint64_t next_free = 0;
  for (std::uint64_t i = 0; i < held; ++i) {
    std::uint64_t position = 0;
    if (!reader.number(position) || position < next_free || position >= class_count) return false;
    std::string& item = extras.near_classes[static_cast<std::size_t>(position)];
    // An empty name would look the same as no entry, and put_extras never writes one.
    if (!reader.text(item) || item.empty()) return false;
    next_free = position + 1;
  }
  return true;
}

}  // namespace

std::string mpi_encode_items(const ItemList& items) {
  std::string out;
  put_items(out, items);
  return out;
}

bool mpi_decode_items(std::string_view bytes, ItemList& items) {
  tagReader reader{bytes};
  return reader.items(items) && reader.bytes.empty();
}

std::string mpi_encode_fold(const ARL::tagShareFold& fold) {
  std::string out;
  put_fold(out, fold);
  return out;
}

bool mpi_decode_fold(std::string_view bytes, std::size_t class_count, ARL::tagShareFold& fold) {
  tagReader reader{bytes};
  return read_fold(reader, class_count, fold) && reader.bytes.empty();
}

std::string mpi_encode_extras(const tagRunExtras& extras) {
  std::string out;
  put_extras(out, extras);
  return out;
}

bool mpi_decode_extras(std::string_view bytes, std::size_t class_count, tagRunExtras& extras) {
  tagReader reader{bytes};
  return read_extras(reader, class_count, extras) && reader.bytes.empty();
}

// The order of calls matters: the first name found for a position stays, so shares must be added
// in slice order. later is taken by value so that its strings can be moved out.
void mpi_fold_extras(tagRunExtras& extras, tagRunExtras later) {
  fold_separator_use(extras.separators, later.separators);
  std::vector<std::string>& near = extras.near_classes;
  if (near.size() < later.near_classes.size()) near.resize(later.near_classes.size());
  for (std::size_t k = 0; k < later.near_classes.size(); ++k) {
    if (near[k].empty()) near[k] = std::move(later.near_classes[k]);
  }
}

std::string mpi_encode_rank_share(const ARL::tagShareFold& fold, const tagRunExtras& extras) {
  std::string out;
  put_fold(out, fold);
  put_extras(out, extras);
  return out;
}

bool mpi_decode_rank_share(std::string_view bytes, std::size_t class_count, ARL::tagShareFold& fold,
                           tagRunExtras& extras) {
  tagReader reader{bytes};
  // Evaluated left to right: the extras start where read_fold stopped, as no length stands between
  // the two parts.
  return read_fold(reader, class_count, fold) && read_extras(reader, class_count, extras) &&
         reader.bytes.empty();
}

std::string mpi_encode_measures(const ARL::tagMeasureFold& fold) {
  std::string out;
  put_number(out, fold.transactions);
  put_number(out, fold.slice_count);
  // Turns the name-to-number map around so that items go out by number. This needs the numbers to
  // be exactly 0 to size - 1. The views point at the map's own keys.
  std::vector<std::string_view> names(fold.ids.size());
  for (const auto& [name, id] : fold.ids) names[id] = name;
  put_number(out, names.size());
  for (std::size_t id = 0; id < names.size(); ++id) {
    put_text(out, names[id]);
    put_number(out, fold.holding[id]);
  }
  // In item-number order, so that the same fold always gives the same bytes.
  std::vector<std::uint32_t> classes;
  for (const auto& entry : fold.pairs) classes.push_back(entry.first);
  std::sort(classes.begin(), classes.end());
  put_number(out, classes.size());
  for (const std::uint32_t class_id : classes) {
    const std::vector<ARL::tagPairFold>& row = fold.pairs.at(class_id);
    put_number(out, class_id);
    put_number(out, row.size());
    for (const ARL::tagPairFold& pair : row) {
      put_number(out, pair.count);
      put_number(out, pair.slices);
    }
  }
  return out;
}

bool mpi_decode_measures(std::string_view bytes, ARL::tagMeasureFold& fold) {
  tagReader in{bytes};
  fold = {};
  std::uint64_t items = 0;
  // An item takes at least two bytes, one for its name's length and one for its count, so a number
  // of items above the bytes left cannot be true, and the reserve below stays bounded.
  if (!in.number(fold.transactions) || !in.number(fold.slice_count) || !in.number(items) ||
      items > in.bytes.size()) {
    return false;
  }
  fold.holding.reserve(static_cast<std::size_t>(items));
  for (std::uint64_t id = 0; id < items; ++id) {
    std::string name;
    std::uint64_t holding = 0;
    if (!in.text(name) || !in.number(holding)) return false;
    // An item's number is not in the bytes: it is its place in the list. A name that comes twice
    // would leave two numbers for one item, so it fails.
    if (!fold.ids.try_emplace(std::move(name), static_cast<std::uint32_t>(id)).second) return false;
    fold.holding.push_back(holding);
  }
  std::uint64_t classes = 0;
  // Each class is a different item, so there cannot be more classes than items.
  if (!in.number(classes) || classes > items) return false;
  for (std::uint64_t k = 0; k < classes; ++k) {
    std::uint64_t class_id = 0;
    std::uint64_t length = 0;
    // Each pair takes at least two bytes, which bounds what a bad length can reserve.
    if (!in.number(class_id) || class_id >= items || !in.number(length) || length > items ||
        length > in.bytes.size() / 2) {
      return false;
    }
    std::vector<ARL::tagPairFold> row(static_cast<std::size_t>(length));
    for (ARL::tagPairFold& pair : row) {
      if (!in.number(pair.count) || !in.number(pair.slices)) return false;
    }
    // try_emplace does not replace an existing row, so a class number that comes twice is noticed
    // here and fails.
    if (!fold.pairs.try_emplace(static_cast<std::uint32_t>(class_id), std::move(row)).second) {
      return false;
    }
  }
  return in.bytes.empty();
}

}  // namespace ARL
