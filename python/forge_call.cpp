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
  raise_if_unreadable(class_path);
  raise_if_unreadable(entity_path);
  tagStatus written;
  {
    const py::gil_scoped_release release;
    const std::lock_guard lock(forge_mutex);
    gen_engine = gen_make_engine(seed);
    written = gen_dataset(size, class_path, entity_path, tagGenOutput{.path = out_path});
  }
  if (written.ok) return;
  if (written.message.starts_with("cannot write")) raise_file_failure(out_path, written);
  throw py::value_error(written.message);
}
