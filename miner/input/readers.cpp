#include "miner/input/readers.h"

#include <memory>
#include <string_view>

#include "common/input_file.h"
#include "common/list_file.h"
#include "common/status.h"
#include "miner/input/dataset_source.h"

namespace {

// The dataset is read in blocks of this size; each is split into lines before the next is read.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

void report(tagReadStatus* status, std::string reason) {
  if (status == nullptr) return;
  status->ok = false;
  status->reason = std::move(reason);
}

// Appends the transaction of one dataset line. line holds no line feed; ended_by_lf says whether
// one followed it, since only a carriage return just before a line feed is part of the line end.
void add_transaction(std::string_view line, bool ended_by_lf, TransactionList& result) {
  if (ended_by_lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  ItemList transaction;
  for_each_token(line, [&transaction](std::string_view token) { transaction.emplace_back(token); });
  result.push_back(std::move(transaction));
}

// The reason of a failed dataset status: its message without the "cannot read '<name>': " that
// the callers of read_dataset put in front themselves.
std::string reason_of(const std::string& file_name, const tagStatus& failed) {
  const std::string prefix = status_io_error("read", file_name, "").message;
  if (failed.message.starts_with(prefix)) return failed.message.substr(prefix.size());
  return failed.message;
}

}  // namespace

ItemList read_class_list(std::string file_name, tagReadStatus* status) {
  std::string line;
  std::string reason;
  if (!read_first_line(file_name, line, reason)) {
    report(status, std::move(reason));
    return {};
  }
  ItemList names;
  for (tagListFileToken& token : parse_list_line(line)) names.push_back(std::move(token.name));
  return names;
}

TransactionList read_dataset(std::string file_name, tagReadStatus* status) {
  TransactionList result;
  // A line that runs across block boundaries is gathered here; lines inside a block are split
  // straight from the block.
  std::string partial;
  bool pending = false;
  const auto add_block = [&](std::string_view block) {
    for (;;) {
      const std::size_t end = block.find('\n');
      if (end == std::string_view::npos) {
        partial.append(block);
        pending = pending || !block.empty();
        return;
      }
      if (pending) {
        partial.append(block.substr(0, end));
        add_transaction(partial, true, result);
        partial.clear();
        pending = false;
      } else {
        add_transaction(block.substr(0, end), true, result);
      }
      block.remove_prefix(end + 1);
    }
  };
  std::unique_ptr<tagDatasetSource> source;
  tagStatus opened = open_dataset_source(file_name, source);
  if (!opened.ok) {
    report(status, reason_of(file_name, opened));
    return {};
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  for (;;) {
    std::size_t got = 0;
    if (tagStatus read = read_dataset_block(*source, std::span(buffer.get(), kBlockSize), got);
        !read.ok) {
      report(status, reason_of(file_name, read));
      return {};
    }
    if (got == 0) break;
    add_block(std::string_view(buffer.get(), got));
  }
  if (pending) add_transaction(partial, false, result);
  return result;
}
