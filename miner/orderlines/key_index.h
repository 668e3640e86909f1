#ifndef LODE_MINER_ORDERLINES_KEY_INDEX_H_
#define LODE_MINER_ORDERLINES_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ARL {

// The keys of order lines' transactions, numbered in the order they first came: their bytes back
// to back in one string and an open-addressing table of their numbers, so a key costs its bytes
// and about 24 more, where a node-based map of strings costs several allocations per key.
struct tagKeyIndex {
  std::string bytes;
  // Where key n ends in bytes; key n starts where key n - 1 ends.
  std::vector<std::uint64_t> ends;
  // Per slot, the key's number plus one (0: empty), the high half of its hash, and a key of at
  // most 7 bytes itself (its bytes and its length in the top byte; kLongKey for a longer key),
  // compared first so that a probe for a short key never reads the key bytes, which lie
  // elsewhere in memory; side by side, so a probe reads one cache line.
  struct tagSlot {
    std::uint32_t number = 0;
    std::uint32_t hash = 0;
    std::uint64_t short_key = 0;
  };
  std::vector<tagSlot> slots;

  std::size_t size() const { return ends.size(); }
};

// The most keys an index holds (numbers are 32 bits, one kept for "empty").
inline constexpr std::size_t kMaxKeys = 0xfffffffe;

// Returns the number of key in index; a key not there yet is added as the next number, and added
// is set. Throws std::length_error past kMaxKeys keys.
std::uint32_t key_index_find_or_add(tagKeyIndex& index, std::string_view key, bool& added);

// Empties index, keeping its memory for the next keys.
void key_index_clear(tagKeyIndex& index);

// Returns whether key is in index.
bool key_index_contains(const tagKeyIndex& index, std::string_view key);

// Returns the bytes of the key numbered number.
// REQUIRES: number < index.size().
std::string_view key_index_key(const tagKeyIndex& index, std::uint32_t number);

// Writes into key (emptied first) one string that tells the values of parts apart: a single value
// as it is, several each after its length, so ("a,b", "c") and ("a", "b,c") differ.
void encode_key(std::span<const std::string_view> parts, std::string& key);

// Returns the parts that key was encoded from (encode_key), parts of them; they view key.
std::vector<std::string_view> decode_key(std::string_view key, std::size_t parts);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_KEY_INDEX_H_
