/*
 * Gives each distinct key a dense 32-bit number and finds it again by linear probing. A lookup
 * hashes the key, walks the slots from the one its low bits choose and stops at a match or an
 * empty slot; adding appends the key's bytes and their end, then fills that empty slot. A probe
 * ends only if some slot is empty, which find_or_add ensures by growing before it probes.
 * Separately, encode_key and decode_key turn several values into one such key and back.
 */
#include "miner/orderlines/key_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace ARL {

namespace {

// The mask works as a remainder only because slots is a power of two: grow starts at 64 and
// doubles.
std::size_t slot_of(std::uint64_t hash, std::size_t slots) {
  return static_cast<std::size_t>(hash) & (slots - 1);
}

// Keys that meet in a probe often agree in the low bits, which chose their slot, so the slot keeps
// the other half to tell them apart.
std::uint32_t high_half(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The short_key of a slot for key (see tagKeyIndex::tagSlot); a length of 0xff marks a long one.
constexpr std::uint64_t kLongKey = ~std::uint64_t{0};
constexpr std::size_t kShortKeyBytes = 7;

std::uint64_t short_key_of(std::string_view key) {
  if (key.size() > kShortKeyBytes) return kLongKey;
  std::uint64_t word = 0;
  // An empty view may have no bytes to copy from at all.
  if (!key.empty()) std::memcpy(&word, key.data(), key.size());
  // The length keeps "a" apart from "a" and a zero byte; being at most 7, it never gives the top
  // byte of kLongKey.
  return word | std::uint64_t{key.size()} << 56;
}

// Doubles the table (or makes its first one) and puts every key back in.
void grow(tagKeyIndex& index) {
  const std::size_t slots = std::max<std::size_t>(64, 2 * index.slots.size());
  index.slots.assign(slots, {});
  for (std::uint32_t number = 0; number < index.size(); ++number) {
    const std::string_view key = key_index_key(index, number);
    // A slot keeps only half of the hash, so the whole is computed again from the key's bytes. The
    // keys are distinct, so the first empty slot will do without comparing.
    const std::uint64_t hash = hash_of(key);
    std::size_t i = slot_of(hash, slots);
    while (index.slots[i].number != 0) i = (i + 1) & (slots - 1);
    index.slots[i] = {
        .number = number + 1, .hash = high_half(hash), .short_key = short_key_of(key)};
  }
}

// The slot that holds key, whose short_key is short_key, or the empty slot where the probe for it
// ends.
std::size_t probe(const tagKeyIndex& index, std::string_view key, std::uint64_t hash,
                  std::uint64_t short_key) {
  const std::size_t slots = index.slots.size();
  std::size_t i = slot_of(hash, slots);
  for (; index.slots[i].number != 0; i = (i + 1) & (slots - 1)) {
    const tagKeyIndex::tagSlot& slot = index.slots[i];
    if (slot.hash == high_half(hash) && slot.short_key == short_key &&
        (short_key != kLongKey || key_index_key(index, slot.number - 1) == key)) {
      break;
    }
  }
  return i;
}

}  // namespace

void key_index_clear(tagKeyIndex& index) {
  index.bytes.clear();
  index.ends.clear();
  std::fill(index.slots.begin(), index.slots.end(), tagKeyIndex::tagSlot{});
}

bool key_index_contains(const tagKeyIndex& index, std::string_view key) {
  if (index.slots.empty()) return false;
  return index.slots[probe(index, key, hash_of(key), short_key_of(key))].number != 0;
}

// With 64 slots and 32 keys in, the next call grows the table to 128, even for a key already
// there.
std::uint32_t key_index_find_or_add(tagKeyIndex& index, std::string_view key, bool& added) {
  added = false;
  // At most half the slots are used, so a probe ends soon.
  if (2 * (index.size() + 1) > index.slots.size()) grow(index);
  const std::uint64_t hash = hash_of(key);
  const std::uint64_t short_key = short_key_of(key);
  const std::size_t i = probe(index, key, hash, short_key);
  if (index.slots[i].number != 0) return index.slots[i].number - 1;
  // Thrown before the key is stored, so the index keeps the keys it had.
  if (index.size() >= kMaxKeys) throw std::length_error("too many transaction keys");
  const auto number = static_cast<std::uint32_t>(index.size());
  index.bytes.append(key);
  index.ends.push_back(index.bytes.size());
  index.slots[i] = {.number = number + 1, .hash = high_half(hash), .short_key = short_key};
  added = true;
  return number;
}

// The view points into bytes, so it holds only until a key is added or the index cleared.
std::string_view key_index_key(const tagKeyIndex& index, std::uint32_t number) {
  const std::uint64_t start = number == 0 ? 0 : index.ends[number - 1];
  return std::string_view(index.bytes).substr(start, index.ends[number] - start);
}

void encode_key(std::span<const std::string_view> parts, std::string& key) {
  key.clear();
  if (parts.size() == 1) {
    key.append(parts[0]);
    return;
  }
  for (const std::string_view part : parts) {
    const auto size = static_cast<std::uint64_t>(part.size());
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(part);
  }
}

std::vector<std::string_view> decode_key(std::string_view key, std::size_t parts) {
  if (parts == 1) return {key};
  std::vector<std::string_view> decoded;
  while (decoded.size() < parts && key.size() >= sizeof(std::uint64_t)) {
    std::uint64_t size = 0;
    std::memcpy(&size, key.data(), sizeof size);
    key.remove_prefix(sizeof size);
    // A length past the end of key is cut to what is left, and only the bytes taken are removed
    // below.
    decoded.push_back(key.substr(0, static_cast<std::size_t>(size)));
    key.remove_prefix(decoded.back().size());
  }
  return decoded;
}

}  // namespace ARL
