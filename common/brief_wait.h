#ifndef LODE_COMMON_BRIEF_WAIT_H_
#define LODE_COMMON_BRIEF_WAIT_H_

#include <condition_variable>
#include <mutex>
#include <thread>

// Waits of one thread for another's short step (a take, a slice being cut) that look again for
// a moment before they sleep. The step is usually done within microseconds, and waking a thread
// that sleeps can take far longer on a loaded machine, time that a one-at-a-time stage adds to
// the whole run; a wait that lasts longer (an input that stalls) sleeps, at the cost of a
// moment's looking once.

// How many times a brief wait looks again, yielding the processor in between, before it sleeps:
// about a tenth of a millisecond on an idle core.
inline constexpr int kBriefWaitTries = 200;

// Locks mutex, trying for a moment before sleeping on it.
inline void lock_soon(std::mutex& mutex) {
  for (int k = 0; k < kBriefWaitTries; ++k) {
    if (mutex.try_lock()) return;
    std::this_thread::yield();
  }
  mutex.lock();
}

// Waits until ready() holds, lock (held on entry and on return) guarding what it reads: looks
// again for a moment, the lock released in between, and then sleeps on changed, which the
// thread that makes ready() hold notifies.
template <typename Ready>
void wait_soon(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready) {
  for (int k = 0; k < kBriefWaitTries && !ready(); ++k) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  changed.wait(lock, ready);
}

#endif  // LODE_COMMON_BRIEF_WAIT_H_
