#ifndef LODE_COMMON_ORDERED_PIPELINE_H_
#define LODE_COMMON_ORDERED_PIPELINE_H_

#include <cstddef>
#include <functional>

// An ordered pipeline on a team of threads (thread_team.h): pieces of work are taken one at a
// time, worked on by many threads at once, and handed on one at a time in the order they were
// taken, so that what the last stage makes is the same on any number of threads.

// The three stages. A piece lives in a slot, an index below the pipeline's slot count, from its
// take until its put returns; the caller keeps each slot's data, so the stages pass nothing but
// the slot.
struct tagOrderedStages {
  // Fills the slot with the next piece; false when there is none left (later takes are not
  // called then). One call at a time; each call happens after the one before it has returned, so
  // what take keeps from one call to the next needs no lock of its own.
  std::function<bool(std::size_t slot)> take;
  // Works on the piece in the slot; many calls at once, on distinct slots.
  std::function<void(std::size_t slot)> work;
  // Hands the worked piece in the slot on; one call at a time, in the order of the takes, each
  // after the one before it has returned.
  std::function<void(std::size_t slot)> put;
};

// Runs stages on a team of up to `wanted` threads (run_team: the calling thread is member 0, and a
// thread the system refuses makes the team smaller) with at most `slots` pieces in flight, until
// take says there is no piece left and every taken piece has been put; returns the number of
// members. Every member takes, works and puts: a member whose work ends while the piece taken
// before it is still being worked on leaves its piece for the member of that one to put.
//
// An exception from a stage stops further takes and is rethrown here, the first one if several
// throw, once all members have ended; the pieces taken before the one that failed are still
// worked and put as far as their stages succeed, and the pieces after it are left in their slots.
// Thread use: work runs on several threads at once; take and put on one at a time, not always the
// same one.
// REQUIRES: wanted >= 1; slots >= 1.
std::size_t run_in_order(std::size_t wanted, std::size_t slots, const tagOrderedStages& stages);

#endif  // LODE_COMMON_ORDERED_PIPELINE_H_
