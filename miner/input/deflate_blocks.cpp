#include "miner/input/deflate_blocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

namespace ARL {

namespace {

// The bits of the data, read from the low bit of each byte up: a buffer of at least 56 bits
// after each refill. Bytes past the data read as the padding's; next may pass the data's end by
// a few bytes, which the inflation then refuses.
struct tagBits {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;
  std::uint64_t buffer = 0;
  unsigned count = 0;
};

std::uint64_t load_word(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The bits read until the padding would be read past: the inflation is out of data then.
bool overrun(const tagBits& bits) { return bits.next > bits.size + kDeflatePadding - 8; }

void refill(tagBits& bits) {
  if (overrun(bits)) {
    // Past the padding nothing is read, and the inflation stops at its next check.
    bits.count = 63;
    return;
  }
  bits.buffer |= load_word(bits.bytes + bits.next) << bits.count;
  bits.next += (63 - bits.count) >> 3;
  bits.count |= 56;
}

std::uint64_t bit_position(const tagBits& bits) { return bits.next * 8 - bits.count; }

void seek(tagBits& bits, std::uint64_t bit) {
  bits.next = static_cast<std::size_t>(bit / 8);
  bits.buffer = 0;
  bits.count = 0;
  refill(bits);
  const unsigned skip = static_cast<unsigned>(bit % 8);
  bits.buffer >>= skip;
  bits.count -= skip;
}

// Takes count bits (at most 32, with enough in the buffer).
std::uint32_t take(tagBits& bits, unsigned count) {
  const auto value = static_cast<std::uint32_t>(bits.buffer & ((std::uint64_t{1} << count) - 1));
  bits.buffer >>= count;
  bits.count -= count;
  return value;
}

// A canonical Huffman code as a table of the primary bits' entries, with subtables of the bits
// past them for longer codes. An entry holds its symbol (or subtable offset) in its low 16 bits,
// the bits it takes in the next 8, and kLink with the subtable's bits above them; 0 is no code.
constexpr std::uint32_t kLink = 1u << 24;
struct tagHuffman {
  std::vector<std::uint32_t> table;
  unsigned primary = 0;
};

constexpr unsigned kMaxCodeBits = 15;

std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
  std::uint32_t reversed = 0;
  for (unsigned i = 0; i < length; ++i) {
    reversed = reversed << 1 | (code & 1);
    code >>= 1;
  }
  return reversed;
}

// Builds the code of lengths (0 for a symbol without one); false when the lengths make no prefix
// code as zlib reads them: over-subscribed, or incomplete unless only one code of one bit (and
// never for the code lengths' own code, complete).
// Whether lengths make a prefix code as build_code takes them; sets the count of each length and
// the longest.
bool lengths_valid(std::span<const std::uint8_t> lengths, bool complete,
                   std::array<unsigned, kMaxCodeBits + 1>& counts, unsigned& longest) {
  counts.fill(0);
  for (const std::uint8_t length : lengths) ++counts[length];
  counts[0] = 0;
  longest = 0;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    if (counts[length] != 0) longest = length;
  }
  if (longest == 0) return !complete;
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = left * 2 - static_cast<int>(counts[length]);
    if (left < 0) return false;
  }
  return left == 0 || (!complete && longest == 1);
}

