#include "miner/input/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "common/display_name.h"

namespace ARL {

namespace {

using Clock = std::chrono::steady_clock;

// A failed write to the terminal loses only a redraw, so its result is not needed.
void write_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The width of the terminal on standard error, read at each draw so that a resized window is
// followed; 0 when it cannot be told.
std::size_t terminal_columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Draws text over the line the cursor is on, cut to the terminal's width, and clears the rest.
void draw_line(std::string_view text) {
  write_stderr("\r" + progress_fit(text, terminal_columns()) + "\033[K");
}

constexpr double kMegabyte = 1e6;

// The line's text for the counts at now.
std::string progress_text(const tagProgressLook& look, std::uint64_t transactions,
                          std::uint64_t bytes, Clock::time_point now) {
  char line[160];
  if (look.show_percent) {
    const double seconds = std::chrono::duration<double>(now - look.start).count();
    const double rate = seconds > 0 ? static_cast<double>(bytes) / kMegabyte / seconds : 0.0;
    const unsigned percent =
        static_cast<unsigned>(bytes >= look.total_bytes ? 100 : bytes * 100 / look.total_bytes);
    std::snprintf(line, sizeof line, "lodeminer: %u%% read, %llu transactions, %.1f MB/s", percent,
                  static_cast<unsigned long long>(transactions), rate);
  } else {
    std::snprintf(line, sizeof line, "lodeminer: %llu transactions, %.1f MB read",
                  static_cast<unsigned long long>(transactions),
                  static_cast<double>(bytes) / kMegabyte);
  }
  return line;
}

void draw_counts(const tagProgressTicker& ticker) {
  draw_line(progress_text(ticker.look, ticker.counts->line_feeds.load(std::memory_order_relaxed),
                          ticker.counts->bytes.load(std::memory_order_relaxed), Clock::now()));
}

// The ticker's thread: waits out the delay, then draws every interval until it is stopped.
void run_ticker(tagProgressTicker& ticker) {
  std::unique_lock lock(ticker.mutex);
  Clock::time_point next = ticker.look.start + ticker.delay;
  for (;;) {
    if (ticker.wake.wait_until(lock, next, [&] { return ticker.stop; })) return;
    draw_counts(ticker);
    ticker.shown = true;
    next = Clock::now() + kProgressInterval;
  }
}

// Ends the ticker's thread, if it runs, and waits for it.
void stop_ticker(tagProgressTicker& ticker) {
  {
    const std::lock_guard lock(ticker.mutex);
    ticker.stop = true;
  }
  ticker.wake.notify_all();
  if (ticker.thread.joinable()) ticker.thread.join();
}

// Returns the look of a line that starts now.
tagProgressLook progress_look(std::uint64_t total_bytes, bool is_stream) {
  return {.show_percent = !is_stream && total_bytes > 0,
          .total_bytes = total_bytes,
          .start = Clock::now()};
}

}  // namespace

tagProgressTicker::~tagProgressTicker() { stop_ticker(*this); }

bool progress_wanted() { return ::isatty(STDERR_FILENO) == 1; }

std::string progress_fit(std::string_view text, std::size_t columns) {
  if (columns == 0) return std::string(text);
  const std::size_t room = columns - 1;
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    std::size_t length = 1;
    std::size_t width = 1;
    if (lead >= 0xf0) {
      length = 4;
      width = 2;
    } else if (lead >= 0xe0) {
      length = 3;
      // U+0800 to U+10FF take three bytes and are narrow; from U+1100 on one may be wide.
      const bool below_1100 = lead == 0xe0 || (lead == 0xe1 && end + 1 < text.size() &&
                                               static_cast<unsigned char>(text[end + 1]) < 0x84);
      width = below_1100 ? 1 : 2;
    } else if (lead >= 0xc0) {
      length = 2;
    }
    if (used + width > room) break;
    used += width;
    end = std::min(text.size(), end + length);
  }
  return std::string(text.substr(0, end));
}

void progress_show_wait(bool enabled, std::string_view name, bool waiting) {
  if (!enabled) return;
  if (waiting) {
    draw_line("lodeminer: waiting for a writer to the FIFO " + quoted_name(name));
  } else {
    write_stderr("\r\033[K");
  }
}

tagProgress progress_start(bool enabled, std::uint64_t total_bytes, bool is_stream,
                           std::chrono::milliseconds delay) {
  tagProgress progress;
  progress.enabled = enabled;
  progress.look = progress_look(total_bytes, is_stream);
  progress.delay = enabled ? Clock::duration(delay) : Clock::duration::zero();
  return progress;
}

void progress_update(tagProgress& progress, std::uint64_t transactions, std::uint64_t bytes) {
  if (!progress.enabled || progress.ticker) return;
  const Clock::time_point now = Clock::now();
  if (now - progress.look.start < progress.delay) return;
  if (progress.shown && now - progress.last_draw < kProgressInterval) return;
  progress.last_draw = now;
  progress.shown = true;
  draw_line(progress_text(progress.look, transactions, bytes, now));
}

void progress_finish(tagProgress& progress) {
  if (progress.ticker) {
    stop_ticker(*progress.ticker);
    progress.shown = progress.shown || progress.ticker->shown;
    progress.ticker.reset();
  }
  if (!progress.shown) return;
  write_stderr("\r\033[K");
  progress.shown = false;
}

tagProgress progress_start_for(bool enabled, tagDatasetSource& source,
                               std::chrono::milliseconds delay) {
  const bool plain_file = !source.is_stream && source.codec == DatasetCodec::plain;
  tagProgress progress =
      progress_start(enabled, plain_file ? source.total_bytes : 0, !plain_file, delay);
  if (!enabled) return progress;
  source.input.live.count_lines = true;
  auto ticker = std::make_unique<tagProgressTicker>();
  ticker->look = progress.look;
  ticker->counts = &source.input.live;
  ticker->delay = progress.delay;
  // A delay of 0 (tests) shows the line before the first read, whatever the thread's start.
  if (ticker->delay == Clock::duration::zero()) {
    draw_counts(*ticker);
    ticker->shown = true;
    ticker->delay = kProgressInterval;
  }
  try {
    ticker->thread = std::thread(run_ticker, std::ref(*ticker));
  } catch (const std::system_error&) {
    // Drawn from the reads instead, as before the ticker.
    progress.shown = ticker->shown;
    return progress;
  }
  progress.ticker = std::move(ticker);
  return progress;
}

void progress_update_for(tagProgress& progress, std::uint64_t transactions,
                         const tagDatasetSource& source) {
  progress_update(progress, transactions,
                  progress.look.show_percent ? source.bytes_read : source.bytes_delivered);
}

tagStatus open_dataset_with_progress(const std::string& name, bool enabled,
                                     std::unique_ptr<tagDatasetSource>& source,
                                     tagProgress& progress, std::chrono::milliseconds delay,
                                     const std::atomic<bool>* stop) {
  const WriterWait on_wait = [&](bool waiting) { progress_show_wait(enabled, name, waiting); };
  if (tagStatus opened = open_dataset_source(name, source, on_wait, delay, stop); !opened.ok) {
    return opened;
  }
  progress = progress_start_for(enabled, *source, delay);
  return status_ok();
}

}  // namespace ARL
