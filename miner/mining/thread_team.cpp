#include "miner/mining/thread_team.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ARL {

std::size_t fp_team_size(std::size_t wanted, std::size_t work, std::size_t pieces_per_thread) {
  assert(wanted >= 1 && pieces_per_thread >= 1);
  return std::max<std::size_t>(1, std::min(wanted, work / pieces_per_thread));
}

std::size_t fp_default_team() {
  return omp_in_parallel() ? 1 : static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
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

  // The team is started by hand rather than by the OpenMP runtime, which ends the process when
  // the system refuses a thread; here a refused thread only makes the team smaller.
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

}  // namespace ARL