bool build_code(tagHuffman& code, std::span<const std::uint8_t> lengths, unsigned primary,
                bool complete, const std::uint32_t* meanings = nullptr) {
  std::array<unsigned, kMaxCodeBits + 1> counts{};
  unsigned longest = 0;
  const bool valid = lengths_valid(lengths, complete, counts, longest);
  code.primary = std::max(1u, std::min(primary, longest));
  code.table.assign(std::size_t{1} << code.primary, 0);
  if (!valid || longest == 0) return valid;
  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    next[length + 1] = (next[length] + counts[length]) << 1;
  }
  const unsigned sub_bits = longest > code.primary ? longest - code.primary : 0;
  const std::uint32_t primary_mask = (1u << code.primary) - 1;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    const std::uint32_t reversed = reverse_bits(next[length]++, length);
    const auto leaf = [&](unsigned bits) {
      return (meanings != nullptr ? meanings[symbol] : static_cast<std::uint32_t>(symbol)) |
             bits << 16;
    };
    if (length <= code.primary) {
      for (std::uint32_t at = reversed; at <= primary_mask; at += 1u << length) {
        code.table[at] = leaf(length);
      }
      continue;
    }
    // The link is read before the table grows, which moves it.
    std::uint32_t link = code.table[reversed & primary_mask];
    if (link == 0) {
      link = kLink | sub_bits << 16 | static_cast<std::uint32_t>(code.table.size());
      code.table[reversed & primary_mask] = link;
      code.table.resize(code.table.size() + (std::size_t{1} << sub_bits), 0);
    }
    const std::size_t offset = link & 0xffff;
    const unsigned rest = length - code.primary;
    for (std::uint32_t at = reversed >> code.primary; at < (1u << sub_bits); at += 1u << rest) {
      code.table[offset + at] = leaf(rest);
    }
  }
  return true;
}

// Decodes one code and returns its entry, 0 for bits that are no code. The buffer holds at
// least 15 bits.
std::uint32_t decode_entry(tagBits& bits, const tagHuffman& code) {
  const std::uint32_t* table = code.table.data();
  std::uint32_t entry = table[bits.buffer & ((1u << code.primary) - 1)];
  if ((entry & kLink) != 0) {
    bits.buffer >>= code.primary;
    bits.count -= code.primary;
    const unsigned sub_bits = entry >> 16 & 0xff;
    entry = table[(entry & 0xffff) + (bits.buffer & ((1u << sub_bits) - 1))];
  }
  const unsigned length = entry >> 16 & 0xff;
  if (length == 0) return 0;
  bits.buffer >>= length;
  bits.count -= length;
  return entry;
}

// Decodes one symbol; false for bits that are no code. The buffer holds at least 15 bits.
bool decode_symbol(tagBits& bits, const tagHuffman& code, unsigned& symbol) {
  const std::uint32_t entry = decode_entry(bits, code);
  if (entry == 0) return false;
  symbol = entry & 0xffff;
  return true;
}

// The lengths and distances of RFC 1951 3.2.5: each code's base and extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLiteralBits = 10;
constexpr unsigned kDistanceBits = 8;

// What a literal/length or distance symbol means, in its code's entries: a value (the byte, the
// base length or distance) in the low 16 bits, its extra bits above kLink, and its kind on top.
enum SymbolKind : std::uint32_t { kLiteral = 0, kLength = 1, kEnd = 2, kInvalid = 3 };
constexpr unsigned kExtraShift = 25;
constexpr unsigned kKindShift = 29;

constexpr std::array<std::uint32_t, 288> kLiteralMeanings = [] {
  std::array<std::uint32_t, 288> meanings{};
  for (std::uint32_t symbol = 0; symbol < meanings.size(); ++symbol) {
    if (symbol < 256) {
      meanings[symbol] = symbol;
    } else if (symbol == kEndOfBlock) {
      meanings[symbol] = kEnd << kKindShift;
    } else if (symbol - 257 < kLengthBase.size()) {
      meanings[symbol] = kLengthBase[symbol - 257] |
                         std::uint32_t{kLengthExtra[symbol - 257]} << kExtraShift |
                         kLength << kKindShift;
    } else {
      meanings[symbol] = kInvalid << kKindShift;
    }
  }
  return meanings;
}();

constexpr std::array<std::uint32_t, 32> kDistanceMeanings = [] {
  std::array<std::uint32_t, 32> meanings{};
  for (std::uint32_t symbol = 0; symbol < meanings.size(); ++symbol) {
    meanings[symbol] = symbol < kDistanceBase.size()
                           ? kDistanceBase[symbol] | std::uint32_t{kDistanceExtra[symbol]}
                                                         << kExtraShift
                           : kInvalid << kKindShift;
  }
  return meanings;
}();

struct tagCodes {
  tagHuffman literal;
  tagHuffman distance;
};

