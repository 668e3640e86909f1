// The extension module lodeminer._lodeminer: the mining and the generation of the programs,
// called from Python. The package lodeminer (lodeminer/__init__.py) gives it its Python face:
// argument checks, the Rules sequence, warnings and pandas.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "generator/engine.h"
#include "generator/forge.h"
#include "miner/cli/miner_run.h"
#include "miner/cli/options.h"
#include "miner/cli/run_warnings.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/output/rule_output.h"
#include "miner/pipeline/stream_run.h"
#include "python/frame_orders.h"
#include "python/interruptible.h"
#include "python/py_errors.h"
#include "python/py_names.h"
#include "python/py_readers.h"

namespace py = pybind11;

namespace {

// A finished run: the rules and what their outputs are written from.
struct tagPyRun {
  tagOutputTerms terms;
  std::vector<tagFpRule> rules;
  ARL::tagMeasureFold measures;
  std::uint64_t transactions = 0;
  std::vector<std::string> warnings;
};

// The options of args, command-line options of lodeminer; a bad one is a ValueError with the
// program's message.
tagMinerOptions parse_options(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  tagMinerOptions options;
  if (tagStatus parsed = parse_miner_options(views, options); !parsed.ok) {
    throw py::value_error(parsed.message);
  }
  return options;
}

// The class list: a file's path as bytes, or a list of str.
ItemList read_classes(const py::object& classes, std::vector<std::string>& warnings) {
  ItemList list;
  if (py::isinstance<py::bytes>(classes)) {
    const std::string path = classes.cast<std::string>();
    raise_if_unreadable(path);
    if (tagStatus read = read_class_list(path, list); !read.ok)
      raise_read_failure(path, read.message);
    warnings = class_list_warnings(list, path);
    return list;
  }
  std::string scratch;
  for (const py::handle name : classes) {
    if (!PyUnicode_Check(name.ptr())) {
      throw py::type_error(std::string("a class name must be a str, not ") +
                           Py_TYPE(name.ptr())->tp_name);
    }
    list.emplace_back(py_name_bytes(name.ptr(), scratch));
  }
  warnings = class_list_warnings(list, "classes");
  return list;
}

// Mines data of kind ("path": bytes of a path; "bytes": a basket file; "file": a binary file
// object; "iterable": an iterator of transactions; "frame": (key lists, items, class values or
// None, whether the rows of a transaction are adjacent)).
tagPyRun mine(const std::string& kind, const py::object& data, const py::object& classes,
              const std::vector<std::string>& args, const std::string& name) {
  const tagMinerOptions options = parse_options(args);
  tagPyRun run;
  const ItemList class_list = read_classes(classes, run.warnings);
  std::atomic<bool> stop{false};
  ARL::tagStreamOptions stream = miner_stream_options(options);
  // The records, the frame and the heatmap need the measures whatever is asked of the run first.
  stream.measures = true;
  stream.stop = &stop;
  ARL::tagStreamResult mined;
  tagPyFailure failure;
  std::string path;
  tagFrameColumns columns;
  tagOrderGroups groups;
  tagOrderStream order_stream;
  ARL::BlockReader read_block;
  ARL::TransactionReader read_batch;
  if (kind == "path") {
    path = data.cast<std::string>();
    raise_if_unreadable(path);
  } else if (kind == "bytes") {
    read_block = bytes_block_reader(std::string_view(
        PyBytes_AS_STRING(data.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr()))));
  } else if (kind == "file") {
    read_block = file_block_reader(data.ptr(), failure);
  } else if (kind == "iterable") {
    read_batch = iterable_reader(data.ptr(), failure);
  } else {
    const py::tuple frame = data.cast<py::tuple>();
    columns = frame_columns(frame);
    if (frame[3].cast<bool>()) {
      read_batch = frame_stream_reader(columns, order_stream, failure);
    } else {
      frame_gather(columns, groups);
      read_batch = order_group_reader(groups);
    }
  }
  const tagStatus status = run_interruptible(
      [&] {
        if (read_batch)
          return ARL::fp_stream_mine_transactions(read_batch, class_list, stream, mined);
        if (read_block) return ARL::fp_stream_mine(read_block, class_list, stream, mined);
        return ARL::fp_stream_mine_file(path, class_list, stream, mined);
      },
      stop);
  if (failure.error) throw std::move(*failure.error);
  if (!status.ok) {
    if (kind == "path") raise_read_failure(path, status.message);
    // The rows of a frame given as sorted that are not.
    if (kind == "frame") throw py::value_error(status.message);
    throw std::runtime_error(status.message);
  }
  std::vector<tagFpRule> rules = ARL::fp_fold_rules(mined.fold, class_list);
  for (std::string& warning : miner_run_warnings(options, class_list, mined, rules)) {
    run.warnings.push_back(std::move(warning));
  }
  if (options.quiet) run.warnings.clear();
  run.terms = miner_output_terms(options, name);
  run.rules = std::move(rules);
  run.measures = std::move(mined.measures);
  run.transactions = mined.transaction_count;
  return run;
}

OutputFormat format_named(const std::string& format) {
  if (format == "tsv") return OutputFormat::tsv;
  if (format == "jsonl") return OutputFormat::jsonl;
  if (format == "svg") return OutputFormat::svg;
  if (format == "text") return OutputFormat::text;
  throw py::value_error("unknown format " + format);
}

py::bytes write_run(const tagPyRun& run, const std::string& format) {
  std::ostringstream out;
  write_rules_as(out, format_named(format), run.terms, run.rules, run.measures);
  return py::bytes(out.str());
}

// The rules as the rule lines show them: (class, (items...)) each.
py::list rules_of(const tagPyRun& run) {
  py::list rules;
  for (const tagFpRule& rule : rules_as_written(run.terms, run.rules, run.measures)) {
    py::tuple items(rule.items.size());
    for (std::size_t i = 0; i < rule.items.size(); ++i) items[i] = py_name_str(rule.items[i]);
    rules.append(py::make_tuple(py_name_str(rule.item), std::move(items)));
  }
  return rules;
}

// The program-wide engine of the generator is one: runs from several Python threads take turns.
std::mutex forge_mutex;

void forge(std::uint64_t size, const std::string& class_path, const std::string& entity_path,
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
  if (written.message.starts_with("cannot write")) raise_read_failure(out_path, written.message);
  throw py::value_error(written.message);
}

}  // namespace

PYBIND11_MODULE(_lodeminer, module) {
  module.doc() = "The mining and generation routines behind the lodeminer package.";
  py::class_<tagPyRun>(module, "_Run")
      .def_readonly("transactions", &tagPyRun::transactions)
      .def_readonly("warnings", &tagPyRun::warnings)
      .def("rules", &rules_of)
      .def("write", &write_run, py::arg("format"));
  module.def("_mine", &mine, py::arg("kind"), py::arg("data"), py::arg("classes"), py::arg("args"),
             py::arg("name"));
  module.def("_forge", &forge, py::arg("size"), py::arg("class_path"), py::arg("entity_path"),
             py::arg("seed"), py::arg("out_path"));
}
