/*
 * Groups rows into transactions by sorting row numbers, leaving the values where they are.
 * rows_by_key runs once, when the reader is made; each call of the reader then walks on from the
 * key where the last one stopped and adds up to max_transactions transactions to the batch. When
 * the keys are used up, a call adds nothing and still returns ok.
 */
#include "python/frame_rows.h"

#include <algorithm>
#include <memory>

namespace {

// The rows of each key, in row order: the rows of key k are order[starts[k]] to
// order[starts[k + 1] - 1].
struct tagKeyRows {
  std::vector<std::size_t> starts;
  std::vector<std::size_t> order;
};

// A stable counting sort of the rows by key.
tagKeyRows rows_by_key(const std::vector<std::uint64_t>& keys) {
  tagKeyRows grouped;
  const std::uint64_t key_count =
      keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end()) + 1;
  grouped.starts.assign(key_count + 1, 0);
  // Counts go one place up, so that the running sum turns them into starts. Keys {0, 1, 0} count
  // to {0, 2, 1} and sum to {0, 2, 3}; the rows then land as order {0, 2, 1}. Without keys, starts
  // is {0} and there are no groups.
  for (const std::uint64_t key : keys) ++grouped.starts[key + 1];
  for (std::size_t k = 1; k < grouped.starts.size(); ++k) {
    grouped.starts[k] += grouped.starts[k - 1];
  }
  std::vector<std::size_t> next(grouped.starts.begin(), grouped.starts.end() - 1);
  grouped.order.resize(keys.size());
  for (std::size_t row = 0; row < keys.size(); ++row) grouped.order[next[keys[row]]++] = row;
  return grouped;
}

std::string_view value_at(const tagFrameRows& rows, std::size_t i) {
  const std::size_t begin = i == 0 ? 0 : rows.ends[i - 1];
  return std::string_view(rows.bytes).substr(begin, rows.ends[i] - begin);
}

}  // namespace

void frame_add_value(tagFrameRows& rows, std::string_view value) {
  rows.bytes.append(value);
  rows.ends.push_back(rows.bytes.size());
}

ARL::TransactionReader frame_rows_reader(const tagFrameRows& rows) {
  auto grouped = std::make_shared<tagKeyRows>(rows_by_key(rows.keys));
  return [&rows, grouped, key = std::size_t{0}, classes = std::vector<std::string_view>()](
             std::size_t max_transactions, tagSplitItems& batch) mutable {
    const std::size_t row_count = rows.keys.size();
    const std::size_t key_count = grouped->starts.size() - 1;
    for (std::size_t taken = 0; taken < max_transactions && key < key_count; ++taken, ++key) {
      classes.clear();
      for (std::size_t i = grouped->starts[key]; i < grouped->starts[key + 1]; ++i) {
        const std::size_t row = grouped->order[i];
        split_add_item(batch, value_at(rows, row));
        if (!rows.has_classes) continue;
        // Class values follow all items: with 3 rows, the class value of row 1 is value 4.
        const std::string_view value = value_at(rows, row_count + row);
        if (!value.empty() && std::find(classes.begin(), classes.end(), value) == classes.end()) {
          classes.push_back(value);
        }
      }
      // Added only after the loop, so that they follow the items of all the transaction's rows.
      for (const std::string_view value : classes) split_add_item(batch, value);
      split_end_transaction(batch);
    }
    return status_ok();
  };
}
