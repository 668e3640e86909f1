#ifndef LODE_MINER_ORDERLINES_PIECE_ROWS_H_
#define LODE_MINER_ORDERLINES_PIECE_ROWS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/status.h"
#include "miner/orderlines/key_log.h"
#include "miner/orderlines/order_columns.h"
#include "miner/orderlines/row_reader.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// A piece of order lines (bytes cut at a row end outside quotes, row_cuts.h) parsed on its own,
// so that pieces parse on many threads at once and only their joining is serial: its rows as
// runs, each run the adjacent rows of one key (every row a run of its own without transaction
// columns), with the items of each run in row order and its distinct class values.

// The columns, found from the data's first row (the header, or the first row with --no-header).
// Pieces are parsed one at a time until resolved is set; after that the shape is only read.
struct tagPieceShape {
  const tagOrderColumns* columns = nullptr;
  bool resolved = false;
  tagColumnPositions positions;
  // Shards of keys the runs are gathered in by their hash (tagPieceRuns::hashes), for
  // transactions gathered by key; 0 for rows that stream.
  std::size_t shards = 0;
  // The fields a row must have at least (every column) and at most (the header's; else any).
  std::size_t least_fields = 0;
  std::size_t most_fields = 0;
};

struct tagPieceRuns {
  // Per run, its key (encode_key; empty without transaction columns), back to back, and where
  // each ends; and the line of its first row.
  std::string keys;
  std::vector<std::size_t> key_ends;
  std::vector<std::uint64_t> lines;
  // The runs have keys (there are transaction columns); else every row is a run of its own.
  bool keyed = false;
  // With three runs or more: whether the keys of the second to the last run ascend (key_less),
  // and then those of the second to the last but one, front-coded for the joining to splice on
  // (key_log_splice) instead of appending them one at a time.
  bool ascending = false;
  tagKeyLog segment;
  // With shape.shards and keys: per run, the hash of its key (piece_key_hash); and the runs'
  // numbers grouped by the shard of their keys (key_shard), shard s's from shard_starts[s] to
  // shard_starts[s + 1], each shard's in order.
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint32_t> shard_runs;
  std::vector<std::size_t> shard_starts;
  // Per shard, its runs as the buckets take them (key_buckets_spread).
  std::vector<std::string> shard_records;
  // One transaction per run: its items, then, for every run but the first and the last, its
  // distinct class values; item_counts says where each run's items end in items.item_ends.
  tagSplitItems items;
  std::vector<std::size_t> item_counts;
  // The class values of the first run, and of the last when there are two runs or more: these
  // two runs may go on in the pieces next to this one.
  std::vector<std::string> first_classes;
  std::vector<std::string> last_classes;
  // The class values of the run being read.
  std::vector<std::string> open_classes;
  std::string key_scratch;
  std::vector<std::string_view> parts;
  // The line ends before the piece, as the parse counted them, and after it (up to the first
  // failure).
  std::uint64_t line_ends_before = 0;
  std::uint64_t line_ends_after = 0;
  // The piece's first failure; its runs hold the rows before it.
  tagStatus status;

  std::size_t run_count() const { return key_ends.size(); }
};

// Returns the key of run r.
inline std::string_view piece_run_key(const tagPieceRuns& runs, std::size_t r) {
  const std::size_t start = r == 0 ? 0 : runs.key_ends[r - 1];
  return {runs.keys.data() + start, runs.key_ends[r] - start};
}

// The most shards there may be.
inline constexpr std::size_t kMaxShards = 256;

// Returns the hash of a run's key that spreads keys over shards and buckets.
std::uint64_t piece_key_hash(std::string_view key);

// Returns the shard among shards (at most kMaxShards) of a key whose hash is hash: by the high
// half of the hash, as a key index places keys by the low one.
inline std::uint8_t key_shard(std::uint64_t hash, std::size_t shards) {
  return static_cast<std::uint8_t>(((hash >> 32) * shards) >> 32);
}

