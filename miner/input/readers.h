#ifndef LODE_MINER_INPUT_READERS_H_
#define LODE_MINER_INPUT_READERS_H_

#include <string>

#include "common/status.h"
#include "miner/mining/items.h"

// Reads into classes the class names of the list file at file_name: the names of the tokens of
// its first line, in order, duplicates included; later lines are ignored. Fails with "cannot read
// '<file_name>': <reason>", classes empty, when the file cannot be read.
[[nodiscard]] tagStatus read_class_list(const std::string& file_name, ItemList& classes);

// Reads into dataset the transactions of the dataset file at file_name, one per line in file
// order, each with the comma-separated items of its line. Lines of any length are read whole; a
// carriage return before a line feed is not part of the line; an empty line is an empty
// transaction; a final line feed does not start another transaction. The file may be anything
// that open_dataset_source accepts: a regular file, a pipe, FIFO or device, gzip or zstd data.
// Fails with "cannot read '<file_name>': <reason>", dataset empty, when the file cannot be read
// or fails while being read (the system's text, "corrupt gzip data" and the like).
// show_progress draws the progress line (progress.h) on standard error while reading, erased
// before the routine returns.
[[nodiscard]] tagStatus read_dataset(const std::string& file_name, TransactionList& dataset,
                                     bool show_progress = false);

#endif  // LODE_MINER_INPUT_READERS_H_
