#include "python/mine_call.h"

#include <atomic>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/status.h"
#include "miner/input/dataset_source.h"
#include "miner/orderlines/order_groups.h"
#include "miner/output/rule_output.h"
#include "miner/run/option_table.h"
#include "miner/run/run.h"
#include "python/frame_orders.h"
#include "python/interruptible.h"
#include "python/mine_keywords.h"
#include "python/py_errors.h"
#include "python/py_names.h"
#include "python/py_readers.h"

namespace py = pybind11;

namespace {

// The class list: a file's path as bytes, checked for reading here so that its failure is the
// OSError of its errno, or a list of str.
ARL::tagRunClasses class_source(const py::object& classes) {
  ARL::tagRunClasses source;
  if (py::isinstance<py::bytes>(classes)) {
    source.path = classes.cast<std::string>();
    raise_if_unreadable(source.path);
    return source;
  }
  source.given = true;
  std::string scratch;
  for (const py::handle name : classes) {
    if (!PyUnicode_Check(name.ptr())) {
      throw py::type_error(std::string("a class name must be a str, not ") +
                           Py_TYPE(name.ptr())->tp_name);
    }
    source.names.emplace_back(py_name_bytes(name.ptr(), scratch));
  }
  return source;
}

// What a run reads and its reader, kept in one place for the run's length (the readers refer to
// the members; the record does not move once opened).
struct tagPySource {
  ARL::tagRunSource run;
  tagFrameColumns columns;
  ARL::tagOrderGroups groups;
  ARL::tagOrderStream order_stream;
};

// Sets source up for data of kind (mine_call says which); a frame's rows that need not be
// adjacent are gathered here, with the GIL held.
void open_source(const std::string& kind, const py::object& data, tagPySource& source,
                 tagPyReading& reading) {
  if (kind == "path") {
    source.run.path = data.cast<std::string>();
    raise_if_unreadable(source.run.path);
  } else if (kind == "bytes") {
    const std::string_view bytes(PyBytes_AS_STRING(data.ptr()),
                                 static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr())));
    refuse_compressed(bytes.substr(0, ARL::kCodecMagicSize));
    source.run.read_block = bytes_block_reader(bytes);
  } else if (kind == "file") {
    source.run.read_block = file_block_reader(data.ptr(), reading);
  } else if (kind == "iterable") {
    source.run.read_batch = iterable_reader(data.ptr(), reading);
  } else {
    source.columns = frame_columns(data.cast<py::dict>());
    if (source.columns.in_order) {
      source.run.read_batch = frame_stream_reader(source.columns, source.order_stream, reading);
    } else {
      frame_gather(source.columns, source.groups);
      source.run.read_batch = ARL::order_group_reader(source.groups);
    }
  }
}

ARL::OutputFormat format_named(const std::string& format) {
  if (const std::optional<ARL::OutputFormat> named = ARL::output_format_named(format)) {
    return *named;
  }
  throw py::value_error("unknown format " + format);
}

}  // namespace

tagPyRun mine_call(const std::string& kind, const py::object& data, const py::object& classes,
                   const py::dict& keywords, const std::string& name) {
  ARL::tagMinerOptions options;
  take_keywords(keywords, options);
  ARL::tagRunRequest request;
  request.classes = options.class_names ? ARL::run_class_names(*options.class_names, "class_names")
                                        : class_source(classes);
  std::atomic<bool> stop{false};
  request.settings = options.settings;
  // The records, the frame and the heatmap need the measures whatever is asked of the run first.
  request.settings.measured = true;
  request.settings.stop = &stop;
  // A basket file that looks like order lines points to the keyword that reads them.
  request.settings.item_option = std::string(ARL::find_option("--item-column")->keyword) + "=";
  tagPyReading reading;
  tagPySource source;
  open_source(kind, data, source, reading);
  request.source = source.run;
  request.source.order = options.order;
  ARL::tagRunOutcome outcome;
  const tagStatus status =
      run_interruptible([&] { return ARL::run_mine(request, outcome); }, stop, reading.caller);
  if (reading.error) throw std::move(*reading.error);
  if (!status.ok) {
    // Memory that ran out, or --slice all beyond the memory the process can have, said before the
    // mining starts.
    if (status.kind == StatusKind::memory) {
      PyErr_SetString(PyExc_MemoryError, status.message.c_str());
      throw py::error_already_set();
    }
    if (!outcome.failed_path.empty()) raise_file_failure(outcome.failed_path, status);
    // The rows of a frame given as sorted that are not.
    if (kind == "frame") throw py::value_error(status.message);
    throw std::runtime_error(status.message);
  }
  tagPyRun run;
  run.terms = {.dataset = name,
               .mining = options.settings.mining,
               .filters = options.settings.filters,
               .on_terminal = false,
               .class_record = options.class_record,
               .title = options.title,
               .classes = std::move(outcome.classes),
               .program = "lodeminer " LODE_VERSION " (Python)"};
  run.rules = std::move(outcome.rules);
  run.measured = std::move(outcome.measured);
  run.transactions = outcome.transactions;
  run.warnings = std::move(outcome.warnings);
  return run;
}

py::bytes write_run(const tagPyRun& run, const std::string& format) {
  std::ostringstream out;
  write_rules_as(out, format_named(format), run.terms, run.rules, run.measured);
  return py::bytes(out.str());
}

py::list rules_of(const tagPyRun& run) {
  py::list rules;
  for (const ARL::tagFpRule& rule : run.rules) {
    py::tuple items(rule.items.size());
    for (std::size_t i = 0; i < rule.items.size(); ++i) items[i] = py_name_str(rule.items[i]);
    rules.append(py::make_tuple(py_name_str(rule.item), std::move(items)));
  }
  return rules;
}
