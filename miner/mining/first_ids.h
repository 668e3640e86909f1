#ifndef LODE_MINER_MINING_FIRST_IDS_H_
#define LODE_MINER_MINING_FIRST_IDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ARL {

// The ids of the item names of one mining call in order of first appearance: the table that
// interning looks every item up in, held here so that a parser can look each item up as it finds
// it. Its lookup is inlined into the loop that calls it.

// Hashes an item name by 8-byte words: names are short, and this inlines where the library's
// string hash is a call per name.
struct tagNameHash {
  std::size_t operator()(std::string_view name) const {
    constexpr std::uint64_t kMix = 0xbf58476d1ce4e5b9ull;
    std::uint64_t h = name.size();
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, name.data() + i, 8);
      h = (h ^ word) * kMix;
      h ^= h >> 31;
    }
    if (i < name.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, name.data() + i, name.size() - i);
      h = (h ^ word) * kMix;
      h ^= h >> 31;
    }
    return static_cast<std::size_t>(h);
  }
};

// Marks "no item" and "no node" wherever an id or a node index is expected.
inline constexpr std::uint32_t kNoId = ~std::uint32_t{0};

// A name's length and two words of its bytes, in one of two encodings; a table holds the words of
// one of them at a time, the one its caller looks names up by.
// - Of a name's view (of): a name of 8 to 16 bytes as its first and its last 8 bytes
//   (overlapping), one of 5 to 7 as its first and its last 4 bytes, a shorter one by bytes 0, 1,
//   length - 2 and length - 1, all loaded without reading past the name and without a branch on
//   the length within each of these classes.
// - Of bytes that may be read 8 at a time (of_bytes): a name of up to 8 bytes as its bytes in the
//   first word (little-endian, the bytes past the name zero) and a second word of zero, one of 9
//   to 16 as its first and its last 8 bytes: a load and a mask for each word.
// With the length, either is the name itself when it has at most 16 bytes. A longer name keeps
// its first 8 bytes and the next 8 mixed with a hash of the rest in both, so equal words only say
// that the names may be equal.
struct tagNameWords {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  // The length, exact up to kShortName; a longer name's bytes are compared in full.
  std::uint32_t size = 0;
  // The name's id once the words are in a slot of tagFirstIds; kNoId marks an empty slot. Kept
  // here so that a slot is 24 bytes.
  std::uint32_t id = kNoId;

  static constexpr std::size_t kShortName = 16;
  static constexpr std::uint64_t kFirstMix = 0x9E3779B97F4A7C15ull;
  static constexpr std::uint64_t kSecondMix = 0xbf58476d1ce4e5b9ull;
  static constexpr std::uint64_t kSizeMix = 0x94d049bb133111ebull;

  // The words of name by the first encoding.
  static tagNameWords of(std::string_view name) {
    const std::size_t length = name.size();
    const char* const p = name.data();
    if (length > kShortName) return of_long(p, length);
    tagNameWords words;
    words.size = static_cast<std::uint32_t>(length);
    if (length > 4) {
      // Without a branch on the length, which varies from name to name: from 8 bytes on, the
      // first and the last 8 bytes; below, the first and the last 4, with the first 4 again.
      const std::size_t wide = length >= 8 ? 4 : 0;
      const std::size_t back = length >= 8 ? length - 8 : 0;
      words.first = load4(p) | load4(p + wide) << 32;
      words.second = load4(p + back) | load4(p + length - 4) << 32;
    } else if (length != 0) {
      // Bytes 0, 1, length - 2 and length - 1, each index held to the name: for 1 to 4 bytes
      // these four with the length are the name, again without a branch on the length.
      const std::size_t one = length > 1 ? 1 : 0;
      const std::size_t two = length > 2 ? length - 2 : 0;
      words.first = byte(p) | byte(p + one) << 8 | byte(p + two) << 16 | byte(p + length - 1) << 24;
    }
    return words;
  }

  // The words of the name of size bytes at p by the second encoding.
  // REQUIRES: size >= 1, and 8 bytes from p readable.
  static tagNameWords of_bytes(const char* p, std::size_t size) {
    if (size > kShortName) return of_long(p, size);
    tagNameWords words;
    words.size = static_cast<std::uint32_t>(size);
    words.first = narrow_word(p, size);
    // The last 8 bytes of a name of 9 to 16, otherwise a load of the first 8 bytes masked away.
    const std::size_t back = size > 8 ? size - 8 : 0;
    words.second = load8(p + back) & (size > 8 ? ~std::uint64_t{0} : 0);
    return words;
  }

  // The first word of the second encoding: the first 8 bytes at p, those from size on zero.
  // REQUIRES: size >= 1, and 8 bytes from p readable.
  static std::uint64_t narrow_word(const char* p, std::size_t size) {
    const std::size_t in_first = size < 8 ? size : 8;
    return load8(p) & (~std::uint64_t{0} >> (64 - 8 * in_first));
  }

