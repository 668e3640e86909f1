/*
 * Keeps ascending keys as compact entries and answers whether a key is among them. Appending
 * either lengthens the last entry's run of consecutive numbers or closes that run and writes a new
 * entry. Lookup halves the range of restarts, then decodes entries forward from the one it lands
 * on. Splicing copies another log's blocks and shifts its restarts to match. The last entry's
 * count is not in the blocks but in open_run, so it has to be written out before more entries go
 * in, and lookup takes it from there.
 */
#include "miner/orderlines/key_log.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ARL {

namespace {

// So "9" comes before "10", which plain byte order would turn round.
bool value_less(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The next value of a key of several parts: its 8-byte length, then its bytes.
std::string_view next_value(std::string_view& key) {
  std::uint64_t size = 0;
  std::memcpy(&size, key.data(), sizeof size);
  const std::string_view value = key.substr(sizeof size, size);
  key.remove_prefix(sizeof size + size);
  return value;
}

// Seven bits to a byte, the lowest first, the top bit set while more follow: 300 becomes 0xac
// 0x02.
void put_varint(std::string& out, std::size_t n) {
  for (; n >= 0x80; n >>= 7) out += static_cast<char>((n & 0x7f) | 0x80);
  out += static_cast<char>(n);
}

std::size_t get_varint(const std::string& in, std::size_t& at) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return n;
  }
}

// The value of a key that is a number in decimal without leading zeros, of at most 18 digits (so
// that one more still fits), or -1.
std::int64_t number_of(std::string_view key) {
  // "0" is a number but "007" is not: a run is rebuilt by counting, which would lose the zeros.
  if (key.empty() || key.size() > 18 || (key[0] == '0' && key.size() > 1)) return -1;
  std::int64_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whether key is the number after last.
bool follows(std::string_view last, std::string_view key) {
  const std::int64_t before = number_of(last);
  // Without the test of before, a last key that is no number (-1) would seem to be followed by
  // "0".
  return before >= 0 && number_of(key) == before + 1;
}

// Ends the log's last entry: writes the count of numbers that follow it after it.
void close_last_entry(tagKeyLog& log) {
  if (log.size == 0) return;
  put_varint(log.blocks.back(), log.open_run);
  log.open_run = 0;
}

// Decodes the entry at (block, at) onto key (the key before it) and moves past it.
void decode_entry(const tagKeyLog& log, std::size_t& block, std::size_t& at, std::string& key) {
  // An entry and its count never straddle two blocks, so the end of a block can only fall between
  // entries.
  if (at == log.blocks[block].size()) {
    ++block;
    at = 0;
  }
  const std::string& bytes = log.blocks[block];
  const std::size_t shared = get_varint(bytes, at);
  const std::size_t suffix = get_varint(bytes, at);
  // What is left of the key before is the shared prefix; at a restart that is nothing, so any key
  // may be passed in.
  key.resize(shared);
  key.append(bytes, at, suffix);
  at += suffix;
}

}  // namespace

bool key_less(std::string_view a, std::string_view b, std::size_t parts) {
  if (parts == 1) return value_less(a, b);
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string_view x = next_value(a);
    const std::string_view y = next_value(b);
    if (x != y) return value_less(x, y);
  }
  return false;
}

bool key_log_takes(const tagKeyLog& log, std::string_view key) {
  return log.size == 0 || key_less(log.last, key, log.parts);
}

void key_log_append(tagKeyLog& log, std::string_view key) {
  assert(key_log_takes(log, key));
  ++log.keys;
  // Only last moves on here; last_entry stays, since the next entry's prefix is taken from it. The
  // keys 8, 9, 10, 12 make two entries: "8" with a count of 2, then "12".
  if (log.parts == 1 && log.size > 0 && follows(log.last, key)) {
    ++log.open_run;
    log.last.assign(key);
    return;
  }
  // The count has to come directly after its entry, so it is written before a new block may be
  // started, even if it takes the old one past kKeyLogBlock.
  close_last_entry(log);
  const bool restart =
      log.restart_entries.empty() || log.size - log.restart_entries.back() >= kKeyLogRestart;
  std::size_t shared = 0;
  if (!restart) {
    const std::size_t most = std::min(key.size(), log.last_entry.size());
    while (shared < most && key[shared] == log.last_entry[shared]) ++shared;
  }
  std::string entry;
  put_varint(entry, shared);
  put_varint(entry, key.size() - shared);
  entry.append(key.substr(shared));
  if (log.blocks.empty() || log.blocks.back().size() + entry.size() > kKeyLogBlock) {
    log.blocks.emplace_back().reserve(std::max(kKeyLogBlock, entry.size()));
  }
  std::string& block = log.blocks.back();
  // Noted once the block is chosen and before the entry goes in, so that the offset is where the
  // entry starts.
  if (restart) {
    log.restarts.emplace_back(static_cast<std::uint32_t>(log.blocks.size() - 1),
                              static_cast<std::uint32_t>(block.size()));
    log.restart_entries.push_back(log.size);
  }
  block += entry;
  log.last.assign(key);
  log.last_entry.assign(key);
  ++log.size;
}

