#ifndef LODE_COMMON_INPUT_FILE_H_
#define LODE_COMMON_INPUT_FILE_H_

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "common/status.h"

// Reads the regular file at path from its start in chunks and hands every chunk, in file order,
// to on_chunk. on_chunk returns false to stop reading early (the rest of the file is not read).
// Succeeds when the file was read to its end or on_chunk stopped it. Fails with "cannot read
// '<path>': <reason>" (the system's text, or "not a regular file" for a FIFO or a device) when
// the file cannot be opened for reading, is not a regular file, or a read fails; chunks handed
// over before a failing read stay handed over. With streams, a pipe or FIFO (/dev/fd/N, a
// process substitution; a FIFO without a writer is waited for, as cat waits) and a character
// device are read too, until their end or on_chunk stops. stop, when given, is a run's stop
// flag: once it is true no read starts and a wait for a FIFO's writer or a stream's bytes ends
// within kStopCheckPeriod (waiting_read.h), with status_stopped().
[[nodiscard]] tagStatus read_file_chunks(
    const std::string& path, const std::function<bool(std::string_view chunk)>& on_chunk,
    bool streams = false, const std::atomic<bool>* stop = nullptr);

// Returns whether nothing is at path: no file of that name, or a link to none (ENOENT); false
// when something is there, whether or not it can be read, and when the look itself fails
// otherwise (a folder on the way that cannot be searched).
bool path_is_missing(const std::string& path);

#endif  // LODE_COMMON_INPUT_FILE_H_