  bool same_words(const tagNameWords& other) const {
    return first == other.first && second == other.second && size == other.size;
  }

  // A hash whose high bits are spread: three independent multiplies, so that the slot of a
  // table (the top bits) is known a few cycles after the words.
  std::uint64_t hash() const {
    return (first * kFirstMix) ^ (second * kSecondMix) ^ (std::uint64_t{size} * kSizeMix);
  }

 private:
  static std::uint64_t load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  }
  static std::uint64_t load4(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
  }
  static std::uint64_t byte(const char* at) { return static_cast<unsigned char>(*at); }
  static tagNameWords of_long(const char* p, std::size_t size) {
    tagNameWords words;
    words.size = static_cast<std::uint32_t>(size);
    words.first = load8(p);
    words.second =
        load8(p + 8) ^ tagNameHash {}(std::string_view(p + kShortName, size - kShortName));
    return words;
  }
};

// An open-addressing table whose slots hold a name's words (tagNameWords) beside its id, so that a
// probe for a name of at most 16 bytes compares two words and reads neither the name list nor the
// bytes of the earlier occurrence; a longer name compares its bytes once its words agree. It
// doubles when half full.
struct tagFirstIds {
  std::vector<tagNameWords> slots;
  std::vector<std::uint32_t> used;  // the slots that hold a name
  std::size_t mask = 0;
  std::size_t shift = 0;

  // Makes the table empty, of capacity slots (a power of two).
  void reset(std::size_t capacity);

  // Empties the slots that hold names; a table grown past capacity slots is given back whole
  // instead, so that a slice of many names holds no memory beyond its interning. Allocates
  // nothing, so that it can run as a scope ends.
  void clear(std::size_t capacity) noexcept;

  // Gives the table's memory back; the next use makes it anew. After an interning that failed
  // half-way (an allocation refused while growing), the slots and the list of used ones may
  // disagree, so nothing of them is kept.
  void release() noexcept;

  // Returns the id of the name of words, spelled name; a name not met before is given the next
  // id, names.size(), and added to names.
  std::uint32_t id_of(const tagNameWords& words, std::string_view name,
                      std::vector<std::string_view>& names) {
    const tagNameWords* const table = slots.data();
    for (std::size_t s = static_cast<std::size_t>(words.hash() >> shift);; s = (s + 1) & mask) {
      const tagNameWords& slot = table[s];
      if (slot.id == kNoId) return add(words, s, name, names);
      if (slot.same_words(words) &&
          (words.size <= tagNameWords::kShortName || names[slot.id] == name)) {
        return slot.id;
      }
    }
  }

  // Returns the id of the name of size bytes whose words by the second encoding are first and 0,
  // or kNoId when it has none yet: the lookup of a name of at most 8 bytes, with two words to
  // compare and no second word to hash.
  // REQUIRES: 1 <= size <= 8.
  std::uint32_t find_narrow(std::uint64_t first, std::size_t size) const {
    const tagNameWords* const table = slots.data();
    const std::uint64_t h = (first * tagNameWords::kFirstMix) ^ (size * tagNameWords::kSizeMix);
    for (std::size_t s = static_cast<std::size_t>(h >> shift);; s = (s + 1) & mask) {
      const tagNameWords& slot = table[s];
      if (slot.id == kNoId || (slot.first == first && slot.size == size)) return slot.id;
    }
  }

  // Returns the id of a name of at most 16 bytes of words, or kNoId when it has none yet.
  // REQUIRES: words.size <= tagNameWords::kShortName.
  std::uint32_t find_short(const tagNameWords& words) const {
    const tagNameWords* const table = slots.data();
    for (std::size_t s = static_cast<std::size_t>(words.hash() >> shift);; s = (s + 1) & mask) {
      const tagNameWords& slot = table[s];
      if (slot.id == kNoId || slot.same_words(words)) return slot.id;
    }
  }

 private:
  // Puts words into the empty slot s under the next id; grows the table when half full.
  std::uint32_t add(tagNameWords words, std::size_t s, std::string_view name,
                    std::vector<std::string_view>& names);
  void resize(std::size_t capacity);
};

// The slots a table starts with and is kept at between mining calls. A slice mostly holds a few
// hundred distinct names: with ten times the slots most lookups take one probe, where every
// further probe is a branch mispredicted.
inline constexpr std::size_t kFirstIdSlots = 4096;

// The calling thread's table, kept from one mining call to the next, for the length of a scope:
// empty at its start, emptied again at its end (given back when the scope ends by an exception).
class tagThreadFirstIds {
 public:
  tagThreadFirstIds();
  ~tagThreadFirstIds();
  tagThreadFirstIds(const tagThreadFirstIds&) = delete;
  tagThreadFirstIds& operator=(const tagThreadFirstIds&) = delete;

  tagFirstIds& table() { return table_; }

 private:
  tagFirstIds& table_;
  int exceptions_;
};

}  // namespace ARL

#endif  // LODE_MINER_MINING_FIRST_IDS_H_
