#ifndef LODE_MINER_INPUT_READERS_H_
#define LODE_MINER_INPUT_READERS_H_

#include <string>

#include "miner/mining/items.h"

// Why a file could not be read; ok stays true when it was read.
struct tagReadStatus {
  bool ok = true;
  std::string reason;
};

// Returns the class names of the list file at file_name: the names of the tokens of its first
// line, in order, duplicates included; later lines are ignored. A file that cannot be read gives
// an empty list and, when status is given, status->ok = false with the system's reason.
ItemList read_class_list(std::string file_name, tagReadStatus* status = nullptr);

// Returns the transactions of the dataset file at file_name, one per line in file order, each with
// the comma-separated items of its line. Lines of any length are read whole; a carriage return
// before a line feed is not part of the line; an empty line is an empty transaction; a final line
// feed does not start another transaction. A file that cannot be read, or fails while being read,
// gives an empty list and, when status is given, status->ok = false with the system's reason
// ("corrupt gzip data" and the like for a compressed file). The file may be anything that
// open_dataset_source accepts: a regular file, a pipe, FIFO or device, gzip or zstd data.
// show_progress draws the progress line (progress.h) on standard error while reading, erased
// before the routine returns.
TransactionList read_dataset(std::string file_name, tagReadStatus* status = nullptr,
                             bool show_progress = false);

#endif  // LODE_MINER_INPUT_READERS_H_
