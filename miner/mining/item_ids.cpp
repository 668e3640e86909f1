#include "miner/mining/item_ids.h"

#include <algorithm>
#include <bit>
#include <exception>

namespace ARL {

namespace {

std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

std::uint64_t load4(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

constexpr std::size_t kShortName = 16;
constexpr std::size_t kFirstSlots = 4096;

// A name's length and two words of its bytes, loaded without reading past the name: a name of 8 to
// 16 bytes as its first and its last 8 bytes (overlapping), one of 5 to 7 as its first and its
// last 4 bytes, a shorter one byte by byte. With the length these words are the name itself when
// it has at most 16 bytes; a longer one keeps its first 8 bytes and the next 8 mixed with a hash of
// the rest, so equal words only say that the names may be equal.
struct tagNameWords {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  // The length, exact up to kShortName; a longer name's bytes are compared in full.
  std::uint32_t size = 0;
  // The name's id once the words are in a slot of tagFirstIds; kNoId marks an empty slot. Kept
  // here so that a slot is 24 bytes.
  std::uint32_t id = kNoId;

  tagNameWords() = default;
  explicit tagNameWords(std::string_view name) : size(static_cast<std::uint32_t>(name.size())) {
    const std::size_t length = name.size();
    const char* p = name.data();
    if (length > kShortName) {
      first = load8(p);
      second = load8(p + 8) ^ tagNameHash {}(name.substr(kShortName));
    } else if (length > 4) {
      // Without a branch on the length, which varies from name to name: from 8 bytes on, the
      // first and the last 8 bytes; below, the first and the last 4, with the first 4 again.
      const std::size_t wide = length >= 8 ? 4 : 0;
      const std::size_t back = length >= 8 ? length - 8 : 0;
      first = load4(p) | load4(p + wide) << 32;
      second = load4(p + back) | load4(p + length - 4) << 32;
    } else if (length != 0) {
      // Bytes 0, 1, length - 2 and length - 1, each index held to the name: for 1 to 4 bytes
      // these four with the length are the name, again without a branch on the length.
      const auto byte = [p](std::size_t k) {
        return std::uint64_t{static_cast<unsigned char>(p[k])};
      };
      const std::size_t one = length > 1 ? 1 : 0;
      const std::size_t two = length > 2 ? length - 2 : 0;
      first = byte(0) | byte(one) << 8 | byte(two) << 16 | byte(length - 1) << 24;
    }
  }

  bool same_words(const tagNameWords& other) const {
    return first == other.first && second == other.second && size == other.size;
  }

  // A hash whose high bits are spread: three independent multiplies, so that the slot of a
  // table (the top bits) is known a few cycles after the words.
  std::uint64_t hash() const {
    return (first * 0x9E3779B97F4A7C15ull) ^ (second * 0xbf58476d1ce4e5b9ull) ^
           (std::uint64_t{size} * 0x94d049bb133111ebull);
  }
};

// The ids of the names met so far, in order of first appearance: an open-addressing table whose
// slots hold a name's words (tagNameWords) beside its id, so that a probe for a name of at most 16
// bytes compares two words and reads neither the name list nor the bytes of the earlier
// occurrence; a longer name compares its bytes once its words agree. It doubles when half full.
// Each thread keeps one table from slice to slice, emptied by the slots it used.
struct tagFirstIds {
  std::vector<tagNameWords> slots;
  std::vector<std::uint32_t> used;  // the slots that hold a name
  std::size_t mask = 0;
  int shift = 0;

  // Makes the table empty, of capacity slots.
  void reset(std::size_t capacity) {
    slots.clear();
    used.clear();
    resize(capacity);
  }

  // Empties the slots that hold names; a table grown past capacity slots is given back whole
  // instead, so that a slice of many names holds no memory beyond its interning. Allocates
  // nothing, so that it can run as a scope ends.
  void clear(std::size_t capacity) noexcept {
    if (slots.size() > capacity) {
      release();
      return;
    }
    for (const std::uint32_t s : used) slots[s].id = kNoId;
    used.clear();
  }

  // Gives the table's memory back; the next use makes it anew. After an interning that failed
  // half-way (an allocation refused while growing), the slots and the list of used ones may
  // disagree, so nothing of them is kept.
  void release() noexcept {
    std::vector<tagNameWords>().swap(slots);
    std::vector<std::uint32_t>().swap(used);
  }

  std::size_t slot_of(const tagNameWords& words) const {
    return static_cast<std::size_t>(words.hash() >> shift);
  }

  void resize(std::size_t capacity) {
    std::vector<tagNameWords> old = std::move(slots);
    slots.assign(capacity, tagNameWords{});
    mask = capacity - 1;
    shift = 64 - std::countr_zero(capacity);
    used.clear();
    for (const tagNameWords& slot : old) {
      if (slot.id == kNoId) continue;
      std::size_t s = slot_of(slot);
      while (slots[s].id != kNoId) s = (s + 1) & mask;
      slots[s] = slot;
      used.push_back(static_cast<std::uint32_t>(s));
    }
  }

  // Writes the id of every name of items to ids, in order, giving a new name the next id
  // (names.size()) and adding it to names.
  void intern(std::span<const std::string_view> items, std::uint32_t* ids,
              std::vector<std::string_view>& names) {
    // The table's shape in locals: stores through ids could otherwise alias it.
    tagNameWords* table = slots.data();
    std::size_t table_mask = mask;
    int table_shift = shift;
    for (const std::string_view name : items) {
      tagNameWords words(name);
      std::size_t s = static_cast<std::size_t>(words.hash() >> table_shift);
      for (; table[s].id != kNoId; s = (s + 1) & table_mask) {
        if (table[s].same_words(words) &&
            (name.size() <= kShortName || names[table[s].id] == name)) {
          break;
        }
      }
      if (table[s].id == kNoId) {
        words.id = static_cast<std::uint32_t>(names.size());
        table[s] = words;
        used.push_back(static_cast<std::uint32_t>(s));
        names.push_back(name);
        if (2 * names.size() > slots.size()) {
          resize(2 * slots.size());
          table = slots.data();
          table_mask = mask;
          table_shift = shift;
        }
        *ids++ = words.id;
      } else {
        *ids++ = table[s].id;
      }
    }
  }
};

// Puts the names of ids, given in any order, into item order and sets null_id; returns, per id
// of the given order, the id of its name in the new one. The items are left to the caller.
std::vector<std::uint32_t> sort_names(tagItemIds& ids) {
  // Sorted by their first 8 bytes as a big-endian number, then by length, which is the item order
  // for names of up to 8 bytes; longer names with equal first bytes compare in full.
  struct tagSortKey {
    std::uint64_t prefix;
    std::uint32_t size;
    std::uint32_t id;
  };
  std::vector<tagSortKey> keys(ids.names.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const std::string_view name = ids.names[i];
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    }
    keys[i] = {prefix, static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), 9)), i};
  }
  std::sort(keys.begin(), keys.end(), [&ids](const tagSortKey& a, const tagSortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.size <= 8 || b.size <= 8) return a.size < b.size;
    return ids.names[a.id] < ids.names[b.id];
  });
  std::vector<std::uint32_t> by_name(keys.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = keys[i].id;
  std::vector<std::uint32_t> renumber(by_name.size());
  std::vector<std::string_view> sorted(by_name.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) {
    renumber[by_name[i]] = i;
    sorted[i] = ids.names[by_name[i]];
  }
  ids.names = std::move(sorted);
  ids.null_id = find_id(ids, ARL::kRootItem);
  return renumber;
}

