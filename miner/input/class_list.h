#ifndef LODE_MINER_INPUT_CLASS_LIST_H_
#define LODE_MINER_INPUT_CLASS_LIST_H_

#include <atomic>
#include <string>

#include "common/status.h"
#include "miner/mining/items.h"

namespace ARL {

// Reads into classes the class names of the list file at file_name: the names of the tokens of
// its first line, in order, duplicates included; later lines are ignored. Fails with "cannot read
// '<file_name>': <reason>", classes empty, when the file cannot be read. The file may be a
// regular file, a pipe or FIFO (such as a process substitution's /dev/fd/N; a FIFO is waited for
// until its writer comes) or a character device. stop, when given, is the run's stop flag, which
// ends the waits for a FIFO's writer or a stream's bytes with status_stopped() (read_file_chunks).
[[nodiscard]] tagStatus read_class_list(const std::string& file_name, ItemList& classes,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_CLASS_LIST_H_
