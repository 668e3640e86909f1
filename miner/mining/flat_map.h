#ifndef LODE_MINER_MINING_FLAT_MAP_H_
#define LODE_MINER_MINING_FLAT_MAP_H_

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace ARL {

// An open-addressing hash map from keys to 32-bit values, for the per-call indexes of the miner
// (item names to ids, trie children). Keys and values sit in two flat arrays probed linearly, so
// an insert allocates nothing until the table grows, where a node-based map allocates per entry.
// Values must not be kEmpty. One thread inserts; once filled, a map may be read from many.
template <typename Key, typename Hash>
struct tagFlatMap {
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};

  std::vector<Key> keys;
  std::vector<std::uint32_t> values;
  std::size_t size = 0;

  // Makes room for expected entries without growing.
  explicit tagFlatMap(std::size_t expected) { rehash(std::bit_ceil(2 * expected + 2)); }

  // Returns the value of key, or kEmpty when it has none.
  std::uint32_t find(const Key& key) const {
    for (std::size_t i = slot_of(key);; i = (i + 1) & (values.size() - 1)) {
      if (values[i] == kEmpty) return kEmpty;
      if (keys[i] == key) return values[i];
    }
  }

  // Returns the value of key and false when key has one; otherwise gives key value and returns
  // value and true.
  std::pair<std::uint32_t, bool> try_emplace(const Key& key, std::uint32_t value) {
    if (2 * (size + 1) > values.size()) rehash(2 * values.size());
    std::size_t i = slot_of(key);
    for (; values[i] != kEmpty; i = (i + 1) & (values.size() - 1)) {
      if (keys[i] == key) return {values[i], false};
    }
    keys[i] = key;
    values[i] = value;
    ++size;
    return {value, true};
  }

  std::size_t slot_of(const Key& key) const {
    // Fibonacci hashing spreads the bits of a weak hash over the slot index.
    return static_cast<std::size_t>((Hash{}(key)*0x9E3779B97F4A7C15ull) >> shift);
  }

  void rehash(std::size_t capacity) {
    std::vector<Key> old_keys = std::move(keys);
    std::vector<std::uint32_t> old_values = std::move(values);
    keys.assign(capacity, Key{});
    values.assign(capacity, kEmpty);
    shift = 64 - std::countr_zero(capacity);
    size = 0;
    for (std::size_t i = 0; i < old_values.size(); ++i) {
      if (old_values[i] != kEmpty) try_emplace(old_keys[i], old_values[i]);
    }
  }

  // 64 minus the base-2 logarithm of the capacity: slot_of keeps the top bits of the product.
  int shift = 64;
};

}  // namespace ARL

#endif  // LODE_MINER_MINING_FLAT_MAP_H_
