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
// then. Each of them takes what a thread of the team takes at its start (a stack, and a heap
// arena of its own by its first allocation), so a team sized by this asks for no more threads
// than a memory limit left room for a moment before, and keeps that room for the work.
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

// The three stages of an ordered pipeline: pieces of work are taken one at a time, worked on by
// many threads at once, and handed on one at a time in the order they were taken. A piece lives
// in a slot, an index below the pipeline's slot count, from its take until its put returns; the
// caller keeps each slot's data, so the stages pass nothing but the slot.
struct tagOrderedStages {
  // Fills the slot with the next piece; false when there is none left (later takes are not
  // called then). One call at a time.
  std::function<bool(std::size_t slot)> take;
  // Works on the piece in the slot; many calls at once, on distinct slots.
  std::function<void(std::size_t slot)> work;
  // Hands the worked piece in the slot on; one call at a time, in the order of the takes.
  std::function<void(std::size_t slot)> put;
};

// Runs stages on a team of up to `wanted` threads (fp_run_team: the calling thread is member 0,
// and a thread the system refuses makes the team smaller) with at most `slots` pieces in flight,
// until take says there is no piece left and every taken piece has been put; returns the number
// of members. Every member takes, works and puts: a member whose work ends while the piece taken
// before it is still being worked on leaves its piece for the member of that one to put.
//
// An exception from a stage stops further takes and is rethrown here, the first one if several
// throw, once all members have ended; pieces taken but not put are then left in their slots.
// REQUIRES: wanted >= 1; slots >= 1.
std::size_t fp_run_in_order(std::size_t wanted, std::size_t slots, const tagOrderedStages& stages);

}  // namespace ARL

#endif  // LODE_MINER_MINING_THREAD_TEAM_H_
