#include "miner/input/readers.h"

#include <memory>
#include <string_view>

#include "common/input_file.h"
#include "common/list_file.h"
#include "common/status.h"
#include "miner/input/dataset_source.h"
#include "miner/output/progress.h"

namespace {

// The dataset is read in blocks of this size; each is split into lines before the next is read.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Appends the transaction of one dataset line. line holds no line feed; ended_by_lf says whether
// one followed it, since only a carriage return just before a line feed is part of the line end.
void add_transaction(std::string_view line, bool ended_by_lf, TransactionList& result) {
  if (ended_by_lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  ItemList transaction;
  for_each_token(line, [&transaction](std::string_view token) { transaction.emplace_back(token); });
  result.push_back(std::move(transaction));
}

}  // namespace

tagStatus read_class_list(const std::string& file_name, ItemList& classes) {
  classes.clear();
  std::string line;
  if (tagStatus status = read_first_line(file_name, line); !status.ok) return status;
  for (tagListFileToken& token : parse_list_line(line)) classes.push_back(std::move(token.name));
  return status_ok();
}

tagStatus read_dataset(const std::string& file_name, TransactionList& dataset, bool show_progress) {
  dataset.clear();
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
  if (!opened.ok) return opened;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  tagProgress progress = progress_start_for(show_progress, *source);
  for (;;) {
    std::size_t got = 0;
    if (tagStatus read = read_dataset_block(*source, std::span(buffer.get(), kBlockSize), got);
        !read.ok) {
      progress_finish(progress);
      return read;
    }
    if (got == 0) break;
    add_block(std::string_view(buffer.get(), got));
    progress_update_for(progress, result.size(), *source);
  }
  progress_finish(progress);
  if (pending) add_transaction(partial, false, result);
  dataset = std::move(result);
  return status_ok();
}
