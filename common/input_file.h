#ifndef LODE_COMMON_INPUT_FILE_H_
#define LODE_COMMON_INPUT_FILE_H_

#include <functional>
#include <string>
#include <string_view>

// Reads the regular file at path from its start in chunks and hands every chunk, in file order,
// to on_chunk. on_chunk returns false to stop reading early (the rest of the file is not read).
// Returns true when the file was read to its end or on_chunk stopped it. Returns false, with the
// system's reason text in reason, when the file cannot be opened for reading, is not a regular
// file (a directory, a FIFO, a device), or a read fails; chunks handed over before a failing read
// stay handed over.
bool read_file_chunks(const std::string& path,
                      const std::function<bool(std::string_view chunk)>& on_chunk,
                      std::string& reason);

#endif  // LODE_COMMON_INPUT_FILE_H_
