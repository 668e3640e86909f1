#ifndef LODE_MINER_INMEMORY_DATASET_READER_H_
#define LODE_MINER_INMEMORY_DATASET_READER_H_

#include <string>

#include "common/status.h"
#include "miner/mining/items.h"

namespace ARL {

// Reads into dataset the transactions of the dataset file at file_name, one per line in file
// order, each with the items of its line (miner/slicing/line_format.h): lines of any length are
// read whole, a carriage return before a line feed is not part of the line, an empty line is an
// empty transaction, and a final line feed does not start another transaction. The file may be
// anything that open_dataset_source accepts: a regular file, a pipe, FIFO or device, gzip or zstd
// data. Fails with "cannot read '<file_name>': <reason>", dataset empty, when the file cannot be
// read or fails while being read (the system's text, "corrupt gzip data" and the like).
[[nodiscard]] tagStatus read_dataset(const std::string& file_name, TransactionList& dataset);

}  // namespace ARL

#endif  // LODE_MINER_INMEMORY_DATASET_READER_H_
