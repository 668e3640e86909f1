#include "miner/pipeline/whole_dataset_room.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/memory_room.h"
#include "miner/mining/path_maker.h"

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
                                   std::uint64_t transactions, std::uint64_t items) {
  if (need <= room) return status_ok();
  return status_error(StatusKind::memory,
                      "--slice all needs about " + memory_figure(need) + " for " +
                          std::to_string(transactions) + " transactions of " +
                          std::to_string(items) + " distinct items; this process can have " +
                          memory_figure(room) + ": use --slice " +
                          std::to_string(suggested_slice(room, transactions, items)));
}

tagStatus fp_check_whole_dataset_room(const tagItemIds& ids, std::size_t threads) {
  const std::optional<std::uint64_t> room = memory_room();
  if (!room) return status_ok();
  return fp_whole_dataset_verdict(fp_path_maker_bytes(ids, threads), *room, ids.transaction_count(),
                                  ids.names.size());
}

}  // namespace ARL
