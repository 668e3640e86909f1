#ifndef LODE_COMMON_THREAD_TEAM_H_
#define LODE_COMMON_THREAD_TEAM_H_

#include <cstddef>
#include <functional>

// Teams of the programs' own threads, started by hand, and the probe of how many threads the
// system will start. A thread the system refuses (a process-count or memory limit) makes a team
// smaller and is never an error, where a thread pool such as OpenMP's or TBB's ends the process.

// Returns the size of a team for work pieces of work: wanted, but no more than one thread per
// pieces_per_thread pieces (and at least one thread), so that a team asked for far more threads
// than there is work starts only the threads the work can keep busy.
// REQUIRES: wanted >= 1 and pieces_per_thread >= 1.
std::size_t fit_team_to_work(std::size_t wanted, std::size_t work, std::size_t pieces_per_thread);

// Returns how many threads, the calling thread included, the process can have running at once
// right now, up to wanted: the other threads are started, held until every one has been tried,
// and ended again before this returns, and their places under the process limit are free again
// then. Each of them takes what a thread of a team takes at its start (a stack, and a heap arena
// of its own by its first allocation), so a team sized by this asks for no more threads than a
// memory limit left room for a moment before, and keeps that room for the work.
// Thread use: starts and joins up to wanted - 1 threads of its own; any thread may call it.
// REQUIRES: wanted >= 1.
std::size_t probe_available_threads(std::size_t wanted);

// Runs work(member) on a team of threads at once, the calling thread as member 0, and returns when
// every member has returned; returns the number of members, whose numbers are 0 up to it. The team
// has `wanted` members, or as many as the system would start threads for: a thread that cannot be
// had is not an error, the team goes on without it. Members must therefore share out the work
// among themselves (for instance by claiming pieces from a shared counter) and not count on any
// member but 0 to exist.
//
// An exception from a member is rethrown here, the first one if several throw, once all members
// have ended.
// Thread use: work runs on up to `wanted` threads at once, each with a number of its own.
// REQUIRES: wanted >= 1.
std::size_t run_team(std::size_t wanted, const std::function<void(std::size_t member)>& work);

#endif  // LODE_COMMON_THREAD_TEAM_H_
