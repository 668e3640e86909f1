// csv_reader: reads an order-line file in blocks through the dataset source and libcsv the way
// lodeminer does, handing each row to a taker that only counts it, and prints the number of rows.
// The benchmarks compare it with lodeminer on order lines: the part of such a run that is serial.

#include <iostream>
#include <memory>
#include <string>

#include "miner/input/dataset_source.h"
#include "miner/orderlines/row_reader.h"
#include "miner/pipeline/stream_run.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: csv_reader DATASET\n";
    return 2;
  }
  std::unique_ptr<ARL::tagDatasetSource> source;
  tagStatus status = ARL::open_dataset_source(argv[1], source);
  const auto buffer = std::make_unique_for_overwrite<char[]>(ARL::kStreamBlockSize);
  ARL::tagRowReader rows;
  std::uint64_t fields = 0;
  row_reader_start(rows, ',', [&fields](const ARL::tagRow& row) {
    fields += row.fields.size();
    return status_ok();
  });
  while (status.ok) {
    std::size_t got = 0;
    status = ARL::read_dataset_block(*source, std::span(buffer.get(), ARL::kStreamBlockSize), got);
    if (!status.ok || got == 0) break;
    status = ARL::row_reader_feed(rows, std::string_view(buffer.get(), got));
  }
  if (status.ok) status = ARL::row_reader_finish(rows);
  ARL::row_reader_free(rows);
  if (!status.ok) {
    std::cerr << "csv_reader: " << status.message << '\n';
    return 1;
  }
  std::cout << rows.rows << " rows, " << fields << " fields\n";
  return 0;
}
