#include "miner/orderlines/piece_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "miner/orderlines/key_index.h"

namespace {

// Ends run r, which is not the last of its piece unless the piece has ended too.
void end_run(tagPieceRuns& runs, std::size_t r, bool last) {
  runs.item_counts.push_back(runs.items.item_ends.size());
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

// Frees a libcsv parser however its parse ends.
struct tagCsvGuard {
  tagCsvRows& rows;
  ~tagCsvGuard() { csv_rows_free(rows); }
};

}  // namespace

std::string_view piece_run_key(const tagPieceRuns& runs, std::size_t r) {
  const std::size_t start = r == 0 ? 0 : runs.key_ends[r - 1];
  return std::string_view(runs.keys).substr(start, runs.key_ends[r] - start);
}

tagStatus piece_take_row(tagPieceShape& shape, tagPieceRuns& runs,
                         std::span<const std::string_view> fields, std::uint64_t line) {
  if (!shape.resolved) {
    shape.resolved = true;
    if (tagStatus found = resolve_columns(*shape.columns, fields, shape.positions); !found.ok) {
      return found;
    }
    if (shape.columns->header) return status_ok();
  }
  const tagColumnPositions& at = shape.positions;
  if (tagStatus checked = check_row_fields(at, fields.size(), line); !checked.ok) return checked;
  const bool keyed = !at.transaction.empty();
  runs.keyed = keyed;
  if (keyed) {
    runs.parts.clear();
    for (const std::size_t position : at.transaction) runs.parts.push_back(fields[position]);
    encode_key(runs.parts, runs.key_scratch);
  }
  const std::size_t count = runs.run_count();
  if (!keyed || count == 0 || piece_run_key(runs, count - 1) != runs.key_scratch) {
    if (count > 0) end_run(runs, count - 1, false);
    runs.keys.append(runs.key_scratch);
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
  return status_ok();
}

void piece_end_runs(tagPieceRuns& runs) {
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
  runs.status = status_ok();
}

void parse_order_piece(tagPieceShape& shape, std::string_view piece, bool at_start,
                       std::uint64_t line_feeds, tagPieceRuns& runs) {
  piece_clear_runs(runs);
  runs.line_feeds_before = line_feeds;
  const CsvRowSink sink = [&shape, &runs](const tagCsvRow& row) {
    return piece_take_row(shape, runs, row.fields, row.line);
  };
  const char delimiter = shape.columns->delimiter;
  if (!at_start && std::memchr(piece.data(), '"', piece.size()) == nullptr) {
    runs.status = plain_csv_rows(piece, delimiter, line_feeds, sink, runs.line_feeds_after);
  } else {
    tagCsvRows rows;
    const tagCsvGuard guard{rows};
    if (at_start) {
      csv_rows_start(rows, delimiter, sink);
    } else {
      csv_rows_start_piece(rows, delimiter, sink, line_feeds);
    }
    runs.status = csv_rows_feed(rows, piece);
    if (runs.status.ok) runs.status = csv_rows_finish(rows);
    runs.line_feeds_after = rows.feeds_before_block;
  }
  piece_end_runs(runs);
}

tagStatus plain_csv_rows(std::string_view bytes, char delimiter, std::uint64_t line_feeds,
                         const CsvRowSink& sink, std::uint64_t& line_feeds_after) {
  std::vector<std::string_view> fields;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  std::uint64_t feeds = line_feeds;
  tagStatus status = status_ok();
  while (at < end && status.ok) {
    const auto* feed =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* const line_end = feed == nullptr ? end : feed;
    // The rows of the line: a CR ends one too.
    for (const char* row = at; status.ok;) {
      const auto* cr = static_cast<const char*>(
          std::memchr(row, '\r', static_cast<std::size_t>(line_end - row)));
      const char* const row_end = cr == nullptr ? line_end : cr;
      if (row_end > row) {
        fields.clear();
        for (const char* field = row;;) {
          const auto* next = static_cast<const char*>(
              std::memchr(field, delimiter, static_cast<std::size_t>(row_end - field)));
          if (next == nullptr) {
            fields.emplace_back(field, static_cast<std::size_t>(row_end - field));
            break;
          }
          fields.emplace_back(field, static_cast<std::size_t>(next - field));
          field = next + 1;
        }
        status = sink(tagCsvRow{.fields = fields, .line = feeds + 1});
      }
      if (cr == nullptr) break;
      row = cr + 1;
    }
    if (feed == nullptr || !status.ok) break;
    ++feeds;
    at = feed + 1;
  }
  line_feeds_after = feeds;
  return status;
}