// The fixed block's codes (RFC 1951 3.2.6), made once.
const tagCodes& fixed_codes() {
  static const tagCodes codes = [] {
    tagCodes made;
    std::array<std::uint8_t, 288> literal{};
    std::fill(literal.begin(), literal.begin() + 144, 8);
    std::fill(literal.begin() + 144, literal.begin() + 256, 9);
    std::fill(literal.begin() + 256, literal.begin() + 280, 7);
    std::fill(literal.begin() + 280, literal.end(), 8);
    std::array<std::uint8_t, 30> distance{};
    distance.fill(5);
    build_code(made.literal, literal, kLiteralBits, false, kLiteralMeanings.data());
    build_code(made.distance, distance, kDistanceBits, false, kDistanceMeanings.data());
    return made;
  }();
  return codes;
}

// Reads a dynamic block's header after its three first bits into codes (only checks it, without
// build); false for one that makes no valid codes.
bool read_dynamic_header(tagBits& bits, tagCodes& codes, tagHuffman& lengths_code,
                         bool build = true) {
  refill(bits);
  const unsigned literals = take(bits, 5) + 257;
  const unsigned distances = take(bits, 5) + 1;
  const unsigned length_codes = take(bits, 4) + 4;
  if (literals > 286 || distances > 30) return false;
  std::array<std::uint8_t, 19> code_lengths{};
  for (unsigned i = 0; i < length_codes; ++i) {
    if (bits.count < 3) refill(bits);
    code_lengths[kLengthOrder[i]] = static_cast<std::uint8_t>(take(bits, 3));
  }
  if (!build_code(lengths_code, code_lengths, 7, true)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  const unsigned total = literals + distances;
  unsigned at = 0;
  while (at < total) {
    if (bits.count < 32) refill(bits);
    unsigned symbol = 0;
    if (!decode_symbol(bits, lengths_code, symbol)) return false;
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    unsigned times = 0;
    if (symbol == 16) {
      if (at == 0) return false;
      repeated = lengths[at - 1];
      times = 3 + take(bits, 2);
    } else if (symbol == 17) {
      times = 3 + take(bits, 3);
    } else {
      times = 11 + take(bits, 7);
    }
    if (at + times > total) return false;
    std::fill_n(lengths.begin() + at, times, repeated);
    at += times;
  }
  if (lengths[kEndOfBlock] == 0) return false;
  std::array<unsigned, kMaxCodeBits + 1> counts{};
  unsigned longest = 0;
  if (!lengths_valid(std::span(lengths.data(), literals), false, counts, longest) ||
      !lengths_valid(std::span(lengths.data() + literals, distances), false, counts, longest)) {
    return false;
  }
  if (!build) return true;
  return build_code(codes.literal, std::span(lengths.data(), literals), kLiteralBits, false,
                    kLiteralMeanings.data()) &&
         build_code(codes.distance, std::span(lengths.data() + literals, distances), kDistanceBits,
                    false, kDistanceMeanings.data());
}

// Makes room for at least count more symbols.
template <typename Symbol>
void reserve_more(tagSymbolBuffer<Symbol>& buffer, std::size_t count) {
  if (buffer.size + count <= buffer.capacity) return;
  const std::size_t capacity = std::max(buffer.capacity * 2, buffer.size + count);
  auto data = std::make_unique_for_overwrite<Symbol[]>(capacity);
  if (buffer.size > 0) std::memcpy(data.get(), buffer.data.get(), buffer.size * sizeof(Symbol));
  buffer.data = std::move(data);
  buffer.capacity = capacity;
}

// The most symbols one code writes, and the room a match's copy may write past its end.
constexpr std::size_t kCopyStep = 16;
constexpr std::size_t kLongestMatch = 258 + kCopyStep;

// Copies a match of length symbols from from to to, which follows it by the match's distance:
// kCopyStep bytes at a time (past the match's end) when the distance is at least that, as each
// step then reads only symbols already written; else one symbol at a time.
template <typename Symbol>
void copy_match(Symbol* to, const Symbol* from, std::size_t length) {
  constexpr std::size_t step = kCopyStep / sizeof(Symbol);
  if (static_cast<std::size_t>(to - from) >= step) {
    for (std::size_t i = 0; i < length; i += step) std::memcpy(to + i, from + i, kCopyStep);
  } else {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

// Inflates the symbols of a fixed or dynamic block with codes into out, up to its end-of-block
// code; false at bits that are no code, a length or distance code no block may use, or the data's
// end.
template <typename Symbol>
bool inflate_codes(tagBits& bits, const tagCodes& codes, tagSymbolBuffer<Symbol>& out) {
  for (;;) {
    if (overrun(bits)) return false;
    reserve_more(out, kLongestMatch);
    Symbol* const data = out.data.get();
    std::size_t size = out.size;
    // Many codes per buffer check: each takes at most 48 bits, the buffer holds 56 after a refill.
    const std::size_t room = out.capacity - kLongestMatch;
    while (size <= room) {
      if (bits.count < 48) {
        if (overrun(bits)) break;
        refill(bits);
      }
      const std::uint32_t entry = decode_entry(bits, codes.literal);
      const std::uint32_t kind = entry >> kKindShift;
      if (entry != 0 && kind == kLiteral) {
        data[size++] = static_cast<Symbol>(entry & 0xff);
        continue;
      }
      if (kind == kEnd) {
        out.size = size;
        return !overrun(bits);
      }
      if (entry == 0 || kind == kInvalid) return false;
      const std::size_t length = (entry & 0xffff) + take(bits, entry >> kExtraShift & 15);
      const std::uint32_t far = decode_entry(bits, codes.distance);
      if (far == 0 || far >> kKindShift == kInvalid) return false;
      const std::size_t distance = (far & 0xffff) + take(bits, far >> kExtraShift & 15);
      // The buffer starts with a whole window, so every distance reaches a symbol of it.
      copy_match(data + size, data + size - distance, length);
      size += length;
    }
    out.size = size;
  }
}

// Copies a stored block after its three first bits into out; false when its length does not
// match its complement or the data ends before its bytes.
template <typename Symbol>
bool copy_stored(tagBits& bits, tagSymbolBuffer<Symbol>& out) {
  take(bits, bits.count % 8);
  if (bits.count < 32) refill(bits);
  const std::uint32_t length = take(bits, 16);
  const std::uint32_t complement = take(bits, 16);
  if ((length ^ 0xffff) != complement) return false;
  // The whole bytes left in the buffer come first, then the data's.
  const std::size_t from = static_cast<std::size_t>(bit_position(bits) / 8);
  if (from + length > bits.size) {
    // Cut short: the inflation sees the data's end.
    bits.next = bits.size + kDeflatePadding;
    return false;
  }
  reserve_more(out, length);
  Symbol* to = out.data.get() + out.size;
  for (std::uint32_t i = 0; i < length; ++i) to[i] = bits.bytes[from + i];
  out.size += length;
  seek(bits, (from + std::uint64_t{length}) * 8);
  return true;
}

// Inflates one block, its header first, into out; sets final for the final block.
template <typename Symbol>
bool inflate_block(tagBits& bits, tagCodes& codes, tagHuffman& lengths_code,
                   tagSymbolBuffer<Symbol>& out, bool& final) {
  if (bits.count < 3) refill(bits);
  final = take(bits, 1) != 0;
  switch (take(bits, 2)) {
    case 0:
      return copy_stored(bits, out);
    case 1:
      return inflate_codes(bits, fixed_codes(), out);
    case 2:
      return read_dynamic_header(bits, codes, lengths_code) && inflate_codes(bits, codes, out);
    default:
      return false;
  }
}

// Readies a buffer with a window of symbols: markers for wide, the last wide symbols for bytes.
void start_wide(tagSymbolBuffer<std::uint16_t>& wide, std::size_t expected) {
  wide.size = 0;
  reserve_more(wide, std::max(3 * kDeflateWindow, expected) + kDeflateWindow);
  for (std::size_t i = 0; i < kDeflateWindow; ++i) {
    wide.data[i] = static_cast<std::uint16_t>(kWindowMarker + i);
  }
  wide.size = kDeflateWindow;
}

// Whether the last window of wide symbols holds no marker; if one does, from how many symbols on
// it can hold none.
bool window_clear(const tagSymbolBuffer<std::uint16_t>& wide, std::size_t& clear_from) {
  if (wide.size < clear_from) return false;
  const std::uint16_t* data = wide.data.get();
  for (std::size_t at = wide.size; at > wide.size - kDeflateWindow; --at) {
    if (data[at - 1] >= kWindowMarker) {
      clear_from = at + kDeflateWindow;
      return false;
    }
  }
  return true;
}

// The state of one inflation, reused by a search from bit to bit.
struct tagInflation {
  tagCodes codes;
  tagHuffman lengths_code;
};

void inflate_from(const tagDeflateData& data, std::uint64_t start, std::uint64_t stop,
                  tagInflated& out, tagInflation& state) {
  tagBits bits{.bytes = data.bytes, .size = data.size};
  seek(bits, start);
  start_wide(out.wide, out.expected_size);
  out.bytes.size = 0;
  bool narrow = false;
  std::size_t clear_from = 2 * kDeflateWindow;
  std::uint64_t at = start;
  for (;;) {
    if (at >= stop) {
      out.end = InflateEnd::stopped;
      break;
    }
    bool final = false;
    const bool ok = narrow ? inflate_block(bits, state.codes, state.lengths_code, out.bytes, final)
                           : inflate_block(bits, state.codes, state.lengths_code, out.wide, final);
    at = bit_position(bits);
    const std::uint64_t data_bits = std::uint64_t{data.size} * 8;
    if (!ok || at > data_bits) {
      // A block that failed near the data's end, or read past it, may only be cut short by
      // where the data was cut: more is asked for while the file has more.
      const bool near_end = overrun(bits) || at + 64 > data_bits;
      out.end = !data.at_end && near_end ? InflateEnd::need_input : InflateEnd::corrupt;
      break;
    }
    if (final) {
      out.end = InflateEnd::final_block;
      break;
    }
    if (!narrow && window_clear(out.wide, clear_from)) {
      narrow = true;
      out.bytes.size = 0;
      reserve_more(out.bytes, std::max(3 * kDeflateWindow, out.expected_size) + kDeflateWindow);
      const std::uint16_t* last = out.wide.data.get() + out.wide.size - kDeflateWindow;
      for (std::size_t i = 0; i < kDeflateWindow; ++i) {
        out.bytes.data[i] = static_cast<unsigned char>(last[i]);
      }
      out.bytes.size = kDeflateWindow;
    }
  }
  out.end_bit = at;
}

}  // namespace

std::span<const std::uint16_t> tagInflated::wide_output() const {
  if (wide.size <= kDeflateWindow) return {};
  return {wide.data.get() + kDeflateWindow, wide.size - kDeflateWindow};
}

std::span<const unsigned char> tagInflated::byte_output() const {
  if (bytes.size <= kDeflateWindow) return {};
  return {bytes.data.get() + kDeflateWindow, bytes.size - kDeflateWindow};
}

void deflate_inflate(const tagDeflateData& data, std::uint64_t start, std::uint64_t stop,
                     tagInflated& out) {
  tagInflation state;
  inflate_from(data, start, stop, out, state);
}

std::uint64_t deflate_find_and_inflate(const tagDeflateData& data, std::uint64_t from,
                                       std::uint64_t limit, std::uint64_t stop, tagInflated& out) {
  // The Kraft sums (in 128ths) of four code lengths' code lengths of 3 bits each.
  static const std::array<std::uint8_t, 4096> kraft = [] {
    std::array<std::uint8_t, 4096> sums{};
    for (unsigned bits = 0; bits < sums.size(); ++bits) {
      unsigned sum = 0;
      for (unsigned i = 0; i < 4; ++i) {
        const unsigned length = bits >> (3 * i) & 7;
        if (length != 0) sum += 1u << (7 - length);
      }
      sums[bits] = static_cast<std::uint8_t>(sum);
    }
    return sums;
  }();
  tagInflation state;
  const std::uint64_t end = std::min<std::uint64_t>(limit, std::uint64_t{data.size} * 8);
  // The bits are looked at 48 starts at a time: a word's bits give, for each start, whether its
  // first 13 bits could begin a dynamic block (type 2, at most 286 literal and 30 distance
  // codes), and only those starts are looked at further.
  constexpr unsigned kStarts = 48;
  for (std::uint64_t base = from / 8 * 8; base < end; base += kStarts) {
    const std::uint64_t word = load_word(data.bytes + base / 8);
    std::uint64_t starts =
        (~word >> 1) & (word >> 2) & ~(word >> 4 & word >> 5 & word >> 6 & word >> 7) &
        ~(word >> 9 & word >> 10 & word >> 11 & word >> 12) & ((std::uint64_t{1} << kStarts) - 1);
    if (base < from) starts &= ~((std::uint64_t{1} << (from - base)) - 1);
    if (end - base < kStarts) starts &= (std::uint64_t{1} << (end - base)) - 1;
    for (; starts != 0; starts &= starts - 1) {
      const std::uint64_t at = base + static_cast<unsigned>(std::countr_zero(starts));
      const std::uint64_t head = load_word(data.bytes + at / 8) >> (at % 8);
      const unsigned length_codes = static_cast<unsigned>(head >> 13 & 15) + 4;
      const std::uint64_t lengths = load_word(data.bytes + (at + 17) / 8) >> ((at + 17) % 8);
      unsigned sum = 0;
      unsigned i = 0;
      for (; i + 4 <= std::min(length_codes, 16u); i += 4) sum += kraft[lengths >> (3 * i) & 0xfff];
      if (i < length_codes) {
        // The rest, up to three lengths, the last of them past the word for 19 of them.
        const std::uint64_t rest =
            length_codes == 19 ? load_word(data.bytes + (at + 17 + 48) / 8) >> ((at + 17 + 48) % 8)
                               : lengths >> (3 * i);
        sum += kraft[rest & ((1u << (3 * (length_codes - i))) - 1)];
      }
      if (sum != 128) continue;
      tagBits bits{.bytes = data.bytes, .size = data.size};
      seek(bits, at + 3);
      if (!read_dynamic_header(bits, state.codes, state.lengths_code, false)) continue;
      inflate_from(data, at, stop, out, state);
      if (out.end != InflateEnd::corrupt) return at;
    }
  }
  return limit;
}

bool deflate_resolve(std::span<const std::uint16_t> symbols, std::span<const char> window,
                     char* into) {
  // Each symbol's byte from a table: the bytes themselves, then the window's.
  std::array<char, kWindowMarker + kDeflateWindow> table{};
  for (unsigned byte = 0; byte < kWindowMarker; ++byte) table[byte] = static_cast<char>(byte);
  const std::size_t missing = kDeflateWindow - window.size();
  if (!window.empty()) {
    std::memcpy(table.data() + kWindowMarker + missing, window.data(), window.size());
  }
  // A window shorter than a whole one: no marker may name a byte before it. Checked first, as
  // into may be the symbols' memory.
  if (missing > 0 && std::any_of(symbols.begin(), symbols.end(), [&](std::uint16_t symbol) {
        return symbol >= kWindowMarker && symbol < kWindowMarker + missing;
      })) {
    return false;
  }
  const std::size_t count = symbols.size();
  const std::uint16_t* from = symbols.data();
  // Runs of symbols without a marker, the most of them, are narrowed as they stand.
  constexpr std::size_t kRun = 32;
  std::size_t i = 0;
  for (; i + kRun <= count; i += kRun) {
    std::uint16_t all = 0;
    for (std::size_t j = 0; j < kRun; ++j) all |= from[i + j];
    if (all < kWindowMarker) {
      for (std::size_t j = 0; j < kRun; ++j) into[i + j] = static_cast<char>(from[i + j]);
    } else {
      for (std::size_t j = 0; j < kRun; ++j) into[i + j] = table[from[i + j]];
    }
  }
  for (; i < count; ++i) into[i] = table[from[i]];
  return true;
}

}  // namespace ARL
