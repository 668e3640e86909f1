#include "common/thread_team.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

std::size_t fit_team_to_work(std::size_t wanted, std::size_t work, std::size_t pieces_per_thread) {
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

std::size_t probe_available_threads(std::size_t wanted) {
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

std::size_t run_team(std::size_t wanted, const std::function<void(std::size_t member)>& work) {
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
