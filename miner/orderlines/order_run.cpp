#include "miner/orderlines/order_run.h"

#include <memory>
#include <vector>

#include "miner/input/dataset_source.h"
#include "miner/input/progress.h"
#include "miner/orderlines/csv_rows.h"
#include "miner/orderlines/order_groups.h"

namespace ARL {
namespace {

// Rows are read in blocks this large when they stream: a block's transactions wait in the
// stream until the run takes them, so a small block keeps that wait short.
constexpr std::size_t kStreamingBlock = std::size_t{64} << 10;

// The reading of one dataset's rows: its source, its CSV, its columns and where rows go.
struct tagOrderReading {
  const tagOrderColumns& columns;
  std::unique_ptr<tagDatasetSource> source;
  tagProgress progress;
  tagCsvRows csv;
  // The columns' positions, known once the header (or the first row without one) is read.
  bool resolved = false;
  tagColumnPositions positions;
  std::vector<std::string_view> key;
  // Exactly one of the two takes the rows.
  tagOrderGroups* groups = nullptr;
  tagOrderStream* stream = nullptr;
  std::vector<char> buffer;
  bool ended = false;

  explicit tagOrderReading(const tagOrderColumns& order_columns);
  ~tagOrderReading() { csv_rows_free(csv); }
  tagOrderReading(const tagOrderReading&) = delete;
  tagOrderReading& operator=(const tagOrderReading&) = delete;
};

tagStatus take_row(tagOrderReading& reading, const tagCsvRow& row);

tagOrderReading::tagOrderReading(const tagOrderColumns& order_columns) : columns(order_columns) {
  csv_rows_start(csv, columns.delimiter,
                 [this](const tagCsvRow& row) { return take_row(*this, row); });
}

tagStatus take_row(tagOrderReading& reading, const tagCsvRow& row) {
  if (!reading.resolved) {
    reading.resolved = true;
    if (tagStatus found = resolve_columns(reading.columns, row.fields, reading.positions);
        !found.ok) {
      return found;
    }
    if (reading.columns.header) return status_ok();
  }
  const tagColumnPositions& at = reading.positions;
  if (tagStatus fields = check_row_fields(at, row.fields.size(), row.line); !fields.ok) {
    return fields;
  }
  reading.key.clear();
  for (const std::size_t position : at.transaction) reading.key.push_back(row.fields[position]);
  const std::string_view item = row.fields[at.item];
  const std::string_view class_value =
      at.class_column ? row.fields[*at.class_column] : std::string_view{};
  if (reading.groups != nullptr) {
    order_add_row(*reading.groups, reading.key, item, class_value);
    return status_ok();
  }
  return order_stream_row(*reading.stream, reading.key, item, class_value, row.line);
}

// Reads and parses the next block; at the end of the data, ends the CSV and the stream.
tagStatus read_next_block(tagOrderReading& reading) {
  std::size_t got = 0;
  if (tagStatus read = read_dataset_block(*reading.source, reading.buffer, got); !read.ok) {
    return read;
  }
  if (got == 0) {
    reading.ended = true;
    if (tagStatus last = csv_rows_finish(reading.csv); !last.ok) return last;
    if (reading.stream != nullptr) order_stream_finish(*reading.stream);
    return status_ok();
  }
  // The line counts transactions, as for basket files: those gathered or ended so far.
  const std::uint64_t transactions =
      reading.groups != nullptr ? reading.groups->transaction_count()
                                : reading.stream->ascending.size + reading.stream->ended.size();
  progress_update_for(reading.progress, transactions, *reading.source);
  return csv_rows_feed(reading.csv, std::string_view(reading.buffer.data(), got));
}

}  // namespace

tagStatus fp_stream_mine_order_file(const std::string& name, const tagOrderColumns& columns,
                                    const ItemList& classes, const tagStreamOptions& options,
                                    tagStreamResult& result) {
  tagOrderReading reading(columns);
  const WriterWait on_wait = [&](bool waiting) {
    progress_show_wait(options.show_progress, name, waiting);
  };
  if (tagStatus opened = open_dataset_source(name, reading.source, on_wait, progress_delay());
      !opened.ok) {
    return opened;
  }
  reading.progress = progress_start_for(options.show_progress, *reading.source);

  const bool streams = columns.sorted || columns.transaction.empty();
  tagOrderGroups groups;
  tagOrderStream stream;
  tagStatus status = status_ok();
  if (streams) {
    reading.stream = &stream;
    reading.buffer.resize(kStreamingBlock);
    const TransactionReader read_batch = [&](std::size_t max_transactions, tagSplitItems& batch) {
      while (!reading.ended && order_stream_ready(stream) < max_transactions) {
        if (tagStatus read = read_next_block(reading); !read.ok) return read;
      }
      order_stream_take(stream, max_transactions, batch);
      return status_ok();
    };
    status = fp_stream_mine_transactions(read_batch, classes, options, result);
  } else {
    reading.groups = &groups;
    reading.buffer.resize(kStreamBlockSize);
    while (!reading.ended && status.ok) status = read_next_block(reading);
    progress_finish(reading.progress);
    if (status.ok) {
      status = fp_stream_mine_transactions(order_group_reader(groups), classes, options, result);
    }
  }
  progress_finish(reading.progress);
  return status;
}

}  // namespace ARL
