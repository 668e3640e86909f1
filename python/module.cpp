// The extension module lodeminer._lodeminer: the mining and the generation of the programs,
// called from Python. The package lodeminer (lodeminer/__init__.py) gives it its Python face:
// argument checks, the Rules sequence, warnings and pandas.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "generator/dataset_size.h"
#include "python/forge_call.h"
#include "python/mine_call.h"
#include "python/mine_keywords.h"

namespace py = pybind11;

PYBIND11_MODULE(_lodeminer, module) {
  module.doc() = "The mining and generation routines behind the lodeminer package.";
  py::class_<tagPyRun>(module, "_Run")
      .def_readonly("transactions", &tagPyRun::transactions)
      .def_readonly("warnings", &tagPyRun::warnings)
      .def("rules", &rules_of)
      .def("write", &write_run, py::arg("format"));
  module.attr("__version__") = LODE_VERSION;
  module.def("_mine", &mine_call, py::arg("kind"), py::arg("data"), py::arg("classes"),
             py::arg("keywords"), py::arg("name"));
  module.def("_keywords", &keyword_table);
  module.attr("_MAX_DATASET_SIZE") = kMaxDatasetSize;
  module.def("_forge", &forge_call, py::arg("size"), py::arg("class_path"), py::arg("entity_path"),
             py::arg("seed"), py::arg("out_path"));
}
