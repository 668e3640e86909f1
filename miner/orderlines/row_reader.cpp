#include "miner/orderlines/row_reader.h"

#include <algorithm>
#include <new>
#include <utility>

namespace ARL {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Nothing counts as a blank to trim: a name's bytes stay as they are, a trailing blank included.
int no_blank(unsigned char) { return 0; }

// Keeps the exception that fn throws in rows and fails rows' status, so that nothing unwinds
// through libcsv. The status only stops the parse until the exception is rethrown, and is never
// reported; its kind is memory, the failure of the callbacks' own allocations.
template <typename Fn>
void keep_thrown(tagRowReader& rows, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    rows.thrown = std::current_exception();
    rows.status = status_error(StatusKind::memory, "an exception in a CSV callback");
  }
}

void on_field(void* data, std::size_t size, void* context) {
  auto& rows = *static_cast<tagRowReader*>(context);
  if (!rows.status.ok) return;
  const std::string_view field(static_cast<const char*>(data), data == nullptr ? 0 : size);
  if (rows.field_ends.empty()) rows.row_line = rows.ends_seen + 1;
  // A field stands between a CR that ended a row and the next byte, so a LF after it is a line
  // end of its own; the field's first byte follows its opening quote or a separator.
  rows.row_ended_by_return = false;
  rows.ends_seen += count_line_ends(field, false);
  keep_thrown(rows, [&] {
    rows.field_bytes.append(field);
    rows.field_ends.push_back(rows.field_bytes.size());
  });
}

// libcsv calls this at every line end outside quotes (CSV_REPALL_NL), so CR LF ends a row at
// the CR and then reports an empty one at the LF (which ends no line of its own), and at the end
// of the data with -1.
void on_row_end(int terminator, void* context) {
  auto& rows = *static_cast<tagRowReader*>(context);
  if (rows.status.ok && !rows.field_ends.empty()) {
    keep_thrown(rows, [&] {
      rows.fields.clear();
      std::size_t start = 0;
      for (const std::size_t end : rows.field_ends) {
        rows.fields.emplace_back(rows.field_bytes.data() + start, end - start);
        start = end;
      }
      ++rows.rows;
      rows.status = rows.sink(tagRow{.fields = rows.fields, .line = rows.row_line});
    });
  }
  rows.field_bytes.clear();
  rows.field_ends.clear();
  if (terminator == '\r' || (terminator == '\n' && !rows.row_ended_by_return)) ++rows.ends_seen;
  rows.row_ended_by_return = terminator == '\r';
}

tagStatus parse(tagRowReader& rows, std::string_view bytes) {
  const std::size_t taken =
      csv_parse(&rows.parser, bytes.data(), bytes.size(), on_field, on_row_end, &rows);
  if (rows.thrown) std::rethrow_exception(std::exchange(rows.thrown, nullptr));
  if (!rows.status.ok) return rows.status;
  if (taken < bytes.size()) {
    if (csv_error(&rows.parser) == CSV_ENOMEM) throw std::bad_alloc();
    // The parser stops at the byte that breaks the quoting.
    const std::uint64_t line = rows.ends_before_block +
                               count_line_ends(bytes.substr(0, taken), rows.block_ends_in_return) +
                               1;
    rows.status = status_error(StatusKind::corrupt,
                               "line " + std::to_string(line) +
                                   ": a quote inside a field that is not quoted whole, or a byte "
                                   "after its closing quote");
    return rows.status;
  }
  rows.ends_before_block += count_line_ends(bytes, rows.block_ends_in_return);
  if (!bytes.empty()) rows.block_ends_in_return = bytes.back() == '\r';
  return status_ok();
}

}  // namespace

std::uint64_t count_line_ends(std::string_view bytes, bool after_return) {
  std::uint64_t ends = 0;
  for (const char ch : bytes) {
    if (ch == '\r' || (ch == '\n' && !after_return)) ++ends;
    after_return = ch == '\r';
  }
  return ends;
}

void row_reader_start(tagRowReader& rows, char delimiter, RowSink sink) {
  if (csv_init(&rows.parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    throw std::bad_alloc();
  }
  csv_set_delim(&rows.parser, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&rows.parser, no_blank);
  rows.sink = std::move(sink);
  rows.status = status_ok();
}

void row_reader_start_piece(tagRowReader& rows, char delimiter, RowSink sink,
                            std::uint64_t line_ends) {
  row_reader_start(rows, delimiter, std::move(sink));
  rows.ends_before_block = line_ends;
  rows.ends_seen = line_ends;
  rows.bytes_seen = kByteOrderMark.size();
}

tagStatus row_reader_feed(tagRowReader& rows, std::string_view bytes) {
  if (!rows.status.ok) return rows.status;
  // The first bytes are held back until they show whether they are a byte order mark.
  if (rows.bytes_seen < kByteOrderMark.size()) {
    const std::size_t wanted = kByteOrderMark.size() - rows.bytes_seen;
    const std::size_t taken = std::min(wanted, bytes.size());
    rows.head.append(bytes.substr(0, taken));
    rows.bytes_seen += taken;
    bytes.remove_prefix(taken);
    if (rows.bytes_seen < kByteOrderMark.size()) return status_ok();
    if (rows.head != kByteOrderMark) {
      if (tagStatus head = parse(rows, rows.head); !head.ok) return head;
    }
  }
  rows.bytes_seen += bytes.size();
  return parse(rows, bytes);
}

tagStatus row_reader_finish(tagRowReader& rows) {
  if (!rows.status.ok) return rows.status;
  // Data shorter than a byte order mark: its bytes are data all the same.
  if (rows.bytes_seen < kByteOrderMark.size()) {
    if (tagStatus head = parse(rows, rows.head); !head.ok) return head;
  }
  const int finished = csv_fini(&rows.parser, on_field, on_row_end, &rows);
  if (rows.thrown) std::rethrow_exception(std::exchange(rows.thrown, nullptr));
  if (finished != 0 && rows.status.ok) {
    rows.status = status_error(StatusKind::corrupt, "line " + std::to_string(rows.ends_seen + 1) +
                                                        ": a quoted field is not closed");
  }
  return rows.status;
}

void row_reader_free(tagRowReader& rows) { csv_free(&rows.parser); }

}  // namespace ARL
