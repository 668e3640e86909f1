#include "python/mine_call.h"

#include <atomic>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/status.h"
#include "miner/cli/miner_run.h"
#include "miner/cli/options.h"
#include "miner/cli/run_warnings.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/input/dataset_source.h"
#include "miner/orderlines/order_groups.h"
#include "miner/output/rule_output.h"
#include "miner/pipeline/stream_run.h"
#include "python/frame_orders.h"
#include "python/interruptible.h"
#include "python/py_errors.h"
#include "python/py_names.h"
#include "python/py_readers.h"

namespace py = pybind11;

namespace {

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
    if (tagStatus read = read_class_list(path, list); !read.ok) raise_file_failure(path, read);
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

// What a run reads and its reader, kept in one place for the run's length (the readers refer to
// the members; the record does not move once opened).
struct tagPySource {
  // A path, read by fp_stream_mine_file when neither reader is set.
  std::string path;
  ARL::BlockReader read_block;
  ARL::TransactionReader read_batch;
  tagFrameColumns columns;
  tagOrderGroups groups;
  tagOrderStream order_stream;
};

// Sets source up for data of kind (mine_call says which); a frame's rows that need not be
// adjacent are gathered here, with the GIL held.
void open_source(const std::string& kind, const py::object& data, tagPySource& source,
                 tagPyFailure& failure) {
  if (kind == "path") {
    source.path = data.cast<std::string>();
    raise_if_unreadable(source.path);
  } else if (kind == "bytes") {
    const std::string_view bytes(PyBytes_AS_STRING(data.ptr()),
                                 static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr())));
    refuse_compressed(bytes.substr(0, kCodecMagicSize));
    source.read_block = bytes_block_reader(bytes);
  } else if (kind == "file") {
    source.read_block = file_block_reader(data.ptr(), failure);
  } else if (kind == "iterable") {
    source.read_batch = iterable_reader(data.ptr(), failure);
  } else {
    const py::tuple frame = data.cast<py::tuple>();
    source.columns = frame_columns(frame);
    if (frame[3].cast<bool>()) {
      source.read_batch = frame_stream_reader(source.columns, source.order_stream, failure);
    } else {
      frame_gather(source.columns, source.groups);
      source.read_batch = order_group_reader(source.groups);
    }
  }
}

tagStatus mine_source(const tagPySource& source, const ItemList& classes,
                      const ARL::tagStreamOptions& options, ARL::tagStreamResult& mined) {
  if (source.read_batch) {
    return ARL::fp_stream_mine_transactions(source.read_batch, classes, options, mined);
  }
  if (source.read_block) return ARL::fp_stream_mine(source.read_block, classes, options, mined);
  return ARL::fp_stream_mine_file(source.path, classes, options, mined);
}

OutputFormat format_named(const std::string& format) {
  if (format == "tsv") return OutputFormat::tsv;
  if (format == "jsonl") return OutputFormat::jsonl;
  if (format == "svg") return OutputFormat::svg;
  if (format == "text") return OutputFormat::text;
  throw py::value_error("unknown format " + format);
}

}  // namespace

tagPyRun mine_call(const std::string& kind, const py::object& data, const py::object& classes,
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
  tagPySource source;
  open_source(kind, data, source, failure);
  const tagStatus status =
      run_interruptible([&] { return mine_source(source, class_list, stream, mined); }, stop);
  if (failure.error) throw std::move(*failure.error);
  if (!status.ok) {
    // Memory that ran out, or --slice all beyond the memory the process can have, said before the
    // mining starts.
    if (status.kind == StatusKind::memory) {
      PyErr_SetString(PyExc_MemoryError, status.message.c_str());
      throw py::error_already_set();
    }
    if (kind == "path") raise_file_failure(source.path, status);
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

py::bytes write_run(const tagPyRun& run, const std::string& format) {
  std::ostringstream out;
  write_rules_as(out, format_named(format), run.terms, run.rules, run.measures);
  return py::bytes(out.str());
}

py::list rules_of(const tagPyRun& run) {
  py::list rules;
  for (const tagFpRule& rule : rules_as_written(run.terms, run.rules, run.measures)) {
    py::tuple items(rule.items.size());
    for (std::size_t i = 0; i < rule.items.size(); ++i) items[i] = py_name_str(rule.items[i]);
    rules.append(py::make_tuple(py_name_str(rule.item), std::move(items)));
  }
  return rules;
}