// Groups the numbers of the runs by the shard among shards of their hashes (runs.hashes, set),
// into runs.shard_runs and runs.shard_starts.
void piece_group_shards(std::size_t shards, tagPieceRuns& runs);

// Takes one row, found at line, into runs: the first row the shape sees resolves the columns
// (resolve_columns; a header row is then not a row of items); then check_row_fields, and the
// row's item and class value join the open run or start the next one. Returns false on a failure,
// which runs.status then holds.
bool piece_take_row(tagPieceShape& shape, tagPieceRuns& runs,
                    std::span<const std::string_view> fields, std::uint64_t line);

// Ends the open run, if any: the piece has no more rows.
void piece_end_runs(tagPieceRuns& runs);

// Empties runs for the next piece, keeping their memory.
void piece_clear_runs(tagPieceRuns& runs);

// Parses piece, bytes that start at a row start after line_ends line ends (at_start: at the
// data's start, where a byte order mark is dropped), into runs (emptied first), ended with
// piece_end_runs, setting runs.status to the first failure as row_reader.h gives it. A piece that
// holds no quote byte, not at the data's start, is split by plain_csv_rows; any other by libcsv.
// Throws std::bad_alloc.
void parse_order_piece(tagPieceShape& shape, std::string_view piece, bool at_start,
                       std::uint64_t line_ends, tagPieceRuns& runs);

// Hands the rows of bytes, CSV without any quote byte that starts at a row start after line_ends
// line ends, to take(fields, line) as row_reader.h does (fields are the bytes between delimiters,
// nothing trimmed; rows end at LF, CR LF or CR; a row of no byte is skipped), and sets
// line_ends_after to the line ends passed (count_line_ends). Stops at the first row that take
// returns false for, and returns false then. One pass over the bytes, 16 at a time where SSE2 is
// there, with no call per field.
template <typename Take>
bool plain_csv_rows(std::string_view bytes, char delimiter, std::uint64_t line_ends, Take&& take,
                    std::uint64_t& line_ends_after) {
  std::vector<std::string_view> fields;
  std::uint64_t ends = line_ends;
  const char* const end = bytes.data() + bytes.size();
  const char* field = bytes.data();
  // Takes the delimiter or line end at at.
  const auto at_special = [&](const char* at) {
    const char ch = *at;
    if (ch == delimiter) {
      fields.emplace_back(field, static_cast<std::size_t>(at - field));
      field = at + 1;
      return true;
    }
    bool taken = true;
    if (at > field || !fields.empty()) {
      fields.emplace_back(field, static_cast<std::size_t>(at - field));
      taken = take(std::span<const std::string_view>(fields), ends + 1);
      fields.clear();
    }
    field = at + 1;
    // The LF of a CR LF ends no other line; a piece never starts between the two (row_cut).
    if (ch == '\r' || at == bytes.data() || at[-1] != '\r') ++ends;
    return taken;
  };
  bool taken = true;
  const char* at = bytes.data();
#if defined(__SSE2__)
  // 16 bytes at a time: a mask of the delimiters and line ends among them.
  const __m128i delimiters = _mm_set1_epi8(delimiter);
  const __m128i feeds_16 = _mm_set1_epi8('\n');
  const __m128i returns_16 = _mm_set1_epi8('\r');
  for (; taken && end - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, delimiters), _mm_cmpeq_epi8(chunk, feeds_16)),
        _mm_cmpeq_epi8(chunk, returns_16))));
    for (; taken && mask != 0; mask &= mask - 1) taken = at_special(at + std::countr_zero(mask));
  }
#endif
  for (; taken && at < end; ++at) {
    if (*at == delimiter || *at == '\n' || *at == '\r') taken = at_special(at);
  }
  if (taken && (end > field || !fields.empty())) {
    fields.emplace_back(field, static_cast<std::size_t>(end - field));
    taken = take(std::span<const std::string_view>(fields), ends + 1);
  }
  line_ends_after = ends;
  return taken;
}

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_PIECE_ROWS_H_
