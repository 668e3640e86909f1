#include "miner/pipeline/whole_dataset_room.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/memory_room.h"
#include "miner/mining/id_tree.h"
#include "miner/mining/path_maker.h"
#include "miner/mining/support.h"

namespace ARL {

namespace {

// The slice size to suggest: a slice of that many lines needs at most a bit per line for each of
// the dataset's distinct items, and that is to take no more than half the room; rounded down to
// one significant digit, at least 1.
std::uint64_t suggested_slice(std::uint64_t room, std::uint64_t transactions, std::uint64_t items) {
  std::uint64_t lines = room / 2 / std::max<std::uint64_t>(items, 1) * 8;
  lines = std::clamp<std::uint64_t>(lines, 1, std::max<std::uint64_t>(transactions / 2, 1));
  std::uint64_t unit = 1;
  while (lines / unit >= 10) unit *= 10;
  return lines / unit * unit;
}

}  // namespace

tagStatus fp_whole_dataset_verdict(std::uint64_t need, std::uint64_t room,
                                   std::uint64_t transactions, std::uint64_t items, bool foreseen) {
  if (need <= room) return status_ok();
  return status_error(StatusKind::memory,
                      "--slice all needs about " + memory_figure(need) + " for " +
                          (foreseen ? "about " : "") + std::to_string(transactions) +
                          " transactions of " + std::to_string(items) + " distinct items" +
                          (foreseen ? " or more" : "") + "; this process can have " +
                          memory_figure(room) + ": use --slice " +
                          std::to_string(suggested_slice(room, transactions, items)));
}

double fp_nodes_per_item(tagItemIds ids) {
  if (ids.items.empty()) return 1;
  // Ordered by support alone: where the classes go first changes the sharing little, and the
  // tree is made without the support index, whose bits could take more than the room.
  fp_order_stream(ids, fp_order_ids(fp_count_ids(ids), {}).rank);
  const tagIdTree tree = fp_build_id_tree(ids);
  return static_cast<double>(tree.count.size()) / static_cast<double>(ids.items.size());
}

std::uint64_t fp_whole_dataset_bytes(const tagWholeDatasetShape& shape, std::size_t threads) {
  const std::uint64_t ids = shape.items * 4 + (shape.transactions + 1) * 8;
  // The sort's copy of the ids, and its order of the transactions.
  const std::uint64_t sorting = ids + shape.transactions * 8;
  const auto nodes =
      static_cast<std::uint64_t>(shape.nodes_per_item * static_cast<double>(shape.items)) + 1;
  return ids +
         std::max(sorting, fp_path_maker_bytes(shape.transactions, nodes, shape.distinct, threads));
}

tagStatus fp_check_whole_dataset_room(const tagWholeDatasetShape& shape, std::size_t threads,
                                      bool foreseen) {
  const std::optional<std::uint64_t> room = memory_room();
  if (!room) return status_ok();
  return fp_whole_dataset_verdict(fp_whole_dataset_bytes(shape, threads), *room, shape.transactions,
                                  shape.distinct, foreseen);
}

}  // namespace ARL
