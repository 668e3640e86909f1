// Reads the input as order lines (after a first byte that picks the block size): the rows of its
// CSV must not depend on where the blocks end, each row starts on a later line than the one
// before (a row ends at a line end: LF, CR LF or a lone CR), and where the stream form takes the
// rows (their keys adjacent), the grouping in memory must give the same transactions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "miner/orderlines/order_groups.h"
#include "miner/orderlines/row_reader.h"

namespace {

struct tagRead {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  tagStatus status;
};

tagRead read_rows(std::string_view text, std::size_t block) {
  tagRead read;
  ARL::tagRowReader rows;
  row_reader_start(rows, ',', [&read](const ARL::tagRow& row) {
    read.rows.emplace_back(row.fields.begin(), row.fields.end());
    read.lines.push_back(row.line);
    return status_ok();
  });
  read.status = status_ok();
  for (std::size_t at = 0; at < text.size() && read.status.ok; at += block) {
    read.status = ARL::row_reader_feed(rows, text.substr(at, block));
  }
  if (read.status.ok) read.status = ARL::row_reader_finish(rows);
  ARL::row_reader_free(rows);
  return read;
}

std::vector<std::vector<std::string>> unpack(const ARL::tagSplitItems& split) {
  std::vector<std::vector<std::string>> out;
  const ARL::tagSliceItems items = view_split_items(split);
  for (std::size_t j = 0; j < items.transaction_count(); ++j) {
    const auto t = items.transaction(j);
    out.emplace_back(t.begin(), t.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = std::size_t{1} + (data[0] & 0x3f);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const tagRead whole = read_rows(text, text.size() + 1);
  const tagRead cut = read_rows(text, block);
  FUZZ_CHECK(whole.status.ok == cut.status.ok);
  FUZZ_CHECK(whole.status.kind == cut.status.kind);
  FUZZ_CHECK(whole.status.message == cut.status.message);
  FUZZ_CHECK(whole.rows == cut.rows);
  FUZZ_CHECK(whole.lines == cut.lines);
  for (std::size_t i = 1; i < whole.lines.size(); ++i)
    FUZZ_CHECK(whole.lines[i - 1] < whole.lines[i]);
  if (!whole.status.ok) return 0;

  // Field 1 is the key, field 2 the item and field 3 the class value, where a row has them.
  ARL::tagOrderGroups groups;
  ARL::tagOrderStream stream;
  bool adjacent = true;
  ARL::tagSplitItems streamed;
  for (std::size_t r = 0; r < whole.rows.size(); ++r) {
    const std::vector<std::string>& row = whole.rows[r];
    const std::vector<std::string_view> key = {row[0]};
    const std::string_view item = row.size() > 1 ? std::string_view(row[1]) : std::string_view();
    const std::string_view value = row.size() > 2 ? std::string_view(row[2]) : std::string_view();
    ARL::order_add_row(groups, key, item, value);
    if (adjacent) adjacent = ARL::order_stream_row(stream, key, item, value, whole.lines[r]).ok;
    if (adjacent) ARL::order_stream_take(stream, block, streamed);
  }
  if (!adjacent) return 0;
  ARL::order_stream_finish(stream);
  while (ARL::order_stream_ready(stream) > 0) ARL::order_stream_take(stream, block, streamed);
  ARL::tagSplitItems grouped;
  ARL::order_take_groups(groups, whole.rows.size() + 1, grouped);
  FUZZ_CHECK(unpack(grouped) == unpack(streamed));
  return 0;
}