// Renumbers the ids of ids, given in any order of their names, so that they ascend in item
// order, and sets null_id.
void renumber_in_item_order(tagItemIds& ids) {
  const std::vector<std::uint32_t> renumber = sort_names(ids);
  for (std::uint32_t& x : ids.items) x = renumber[x];
}

// renumber_in_item_order for a slice just interned, telling in the same pass whether a
// transaction holds an item twice: seen[id] is one more than the last transaction that held id, a
// stamp per item that is never cleared in between.
void renumber_and_check_sets(tagItemIds& ids) {
  const std::vector<std::uint32_t> renumber = sort_names(ids);
  std::vector<std::uint32_t> seen(renumber.size(), 0);
  std::uint32_t* const items = ids.items.data();
  const std::size_t* const starts = ids.starts.data();
  std::uint32_t repeat = 0;
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const auto stamp = static_cast<std::uint32_t>(j + 1);
    for (std::size_t k = starts[j]; k < starts[j + 1]; ++k) {
      const std::uint32_t x = renumber[items[k]];
      items[k] = x;
      repeat |= seen[x] == stamp ? 1u : 0u;
      seen[x] = stamp;
    }
  }
  ids.repeat_free = repeat == 0;
}

}  // namespace

tagItemIds intern_items(std::span<const ItemList> transactions) {
  return intern_items(view_slice_items(transactions));
}

