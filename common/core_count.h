#ifndef LODE_COMMON_CORE_COUNT_H_
#define LODE_COMMON_CORE_COUNT_H_

#include <cstddef>

// How many cores the process has, and how many threads a run takes unless told otherwise: the one
// count that every program, stage and library of the project sizes its threads by.

// Returns the processors the calling thread may run on: the processors of its affinity mask, as
// taskset and a cgroup's cpuset set it (for the main thread, the process's), at least 1. The
// machine may have more; threads beyond these would only take turns on them. Read anew on every
// call.
// Thread use: any thread may call it; a thread pinned to fewer processors than the process has
// counts its own.
std::size_t count_cores();

// Returns the thread count an OMP_NUM_THREADS setting asks for, read as OpenMP programs read it:
// the first entry of a comma-separated list, a whole number in digits with blanks (spaces, tabs)
// around it allowed. Returns 0 when setting is null (the variable is unset) or its first entry is
// not such a number above 0, or is too large for a std::size_t.
std::size_t parse_thread_setting(const char* setting);

// Returns the number of threads a run takes: requested when it is not 0 (--threads, threads=),
// else parse_thread_setting(omp_num_threads) when that is not 0, else cores. A request or setting
// above cores is kept: callers that gain nothing from more threads than cores cap it themselves.
// REQUIRES: cores >= 1.
std::size_t choose_thread_count(std::size_t requested, const char* omp_num_threads,
                                std::size_t cores);

// The same for this process: OMP_NUM_THREADS from its environment and count_cores(), both read
// anew on every call. choose_thread_count() is the count of a run that asks for none.
// Thread use: reads the environment, so no thread may change it meanwhile.
std::size_t choose_thread_count(std::size_t requested = 0);

#endif  // LODE_COMMON_CORE_COUNT_H_
