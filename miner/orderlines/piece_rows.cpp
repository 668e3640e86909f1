/*
 * Turns one piece of CSV text into runs, a run being adjacent rows with the same key, so that
 * pieces can be parsed apart and joined later. parse_order_piece clears the runs, picks a row
 * parser by whether quotes may occur, and passes each row to piece_take_row, which extends the
 * open run or ends it and starts another. Once the text is used up the last run is ended, and
 * ascending keys and shard lists are worked out. The shape carries the resolved columns from the
 * first row to later pieces, so that row must be parsed before pieces run side by side.
 */
#include "miner/orderlines/piece_rows.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "miner/orderlines/key_index.h"

namespace ARL {

namespace {

// Ends run r, which is not the last of its piece unless the piece has ended too.
void end_run(tagPieceRuns& runs, std::size_t r, bool last) {
  // Counted before class values are added below, so the count leaves them out.
  runs.item_counts.push_back(runs.items.item_ends.size());
  // The first and last runs may continue in a neighbouring piece, so their class values are kept
  // aside instead of becoming items here. A piece's only run is run 0 and fills first_classes
  // alone.
  if (r == 0) {
    runs.first_classes = std::move(runs.open_classes);
  } else if (last) {
    runs.last_classes = std::move(runs.open_classes);
  } else {
    for (const std::string& value : runs.open_classes) split_add_item(runs.items, value);
  }
  runs.open_classes.clear();
  split_end_transaction(runs.items);
}

// Sets runs.ascending and runs.segment.
void find_ascending(const tagPieceShape& shape, tagPieceRuns& runs) {
  const std::size_t count = runs.run_count();
  if (!runs.keyed || count < 3) return;
  const std::size_t parts = shape.positions.transaction.size();
  // Only the inner runs go into the segment, but the last key is compared too: with four runs, 1
  // is checked against 2 and 2 against 3, then 1 and 2 are logged. A repeated key fails the strict
  // comparison.
  for (std::size_t r = 1; r + 1 < count; ++r) {
    if (!key_less(piece_run_key(runs, r), piece_run_key(runs, r + 1), parts)) return;
  }
  runs.ascending = true;
  runs.segment.parts = parts;
  for (std::size_t r = 1; r + 1 < count; ++r) key_log_append(runs.segment, piece_run_key(runs, r));
}

// Whether keys a and b are the same bytes: compared here, byte by byte while they are as short
// as order numbers are, as each row's key is compared with the run's and most are equal.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  constexpr std::size_t kShort = 16;
  if (a.size() > kShort) return a == b;
  unsigned differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differ |=
        static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  }
  return differ == 0;
}

// Frees a libcsv parser however its parse ends.
struct tagRowReaderGuard {
  tagRowReader& rows;
  ~tagRowReaderGuard() { row_reader_free(rows); }
};

}  // namespace

std::uint64_t piece_key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

// A counting sort that keeps run order within a shard. Runs in shards 1, 0, 1 give shard_starts 0,
// 1, 3 and shard_runs 1, 0, 2. Needs runs.hashes filled for every run.
void piece_group_shards(std::size_t shards, tagPieceRuns& runs) {
  const std::size_t count = runs.run_count();
  runs.shard_starts.assign(shards + 1, 0);
  for (std::size_t r = 0; r < count; ++r)
    ++runs.shard_starts[key_shard(runs.hashes[r], shards) + 1];
  for (std::size_t s = 0; s < shards; ++s) runs.shard_starts[s + 1] += runs.shard_starts[s];
  runs.shard_runs.resize(count);
  std::vector<std::size_t> at(runs.shard_starts.begin(), runs.shard_starts.end() - 1);
  for (std::size_t r = 0; r < count; ++r) {
    runs.shard_runs[at[key_shard(runs.hashes[r], shards)]++] = static_cast<std::uint32_t>(r);
  }
}

