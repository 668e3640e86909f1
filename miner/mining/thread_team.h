#ifndef LODE_MINER_MINING_THREAD_TEAM_H_
#define LODE_MINER_MINING_THREAD_TEAM_H_

#include <cstddef>
#include <functional>

namespace ARL {

// Returns the size of a team for work pieces of work: wanted, but no more than one thread per
// pieces_per_thread pieces (and at least one thread), so that a team asked for far more threads
// than there is work starts only the threads the work can keep busy.
// REQUIRES: wanted >= 1 and pieces_per_thread >= 1.
std::size_t fp_team_size(std::size_t wanted, std::size_t work, std::size_t pieces_per_thread);

// Returns the team size that a mining call takes unless told otherwise: OMP_NUM_THREADS when it
// holds a positive number (the first of a list, as OpenMP reads it), otherwise the number of
// processors the process may run on. Read anew on every call.
std::size_t fp_default_team();

// Returns how many threads, the calling thread included, the process can have running at once
// right now, up to wanted: the other threads are started, held until every one has been tried,
// and ended again before this returns, and their places under the process limit are free again
// then. For a thread pool that cannot take a refused thread (TBB ends the process then): sized by
// this, it asks for no more threads than the system gave a moment before.
// REQUIRES: wanted >= 1.
std::size_t fp_available_threads(std::size_t wanted);

// Runs work(member) on a team of threads at once, the calling thread as member 0, and returns when
// every member has returned; returns the number of members. The team has `wanted` members, or as
// many as the system would start threads for (a process-count or memory limit): a thread that
// cannot be had is not an error, the team goes on without it. Members must therefore share out
// the work among themselves (for instance by claiming pieces from a shared counter) and not count
// on any member but 0 to exist.
//
// An exception from a member is rethrown here, the first one if several throw, once all members
// have ended.
// REQUIRES: wanted >= 1.
std::size_t fp_run_team(std::size_t wanted, const std::function<void(std::size_t)>& work);

}  // namespace ARL

#endif  // LODE_MINER_MINING_THREAD_TEAM_H_
