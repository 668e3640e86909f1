#ifndef LODE_MINER_INPUT_PROGRESS_H_
#define LODE_MINER_INPUT_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <string_view>

#include "miner/input/dataset_source.h"

// The progress line that a long read of the dataset shows on standard error, when that is a
// terminal: "lodeminer: 42% read, 120000 transactions, 85.3 MB/s" for a plain regular file,
// "lodeminer: 120000 transactions, 512.0 MB read" for a stream or a compressed file. It appears
// once the read has lasted kProgressDelay, is redrawn in place at most every kProgressInterval,
// and holds numbers only. All routines are called from the one thread that reads.
struct tagProgress {
  bool enabled = false;
  // Percent of total_bytes shown; otherwise the amount read.
  bool show_percent = false;
  std::uint64_t total_bytes = 0;
  // A line is on the terminal and must be erased.
  bool shown = false;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point last_draw;
  std::chrono::steady_clock::duration delay;
};

constexpr std::chrono::milliseconds kProgressDelay{1000};
constexpr std::chrono::milliseconds kProgressInterval{250};

// Returns whether standard error is a terminal, the only place the line is shown.
bool progress_wanted();

// Returns how long a read lasts before the line appears: kProgressDelay, or the value of the
// test-only environment variable LODE_TEST_PROGRESS_DELAY_MS (digits only), so that a test sees
// the line at once.
std::chrono::milliseconds progress_delay();

// When enabled, shows in the line's place "lodeminer: waiting for a writer to the FIFO '<name>'"
// (name escaped for a terminal) while waiting is set, and erases it when it is not: the notice of
// open_dataset_source's wait for a FIFO's writer.
void progress_show_wait(bool enabled, std::string_view name, bool waiting);

// Returns a display that starts now and shows after progress_delay(). enabled false makes every
// other routine do nothing; with is_stream, or total_bytes 0, the line shows amounts instead of a
// percent.
tagProgress progress_start(bool enabled, std::uint64_t total_bytes, bool is_stream);

// Redraws the line with the transactions read so far and bytes, the bytes read so far (counted
// against total_bytes for a percent), if the delay has passed and the last draw is older than
// the interval.
void progress_update(tagProgress& progress, std::uint64_t transactions, std::uint64_t bytes);

// Erases the line if one is shown, leaving the cursor at the start of the terminal's line.
// Called before the rules, or an error, are written.
void progress_finish(tagProgress& progress);

// progress_start for a dataset source: a percent of the file for a plain regular file, the data
// read (after decompression) for a stream or a compressed file.
tagProgress progress_start_for(bool enabled, const tagDatasetSource& source);

// progress_update with the source's counter that progress_start_for chose.
void progress_update_for(tagProgress& progress, std::uint64_t transactions,
                         const tagDatasetSource& source);

#endif  // LODE_MINER_INPUT_PROGRESS_H_
