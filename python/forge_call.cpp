#include "python/forge_call.h"

#include <pybind11/pybind11.h>

#include <mutex>

#include "common/status.h"
#include "generator/engine.h"
#include "generator/forge.h"
#include "python/py_errors.h"

namespace py = pybind11;

namespace {

// The program-wide engine of the generator is one: runs from several Python threads take turns.
std::mutex forge_mutex;

}  // namespace

void forge_call(std::uint64_t size, const std::string& class_path, const std::string& entity_path,
                std::uint32_t seed, const std::string& out_path) {
  raise_if_nul(out_path);
  raise_if_unreadable(class_path);
  raise_if_unreadable(entity_path);
  tagStatus read;
  tagStatus written;
  {
    const py::gil_scoped_release release;
    const std::lock_guard lock(forge_mutex);
    gen_engine = gen_make_engine(seed);
    tagGenListFiles lists;
    read = gen_read_lists(class_path, entity_path, lists);
    if (read.ok) written = gen_dataset_of_lists(size, lists, tagGenOutput{.path = out_path});
  }
  // A list that opened but cannot be read (a FIFO, a device, a failing read).
  if (!read.ok) throw py::value_error(read.message);
  if (written.ok) return;
  if (written.kind == StatusKind::io) raise_file_failure(out_path, written);
  throw py::value_error(written.message);
}
