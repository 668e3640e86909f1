#ifndef LODE_COMMON_MEMORY_ROOM_H_
#define LODE_COMMON_MEMORY_ROOM_H_

#include <cstdint>
#include <optional>
#include <string>

// How much more memory this process can have, and the heap kept within an address-space limit.

// Returns the bytes this process can still take, the least of: the room under its address-space
// limit (RLIMIT_AS less the address space mapped now), the memory the machine has available
// (MemAvailable in /proc/meminfo), and the room under the memory limits of its cgroup and the
// cgroup's ancestors (memory.max less memory.current; a version 1 hierarchy's limit_in_bytes less
// usage_in_bytes). No value when none of them is known or limits anything.
std::optional<std::uint64_t> memory_room();

// Returns bytes as a short figure: "24 GB", "1.5 GB", "700 MB", "12 KB", "512 bytes" (units of
// 1024, one decimal below 10).
std::string memory_figure(std::uint64_t bytes);

// Under a finite address-space limit (RLIMIT_AS), caps the C library's heap at one arena per
// gigabyte of the limit, one at least. Every thread that allocates would otherwise get an arena
// of its own, each a reservation of 64 MB of address space (128 MB while it is made), so that a
// few threads under a limit of some hundred megabytes leave no room for what they allocate.
// Without a limit the heap is left as it is. Called once at the start, before any thread.
void fit_heap_to_address_limit();

#endif  // LODE_COMMON_MEMORY_ROOM_H_
