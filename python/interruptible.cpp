#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <optional>

#include "common/watched_job.h"

namespace py = pybind11;

tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop) {
  tagStatus status;
  std::exception_ptr thrown;
  std::optional<py::error_already_set> interrupt;
  {
    const py::gil_scoped_release release;
    try {
      status = run_watched(job, kSignalCheckPeriod, [&] {
        if (interrupt) return;
        const py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
          interrupt.emplace();
          stop.store(true, std::memory_order_relaxed);
        }
      });
    } catch (...) {
      thrown = std::current_exception();
    }
  }
  if (interrupt) throw std::move(*interrupt);
  if (thrown) std::rethrow_exception(thrown);
  return status;
}
