#include "miner/input/progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/display_name.h"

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

constexpr double kMegabyte = 1e6;

}  // namespace

bool progress_wanted() { return ::isatty(STDERR_FILENO) == 1; }

std::chrono::milliseconds progress_delay() {
  const char* value = std::getenv("LODE_TEST_PROGRESS_DELAY_MS");
  if (value == nullptr || *value == '\0') return kProgressDelay;
  const std::string_view digits(value);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return kProgressDelay;
  }
  return std::chrono::milliseconds(std::strtol(value, nullptr, 10));
}

void progress_show_wait(bool enabled, std::string_view name, bool waiting) {
  if (!enabled) return;
  write_stderr(waiting
                   ? "\rlodeminer: waiting for a writer to the FIFO " + quoted_name(name) + "\033[K"
                   : std::string("\r\033[K"));
}

tagProgress progress_start(bool enabled, std::uint64_t total_bytes, bool is_stream) {
  tagProgress progress;
  progress.enabled = enabled;
  progress.show_percent = !is_stream && total_bytes > 0;
  progress.total_bytes = total_bytes;
  progress.start = Clock::now();
  progress.delay = enabled ? progress_delay() : Clock::duration::zero();
  return progress;
}

void progress_update(tagProgress& progress, std::uint64_t transactions, std::uint64_t bytes) {
  if (!progress.enabled) return;
  const Clock::time_point now = Clock::now();
  if (now - progress.start < progress.delay) return;
  if (progress.shown && now - progress.last_draw < kProgressInterval) return;
  progress.last_draw = now;
  progress.shown = true;
  char line[160];
  if (progress.show_percent) {
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    const double rate = seconds > 0 ? static_cast<double>(bytes) / kMegabyte / seconds : 0.0;
    const unsigned percent = static_cast<unsigned>(
        bytes >= progress.total_bytes ? 100 : bytes * 100 / progress.total_bytes);
    std::snprintf(line, sizeof line, "\rlodeminer: %u%% read, %llu transactions, %.1f MB/s\033[K",
                  percent, static_cast<unsigned long long>(transactions), rate);
  } else {
    std::snprintf(line, sizeof line, "\rlodeminer: %llu transactions, %.1f MB read\033[K",
                  static_cast<unsigned long long>(transactions),
                  static_cast<double>(bytes) / kMegabyte);
  }
  write_stderr(line);
}

void progress_finish(tagProgress& progress) {
  if (!progress.shown) return;
  write_stderr("\r\033[K");
  progress.shown = false;
}

tagProgress progress_start_for(bool enabled, const tagDatasetSource& source) {
  const bool plain_file = !source.is_stream && source.codec == DatasetCodec::plain;
  return progress_start(enabled, plain_file ? source.total_bytes : 0, !plain_file);
}

void progress_update_for(tagProgress& progress, std::uint64_t transactions,
                         const tagDatasetSource& source) {
  progress_update(progress, transactions,
                  progress.show_percent ? source.bytes_read : source.bytes_delivered);
}
