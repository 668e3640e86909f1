#ifndef LODE_MINER_ORDERLINES_KEY_LOG_H_
#define LODE_MINER_ORDERLINES_KEY_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ARL {

// Keys that come in ascending order (key_less), kept front-coded: each after the length of the
// prefix it shares with the one before, so that the keys of a file sorted by key cost a few bytes
// each (about 3 for the numbers 2, 4, ... 2,000,000) and a key that comes again is still found
// exactly. A key of one value that is the number after the one before (in decimal, without
// leading zeros) only counts on in the entry before it, so that numbers that follow one another
// (invoices 1 to 1,000,000) cost nothing more.
struct tagKeyLog {
  // The keys of the transaction columns in each key (encode_key's parts).
  std::size_t parts = 1;
  // Entries in blocks of kKeyLogBlock bytes (one longer entry alone in its own), so that the
  // log grows without copying itself. An entry is the varints of the length it shares with the
  // entry before and of the rest, the rest, then (for every entry but the last) the varint of
  // the numbers that follow it.
  std::vector<std::string> blocks;
  // Where the entries that share no prefix start (block, offset), and their numbers: every
  // kKeyLogRestart-th entry, and the first of each log spliced on (key_log_splice).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> restarts;
  std::vector<std::size_t> restart_entries;
  // The last key, and the key of the last entry (which numbers may follow).
  std::string last;
  std::string last_entry;
  // Entries, keys, and the numbers that follow the last entry so far.
  std::size_t size = 0;
  std::size_t keys = 0;
  std::size_t open_run = 0;
};

inline constexpr std::size_t kKeyLogBlock = std::size_t{64} << 10;
inline constexpr std::size_t kKeyLogRestart = 32;

// Returns whether key a comes before key b, both encoded from parts values (encode_key): value
// by value, the shorter value first and values of one length in byte order, so that numbers
// written without leading zeros ascend as numbers do.
bool key_less(std::string_view a, std::string_view b, std::size_t parts);

// Returns whether key may be appended: the log is empty or key comes after its last key.
bool key_log_takes(const tagKeyLog& log, std::string_view key);

// Appends key. REQUIRES: key_log_takes(log, key).
void key_log_append(tagKeyLog& log, std::string_view key);

// Appends the keys of segment, a log of its own, after those of log, as key_log_append would one
// by one, copying its bytes, so that a log of some keys may be made on another thread and joined
// in order. REQUIRES: segment is empty or its first key comes after log's last.
void key_log_splice(tagKeyLog& log, const tagKeyLog& segment);

// Returns whether key is in the log.
bool key_log_contains(const tagKeyLog& log, std::string_view key);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_KEY_LOG_H_