bool piece_take_row(tagPieceShape& shape, tagPieceRuns& runs,
                    std::span<const std::string_view> fields, std::uint64_t line) {
  const tagColumnPositions& at = shape.positions;
  if (!shape.resolved) {
    shape.resolved = true;
    runs.status = resolve_columns(*shape.columns, fields, shape.positions);
    if (!runs.status.ok) return false;
    // The highest position used decides: columns at 0 and 4 need at least 5 fields, which keeps
    // the indexing below in range.
    for (const auto& [name, position] : at.named) {
      shape.least_fields = std::max(shape.least_fields, position + 1);
    }
    shape.most_fields = at.header_fields > 0 ? at.header_fields : ~std::size_t{0};
    if (shape.columns->header) return true;
  }
  if (fields.size() < shape.least_fields || fields.size() > shape.most_fields) {
    runs.status = check_row_fields(at, fields.size(), line);
    return false;
  }
  const bool keyed = !at.transaction.empty();
  runs.keyed = keyed;
  std::string_view key;
  if (at.transaction.size() == 1) {
    key = fields[at.transaction.front()];
  } else if (keyed) {
    runs.parts.clear();
    for (const std::size_t position : at.transaction) runs.parts.push_back(fields[position]);
    encode_key(runs.parts, runs.key_scratch);
    key = runs.key_scratch;
  }
  const std::size_t count = runs.run_count();
  // Only the latest run is compared, so keys A, A, B, A make three runs. Without transaction
  // columns every row is a run of its own, with an empty key.
  if (!keyed || count == 0 || !same_key(piece_run_key(runs, count - 1), key)) {
    if (count > 0) end_run(runs, count - 1, false);
    runs.keys.append(key);
    runs.key_ends.push_back(runs.keys.size());
    runs.lines.push_back(line);
  }
  split_add_item(runs.items, fields[at.item]);
  if (at.class_column) {
    const std::string_view value = fields[*at.class_column];
    if (!value.empty() && std::find(runs.open_classes.begin(), runs.open_classes.end(), value) ==
                              runs.open_classes.end()) {
      runs.open_classes.emplace_back(value);
    }
  }
  return true;
}

void piece_end_runs(tagPieceRuns& runs) {
  // item_counts has one entry per ended run, so it falls short only while a run is open; with no
  // rows nothing happens.
  if (runs.item_counts.size() < runs.run_count()) end_run(runs, runs.run_count() - 1, true);
}

void piece_clear_runs(tagPieceRuns& runs) {
  runs.keys.clear();
  runs.key_ends.clear();
  runs.lines.clear();
  split_clear(runs.items);
  runs.item_counts.clear();
  runs.first_classes.clear();
  runs.last_classes.clear();
  runs.open_classes.clear();
  runs.ascending = false;
  runs.segment = tagKeyLog{};
  runs.hashes.clear();
  runs.shard_runs.clear();
  runs.shard_starts.clear();
  for (std::string& records : runs.shard_records) records.clear();
  runs.status = status_ok();
}

void parse_order_piece(tagPieceShape& shape, std::string_view piece, bool at_start,
                       std::uint64_t line_ends, tagPieceRuns& runs) {
  piece_clear_runs(runs);
  runs.line_ends_before = line_ends;
  const auto take = [&shape, &runs](std::span<const std::string_view> fields, std::uint64_t line) {
    return piece_take_row(shape, runs, fields, line);
  };
  const char delimiter = shape.columns->delimiter;
  if (!at_start && std::memchr(piece.data(), '"', piece.size()) == nullptr) {
    plain_csv_rows(piece, delimiter, line_ends, take, runs.line_ends_after);
  } else {
    tagRowReader rows;
    const tagRowReaderGuard guard{rows};
    const RowSink sink = [&](const tagRow& row) {
      return take(row.fields, row.line) ? status_ok() : runs.status;
    };
    if (at_start) {
      row_reader_start(rows, delimiter, sink);
    } else {
      row_reader_start_piece(rows, delimiter, sink, line_ends);
    }
    runs.status = row_reader_feed(rows, piece);
    if (runs.status.ok) runs.status = row_reader_finish(rows);
    // Read before the guard frees the reader at the end of this block.
    runs.line_ends_after = rows.ends_before_block;
  }
  piece_end_runs(runs);
  find_ascending(shape, runs);
  if (shape.shards > 0 && runs.keyed) {
    runs.hashes.resize(runs.run_count());
    for (std::size_t r = 0; r < runs.run_count(); ++r) {
      runs.hashes[r] = piece_key_hash(piece_run_key(runs, r));
    }
    piece_group_shards(shape.shards, runs);
  }
}

}  // namespace ARL