tagItemIds intern_items(const tagSliceItems& transactions) {
  tagItemIds ids;
  const std::size_t total = transactions.items.size();
  ids.items.resize(total);
  ids.starts.assign(transactions.starts.begin(), transactions.starts.end());

  // First pass: ids in order of first appearance, later renumbered into item order.
  // A slice mostly holds a few hundred distinct names: with ten times the slots most lookups take
  // one probe, where every further probe is a branch mispredicted.
  thread_local tagFirstIds first_ids;
  if (first_ids.slots.size() != kFirstSlots) first_ids.reset(kFirstSlots);
  struct tagEmptyAfter {
    tagFirstIds& table;
    int exceptions = std::uncaught_exceptions();
    ~tagEmptyAfter() {
      if (std::uncaught_exceptions() > exceptions) {
        table.release();
      } else {
        table.clear(kFirstSlots);
      }
    }
  } empty_after{first_ids};
  first_ids.intern(transactions.items, ids.items.data(), ids.names);

  renumber_and_check_sets(ids);
  return ids;
}

void add_interned_piece(tagPiecewiseIds& all, const tagSliceItems& piece) {
  // The piece interned on its own, then its few distinct ids mapped to the run's: one lookup per
  // distinct name of the piece instead of one per item.
  const tagItemIds local = intern_items(piece);
  std::vector<std::uint32_t> global(local.names.size());
  for (std::size_t i = 0; i < local.names.size(); ++i) {
    const std::string_view name = local.names[i];
    auto at = all.id_of.find(name);
    if (at == all.id_of.end()) {
      const std::string_view kept = all.held.emplace_back(name);
      at = all.id_of.emplace(kept, static_cast<std::uint32_t>(all.ids.names.size())).first;
      all.ids.names.push_back(kept);
    }
    global[i] = at->second;
  }
  tagItemIds& ids = all.ids;
  const std::size_t base = ids.items.size();
  ids.items.reserve(base + local.items.size());
  for (const std::uint32_t x : local.items) ids.items.push_back(global[x]);
  for (std::size_t j = 1; j < local.starts.size(); ++j)
    ids.starts.push_back(base + local.starts[j]);
}

void finish_interned_pieces(tagPiecewiseIds& all) {
  renumber_in_item_order(all.ids);
  // The ids no longer follow the order of first appearance.
  all.id_of.clear();
}

std::uint32_t find_id(const tagItemIds& ids, std::string_view item) {
  const auto at = std::lower_bound(ids.names.begin(), ids.names.end(), item);
  if (at == ids.names.end() || *at != item) return kNoId;
  return static_cast<std::uint32_t>(at - ids.names.begin());
}

}  // namespace ARL
