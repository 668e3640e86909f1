#include "miner/orderlines/key_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace ARL {

namespace {

std::size_t slot_of(std::uint64_t hash, std::size_t slots) {
  return static_cast<std::size_t>(hash) & (slots - 1);
}

std::uint32_t high_half(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

// Doubles the table (or makes its first one) and puts every key back in.
void grow(tagKeyIndex& index) {
  const std::size_t slots = std::max<std::size_t>(64, 2 * index.slots.size());
  index.slots.assign(slots, {});
  for (std::uint32_t number = 0; number < index.size(); ++number) {
    const std::uint64_t hash = hash_of(key_index_key(index, number));
    std::size_t i = slot_of(hash, slots);
    while (index.slots[i].number != 0) i = (i + 1) & (slots - 1);
    index.slots[i] = {.number = number + 1, .hash = high_half(hash)};
  }
}

// The slot that holds key, or the empty slot where the probe for it ends.
std::size_t probe(const tagKeyIndex& index, std::string_view key, std::uint64_t hash) {
  const std::size_t slots = index.slots.size();
  std::size_t i = slot_of(hash, slots);
  for (; index.slots[i].number != 0; i = (i + 1) & (slots - 1)) {
    if (index.slots[i].hash == high_half(hash) &&
        key_index_key(index, index.slots[i].number - 1) == key) {
      break;
    }
  }
  return i;
}

}  // namespace

bool key_index_contains(const tagKeyIndex& index, std::string_view key) {
  if (index.slots.empty()) return false;
  return index.slots[probe(index, key, hash_of(key))].number != 0;
}

std::uint32_t key_index_find_or_add(tagKeyIndex& index, std::string_view key, bool& added) {
  added = false;
  // At most half the slots are used, so a probe ends soon.
  if (2 * (index.size() + 1) > index.slots.size()) grow(index);
  const std::uint64_t hash = hash_of(key);
  const std::size_t i = probe(index, key, hash);
  if (index.slots[i].number != 0) return index.slots[i].number - 1;
  if (index.size() >= kMaxKeys) throw std::length_error("too many transaction keys");
  const auto number = static_cast<std::uint32_t>(index.size());
  index.bytes.append(key);
  index.ends.push_back(index.bytes.size());
  index.slots[i] = {.number = number + 1, .hash = high_half(hash)};
  added = true;
  return number;
}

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
    decoded.push_back(key.substr(0, static_cast<std::size_t>(size)));
    key.remove_prefix(decoded.back().size());
  }
  return decoded;
}

}  // namespace ARL
