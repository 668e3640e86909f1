#include "common/core_count.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

// The largest affinity mask asked for, in processors: far beyond any machine, so that the
// doubling below ends.
constexpr std::size_t kMostProcessors = std::size_t{1} << 20;

}  // namespace

std::size_t count_cores() {
  // A cpu_set_t holds CPU_SETSIZE (1024) processors; the kernel refuses a mask smaller than its
  // own with EINVAL, so a machine of more processors is asked again with a mask twice the size.
  for (std::size_t processors = CPU_SETSIZE; processors <= kMostProcessors; processors *= 2) {
    cpu_set_t* const mask = CPU_ALLOC(processors);
    if (mask == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(bytes, mask);
    const bool read = ::sched_getaffinity(0, bytes, mask) == 0;
    const int error = errno;
    const int count = read ? CPU_COUNT_S(bytes, mask) : 0;
    CPU_FREE(mask);
    if (read) return static_cast<std::size_t>(std::max(1, count));
    if (error != EINVAL) break;
  }
  // The mask cannot be read: the one processor the calling thread runs on is sure to be there.
  return 1;
}

std::size_t parse_thread_setting(const char* setting) {
  if (setting == nullptr) return 0;
  const std::string_view text(setting);
  const std::string_view first = text.substr(0, text.find(','));
  const std::size_t begin = first.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return 0;
  const std::size_t end = first.find_last_not_of(" \t") + 1;
  const char* const stop = first.data() + end;
  std::size_t count = 0;
  const auto [at, error] = std::from_chars(first.data() + begin, stop, count);
  return error == std::errc() && at == stop ? count : 0;
}

std::size_t choose_thread_count(std::size_t requested, const char* omp_num_threads,
                                std::size_t cores) {
  assert(cores >= 1);
  if (requested != 0) return requested;
  if (const std::size_t setting = parse_thread_setting(omp_num_threads); setting != 0) {
    return setting;
  }
  return cores;
}

std::size_t choose_thread_count(std::size_t requested) {
  // The environment and the mask are read only when the request leaves the count to them.
  if (requested != 0) return requested;
  return choose_thread_count(0, std::getenv("OMP_NUM_THREADS"), count_cores());
}
