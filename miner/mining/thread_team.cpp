#include "miner/mining/thread_team.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ARL {

std::size_t fp_team_size(std::size_t wanted, std::size_t work, std::size_t pieces_per_thread) {
  assert(wanted >= 1 && pieces_per_thread >= 1);
  return std::max<std::size_t>(1, std::min(wanted, work / pieces_per_thread));
}

namespace {

// Where the probe's threads put their first allocation, so that the compiler keeps it.
std::atomic<void*> allocated{nullptr};

// The number of threads of this process as the kernel counts them, or 0 where that cannot be
// read.
std::size_t live_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Threads:")) continue;
    try {
      return std::stoul(line.substr(8));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

// Starts up to `wanted` threads that wait until all are started, and returns them.
std::vector<std::thread> start_waiting(std::size_t wanted, std::mutex& mutex,
                                       std::condition_variable& released, const bool& release) {
  std::vector<std::thread> threads;
  try {
    threads.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return threads;
  }
  for (std::size_t k = 0; k < wanted; ++k) {
    try {
      threads.emplace_back([&] {
        // A thread's first allocation gives it a heap arena of its own, a large reservation of
        // address space that a memory limit counts; the arena outlives the thread and goes to the
        // next thread started, so threads counted here have what they allocate from later too.
        void* const block = std::malloc(64);
        allocated.store(block, std::memory_order_relaxed);
        std::free(block);
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
      });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return threads;
}

}  // namespace

std::size_t fp_available_threads(std::size_t wanted) {
  assert(wanted >= 1);
  if (wanted == 1) return 1;
  const std::size_t before = live_threads();
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::vector<std::thread> threads = start_waiting(wanted - 1, mutex, released, release);
  {
    const std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  for (std::thread& t : threads) t.join();
  // A joined thread gives its place under the process limit back only as the kernel reaps it,
  // a moment after the join has returned; the kernel's thread count falls after that. Waiting for
  // it keeps the threads started next from being refused places that are about to be free.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (before != 0 && live_threads() > before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return threads.size() + 1;
}

std::size_t fp_default_team() {
  // OMP_NUM_THREADS is read as OpenMP programs read it: the first number of a comma-separated
  // list, blanks around it allowed; a value that is not a positive number is ignored.
  if (const char* value = std::getenv("OMP_NUM_THREADS"); value != nullptr) {
    const std::string_view text(value);
    const std::size_t begin = text.find_first_not_of(" \t");
    const std::size_t end = std::min(text.find(','), text.size());
    std::size_t count = 0;
    if (begin < end) {
      const std::string_view first = text.substr(begin, end - begin);
      const char* const stop = first.data() + first.find_last_not_of(" \t") + 1;
      const auto [at, error] = std::from_chars(first.data(), stop, count);
      if (error == std::errc() && at == stop && count > 0) return count;
    }
  }
  // Every processor the process may run on, as the affinity mask (taskset, cgroups) says.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cpus)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t fp_run_team(std::size_t wanted, const std::function<void(std::size_t)>& work) {
  assert(wanted >= 1);
  std::mutex mutex;
  std::exception_ptr first;
  const auto member = [&](std::size_t m) {
    try {
      work(m);
    } catch (...) {
      const std::lock_guard lock(mutex);
      if (!first) first = std::current_exception();
    }
  };

  // The team is started by hand rather than by a thread pool that ends the process when the
  // system refuses a thread (OpenMP's runtime, TBB); here a refused thread only makes the team
  // smaller.
  std::vector<std::thread> threads;
  try {
    threads.reserve(wanted - 1);
  } catch (const std::bad_alloc&) {
    wanted = 1;
  }
  for (std::size_t m = 1; m < wanted; ++m) {
    try {
      threads.emplace_back(member, m);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  member(0);
  for (std::thread& t : threads) t.join();
  if (first) std::rethrow_exception(first);
  return threads.size() + 1;
}

namespace {

// Locks mutex, trying for a moment before sleeping on it: a member that waits for the take
// stage, held only briefly each time, then gets it as soon as it is free instead of when the
// system wakes it up, which on a loaded machine can be much later.
void lock_soon(std::mutex& mutex) {
  constexpr int kTries = 200;
  for (int k = 0; k < kTries; ++k) {
    if (mutex.try_lock()) return;
    std::this_thread::yield();
  }
  mutex.lock();
}

}  // namespace

std::size_t fp_run_in_order(std::size_t wanted, std::size_t slots, const tagOrderedStages& stages) {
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

  return fp_run_team(wanted, [&](std::size_t) {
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
          lock_soon(take_mutex);
          const std::lock_guard lock(take_mutex, std::adopt_lock);
          took = !took_all && stages.take(slot);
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

}  // namespace ARL
