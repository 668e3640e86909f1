#include "miner/input/readers.h"

#include <string_view>

#include "common/input_file.h"
#include "common/list_file.h"

namespace {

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
  // A line that runs across chunk boundaries is gathered here; lines inside a chunk are split
  // straight from the chunk.
  std::string partial;
  bool pending = false;
  std::string reason;
  const bool ok = read_file_chunks(
      file_name,
      [&](std::string_view chunk) {
        for (;;) {
          const std::size_t end = chunk.find('\n');
          if (end == std::string_view::npos) {
            partial.append(chunk);
            pending = pending || !chunk.empty();
            return true;
          }
          if (pending) {
            partial.append(chunk.substr(0, end));
            add_transaction(partial, true, result);
            partial.clear();
            pending = false;
          } else {
            add_transaction(chunk.substr(0, end), true, result);
          }
          chunk.remove_prefix(end + 1);
        }
      },
      reason);
  if (!ok) {
    report(status, std::move(reason));
    return {};
  }
  if (pending) add_transaction(partial, false, result);
  return result;
}
