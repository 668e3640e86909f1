#ifndef LODE_TESTS_REFERENCE_OMP_ERRORS_H_
#define LODE_TESTS_REFERENCE_OMP_ERRORS_H_

#include <exception>

// An exception may not leave an OpenMP region. Work inside a region runs through capture(),
// which keeps the first exception thrown on any thread; rethrow() raises it on the calling thread
// once the region has ended, so an allocation failure reaches the caller like anywhere else.
struct tagOmpErrors {
  std::exception_ptr first;

  template <typename Fn>
  void capture(Fn&& fn) noexcept {
    try {
      fn();
    } catch (...) {
#pragma omp critical(lode_omp_errors)
      if (!first) first = std::current_exception();
    }
  }

  void rethrow() const {
    if (first) std::rethrow_exception(first);
  }
};

#endif  // LODE_TESTS_REFERENCE_OMP_ERRORS_H_
