#ifndef LODE_MINER_INPUT_PROGRESS_H_
#define LODE_MINER_INPUT_PROGRESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "miner/input/dataset_source.h"

namespace ARL {

// The progress line that a long read of the dataset shows on standard error, when that is a
// terminal: "lodeminer: 42% read, 120000 transactions, 85.3 MB/s" for a plain regular file,
// "lodeminer: 120000 transactions, 512.0 MB read" for a stream or a compressed file. It appears
// once the read has lasted kProgressDelay and is then redrawn in place every kProgressInterval
// by a thread of its own, from the counts the source keeps as its bytes come, so that it moves
// on a slow pipe and keeps being drawn while the mining holds the reader up. It holds numbers
// only, and is cut to the terminal's width so that a redraw never wraps onto a second line.
struct tagProgressLook {
  // Percent of total_bytes shown; otherwise the amount read.
  bool show_percent = false;
  std::uint64_t total_bytes = 0;
  std::chrono::steady_clock::time_point start;
};

// The thread that redraws the line, and what it shares with the thread that reads.
struct tagProgressTicker {
  tagProgressLook look;
  const tagLiveCounts* counts = nullptr;
  std::chrono::steady_clock::duration delay{};
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  // A line is on the terminal and must be erased; set by the thread, read after it has ended.
  bool shown = false;
  std::thread thread;

  tagProgressTicker() = default;
  ~tagProgressTicker();
  tagProgressTicker(const tagProgressTicker&) = delete;
  tagProgressTicker& operator=(const tagProgressTicker&) = delete;
};

struct tagProgress {
  bool enabled = false;
  tagProgressLook look;
  // Without a ticker (no source given, or the system refused the thread) the line is drawn by
  // progress_update from the reading thread, at most every kProgressInterval.
  std::unique_ptr<tagProgressTicker> ticker;
  bool shown = false;
  std::chrono::steady_clock::time_point last_draw;
  std::chrono::steady_clock::duration delay{};
};

constexpr std::chrono::milliseconds kProgressDelay{1000};
constexpr std::chrono::milliseconds kProgressInterval{250};

// Returns whether standard error is a terminal, the only place the line is shown.
bool progress_wanted();

// Returns text cut to fit a terminal of columns columns with a column to spare, so that the
// cursor never reaches the last column and wraps: whole UTF-8 characters, a character from
// U+1100 on counted as two columns (it may be wide). columns 0 means unknown: text is kept whole.
std::string progress_fit(std::string_view text, std::size_t columns);

// When enabled, shows in the line's place "lodeminer: waiting for a writer to the FIFO '<name>'"
// (name escaped for a terminal, cut to the terminal's width) while waiting is set, and erases it
// when it is not: the notice of open_dataset_source's wait for a FIFO's writer.
void progress_show_wait(bool enabled, std::string_view name, bool waiting);

// Returns a display that starts now and shows after delay (tests pass 0 to see it at once),
// drawn from the reading thread by progress_update. enabled false makes every other routine do
// nothing; with is_stream, or total_bytes 0, the line shows amounts instead of a percent.
tagProgress progress_start(bool enabled, std::uint64_t total_bytes, bool is_stream,
                           std::chrono::milliseconds delay = kProgressDelay);

// Redraws the line with the transactions read so far and bytes, the bytes read so far (counted
// against total_bytes for a percent), if the delay has passed and the last draw is older than
// the interval. Does nothing while a ticker draws the line.
void progress_update(tagProgress& progress, std::uint64_t transactions, std::uint64_t bytes);

// Ends the ticker, if one runs, and erases the line if one is shown, leaving the cursor at the
// start of the terminal's line. Called before the rules, or an error, are written.
void progress_finish(tagProgress& progress);

// progress_start for a dataset source, whose reads from now on count their line feeds for the
// line: a percent of the file for a plain regular file, the data read (after decompression) for
// a stream or a compressed file. The line is redrawn by a ticker thread, which shows it at once
// when the delay is 0; if the system refuses the thread, progress_update_for draws it instead.
tagProgress progress_start_for(bool enabled, tagDatasetSource& source,
                               std::chrono::milliseconds delay = kProgressDelay);

// progress_update with the source's counter that progress_start_for chose; nothing while the
// ticker draws.
void progress_update_for(tagProgress& progress, std::uint64_t transactions,
                         const tagDatasetSource& source);

// Opens the dataset called name as open_dataset_source does (with the stop flag stop, when
// given), its wait for a FIFO's writer shown when enabled (progress_show_wait) after delay, and
// starts its progress line (progress_start_for) with that delay.
[[nodiscard]] tagStatus open_dataset_with_progress(const std::string& name, bool enabled,
                                                   std::unique_ptr<tagDatasetSource>& source,
                                                   tagProgress& progress,
                                                   std::chrono::milliseconds delay = kProgressDelay,
                                                   const std::atomic<bool>* stop = nullptr);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_PROGRESS_H_