bool key_log_contains(const tagKeyLog& log, std::string_view key) {
  if (log.size == 0 || key_less(log.last, key, log.parts)) return false;
  // The last restart whose key is not after key; a restart's entry shares nothing, so its key is
  // read alone.
  std::string probe;
  const auto restart_key = [&](std::size_t r) {
    std::size_t block = log.restarts[r].first;
    std::size_t at = log.restarts[r].second;
    probe.clear();
    decode_entry(log, block, at, probe);
    return probe;
  };
  std::size_t low = 0;
  std::size_t high = log.restarts.size();
  // The restart at low is not after key, unless low is still 0; then a key before the whole log is
  // turned away at the first entry decoded.
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    if (key_less(key, restart_key(mid), log.parts)) {
      high = mid;
    } else {
      low = mid;
    }
  }
  std::size_t block = log.restarts[low].first;
  std::size_t at = log.restarts[low].second;
  std::string current;
  // Runs are made only in logs of one part, so otherwise no number is looked for.
  const std::int64_t number = log.parts == 1 ? number_of(key) : -1;
  const std::size_t end = low + 1 < log.restarts.size() ? log.restart_entries[low + 1] : log.size;
  for (std::size_t n = log.restart_entries[low]; n < end; ++n) {
    decode_entry(log, block, at, current);
    if (current == key) return true;
    // Entries ascend, so none further on can hold key.
    if (key_less(key, current, log.parts)) return false;
    // The entry stands for itself and the numbers that follow it, run of them.
    const std::size_t run = n + 1 == log.size ? log.open_run : get_varint(log.blocks[block], at);
    // For "8" with a run of 2, "10" is 2 away and found, "11" is 3 away and not. The difference is
    // not negative, as current is not after key here.
    if (run > 0 && number >= 0 && static_cast<std::uint64_t>(number - number_of(current)) <= run) {
      return true;
    }
  }
  return false;
}

void key_log_splice(tagKeyLog& log, const tagKeyLog& segment) {
  if (segment.size == 0) return;
  // The segment's first entry shares no prefix, so it can follow any entry, but log's open count
  // must be written before it.
  close_last_entry(log);
  std::size_t r = 0;
  for (std::size_t b = 0; b < segment.blocks.size(); ++b) {
    const std::string& bytes = segment.blocks[b];
    if (log.blocks.empty() || log.blocks.back().size() + bytes.size() > kKeyLogBlock) {
      log.blocks.emplace_back().reserve(std::max(kKeyLogBlock, bytes.size()));
    }
    std::string& block = log.blocks.back();
    // Each segment block is copied whole into one block, so its restarts all shift alike: one at
    // 5, copied behind 10,000 bytes, is then at 10,005.
    const std::size_t offset = block.size();
    block += bytes;
    for (; r < segment.restarts.size() && segment.restarts[r].first == b; ++r) {
      log.restarts.emplace_back(static_cast<std::uint32_t>(log.blocks.size() - 1),
                                static_cast<std::uint32_t>(offset + segment.restarts[r].second));
      log.restart_entries.push_back(log.size + segment.restart_entries[r]);
    }
  }
  log.last = segment.last;
  log.last_entry = segment.last_entry;
  // Added only after the loop, which numbers the segment's restarts from log's old size.
  log.size += segment.size;
  log.keys += segment.keys;
  // The segment's last count was not in its bytes, so it stays open here and later keys can carry
  // the run on.
  log.open_run = segment.open_run;
}

}  // namespace ARL
