#include "common/memory_room.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "common/core_count.h"

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kGiB = kKiB * kKiB * kKiB;

// The number after key in the first line of file that starts with it ("VmSize:  1234 kB"),
// times unit; no value when there is none.
std::optional<std::uint64_t> field_of(const char* file, std::string_view key, std::uint64_t unit) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    try {
      return std::stoull(line.substr(key.size())) * unit;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The first line of file as a number of bytes; no value for "max", a missing file or no number.
std::optional<std::uint64_t> number_in(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  try {
    return std::stoull(line);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void take_least(std::optional<std::uint64_t>& room, std::optional<std::uint64_t> other) {
  if (other && (!room || *other < *room)) room = other;
}

// The room under limit with used taken: 0 when used is already past it.
std::optional<std::uint64_t> room_under(std::optional<std::uint64_t> limit,
                                        std::optional<std::uint64_t> used) {
  if (!limit) return std::nullopt;
  const std::uint64_t taken = used.value_or(0);
  return *limit > taken ? *limit - taken : 0;
}

// The least room under the memory limits of this process's cgroup and its ancestors.
std::optional<std::uint64_t> cgroup_room() {
  std::optional<std::uint64_t> room;
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroups, line)) {
    // "0::/path" for the unified hierarchy, "N:memory:/path" for version 1's memory controller.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const bool unified = controllers.empty();
    if (!unified && controllers.find("memory") == std::string_view::npos) continue;
    std::string path = line.substr(second + 1);
    const std::string root = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    for (;;) {
      const std::string dir = root + (path == "/" ? "" : path) + "/";
      take_least(room, unified ? room_under(number_in(dir + "memory.max"),
                                            number_in(dir + "memory.current"))
                               : room_under(number_in(dir + "memory.limit_in_bytes"),
                                            number_in(dir + "memory.usage_in_bytes")));
      if (path.empty() || path == "/") break;
      path.erase(std::max<std::size_t>(path.rfind('/'), 1));
    }
  }
  return room;
}

// RLIMIT_AS in bytes; no value when there is none.
std::optional<std::uint64_t> address_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

std::optional<std::uint64_t> memory_room() {
  std::optional<std::uint64_t> room =
      room_under(address_limit(), field_of("/proc/self/status", "VmSize:", kKiB));
  take_least(room, field_of("/proc/meminfo", "MemAvailable:", kKiB));
  take_least(room, cgroup_room());
  return room;
}

std::string memory_figure(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  if (bytes < kKiB) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes) / kKiB;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  std::string figure = text;
  // "2.0 GB" reads as "2 GB".
  if (const std::size_t zero = figure.find(".0 "); zero != std::string::npos) figure.erase(zero, 2);
  return figure;
}

void fit_heap_to_address_limit() {
  const std::optional<std::uint64_t> limit = address_limit();
  if (!limit) return;
  const std::uint64_t arenas = std::max<std::uint64_t>(1, *limit / kGiB);
  // The C library's own cap is 8 arenas per processor the process may run on (its affinity
  // mask, as count_cores reads it).
  const std::uint64_t own = 8 * std::uint64_t{count_cores()};
  if (arenas < own) ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
}
