#include "common/ordered_pipeline.h"

#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "common/brief_wait.h"
#include "common/thread_team.h"

std::size_t run_in_order(std::size_t wanted, std::size_t slots, const tagOrderedStages& stages) {
  assert(wanted >= 1 && slots >= 1);
  constexpr std::size_t kNoSlot = ~std::size_t{0};
  // One take at a time; the numbers of the takes give the order of the puts. Guards taken and
  // took_all.
  std::mutex take_mutex;
  std::uint64_t taken = 0;
  bool took_all = false;
  // Guards what follows.
  std::mutex mutex;
  std::condition_variable freed;
  bool stopped = false;
  std::vector<std::size_t> free_slots(slots);
  for (std::size_t s = 0; s < slots; ++s) free_slots[s] = slots - 1 - s;
  // The pieces in flight are numbered put_next up to put_next + slots (exclusive), so a piece's
  // number modulo slots is a place of its own: the slot of the piece once worked, else kNoSlot.
  std::vector<std::size_t> worked(slots, kNoSlot);
  std::uint64_t put_next = 0;
  // A member is putting: the others leave their worked pieces to it.
  bool putting = false;

  const auto stop = [&] {
    {
      const std::lock_guard lock(mutex);
      stopped = true;
    }
    freed.notify_all();
  };
  // Puts every worked piece that is next in order, unless another member already does.
  const auto put_ready = [&](std::unique_lock<std::mutex>& lock) {
    if (putting) return;
    putting = true;
    while (worked[put_next % slots] != kNoSlot) {
      const std::size_t slot = std::exchange(worked[put_next % slots], kNoSlot);
      lock.unlock();
      stages.put(slot);
      lock.lock();
      ++put_next;
      free_slots.push_back(slot);
      freed.notify_one();
    }
    putting = false;
  };

  return run_team(wanted, [&](std::size_t) {
    try {
      for (;;) {
        std::size_t slot = kNoSlot;
        {
          std::unique_lock lock(mutex);
          freed.wait(lock, [&] { return stopped || !free_slots.empty(); });
          if (stopped) return;
          slot = free_slots.back();
          free_slots.pop_back();
        }
        std::uint64_t number = 0;
        bool took = false;
        {
          // The take is held only briefly each time: a member gets it as soon as it is free
          // instead of when the system wakes it up.
          lock_soon(take_mutex);
          const std::lock_guard lock(take_mutex, std::adopt_lock);
          try {
            took = !took_all && stages.take(slot);
          } catch (...) {
            // No take follows a failed one, even on a member that got its slot before the stop.
            took_all = true;
            throw;
          }
          took_all = !took;
          number = taken++;
        }
        if (!took) {
          stop();
          return;
        }
        stages.work(slot);
        std::unique_lock lock(mutex);
        worked[number % slots] = slot;
        put_ready(lock);
      }
    } catch (...) {
      stop();
      throw;
    }
  });
}
