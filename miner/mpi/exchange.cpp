/*
 * Packs a rank's outcome and data into one string, and turns the strings gathered from the ranks
 * back into statuses, fields and merged folds. The first item of an outcome message is a flag that
 * tells data from a failure text, and decoding checks it before handing anything out. A message's
 * position in the span is its rank number, which the error texts rely on. The two merges start
 * from a fresh fold and stop at the first damaged rank, so result is then only partly merged.
 */
#include "miner/mpi/exchange.h"

#include <utility>

namespace ARL {

std::string mpi_encode_outcome(const tagStatus& status, const ItemList& fields) {
  ItemList items;
  if (status.ok) {
    items.reserve(fields.size() + 1);
    items.emplace_back("1");
    items.insert(items.end(), fields.begin(), fields.end());
  } else {
    items = {"0", status.message};
  }
  return mpi_encode_items(items);
}

void mpi_decode_outcome(std::string_view message, std::string_view what, int rank,
                        tagStatus& status, ItemList& fields) {
  ItemList items;
  // A success may carry no fields at all, so "1" alone is valid. A failure must be exactly the
  // flag and its text: "0" alone, or "0" with two more items, counts as damaged.
  if (!mpi_decode_items(message, items) || items.empty() ||
      (items[0] != "1" && !(items[0] == "0" && items.size() == 2))) {
    fields.clear();
    status = status_error(StatusKind::peer, "the " + std::string(what) + " of rank " +
                                                std::to_string(rank) + " arrived damaged");
    return;
  }
  if (items[0] == "0") {
    fields.clear();
    status = status_error(StatusKind::peer, std::move(items[1]));
    return;
  }
  fields.assign(std::make_move_iterator(items.begin() + 1), std::make_move_iterator(items.end()));
  status = status_ok();
}

tagStatus mpi_decode_outcomes(std::span<const std::string> messages, std::string_view what,
                              std::vector<ItemList>& fields) {
  fields.assign(messages.size(), {});
  tagStatus first = status_ok();
  // Decoding goes on after a failure, so every entry of fields is settled. first is replaced only
  // while it is ok: when ranks 1 and 3 failed, rank 1's failure is returned.
  for (std::size_t r = 0; r < messages.size(); ++r) {
    tagStatus status;
    mpi_decode_outcome(messages[r], what, static_cast<int>(r), status, fields[r]);
    if (first.ok && !status.ok) first = std::move(status);
  }
  return first;
}

tagStatus mpi_merge_shares(std::span<const std::string_view> shares, std::size_t class_count,
                           tagGatheredFold& result) {
  result = {.fold = ARL::fp_start_fold(class_count), .extras = {}};
  result.extras.near_classes.resize(class_count);
  for (std::size_t r = 0; r < shares.size(); ++r) {
    // Declared inside the loop because the merges below move from both, so each rank decodes into
    // fresh objects.
    ARL::tagShareFold fold;
    tagRunExtras later;
    if (!mpi_decode_rank_share(shares[r], class_count, fold, later)) {
      return status_error(StatusKind::peer,
                          "the class shares of rank " + std::to_string(r) + " are damaged");
    }
    ARL::fp_fold_merge(result.fold, std::move(fold));
    mpi_fold_extras(result.extras, std::move(later));
  }
  return status_ok();
}

tagStatus mpi_merge_measures(std::span<const std::string_view> measures,
                             ARL::tagMeasureFold& result) {
  result = {};
  for (std::size_t r = 0; r < measures.size(); ++r) {
    ARL::tagMeasureFold fold;
    if (!mpi_decode_measures(measures[r], fold)) {
      return status_error(StatusKind::peer,
                          "the measure counts of rank " + std::to_string(r) + " are damaged");
    }
    ARL::fp_merge_measures(result, fold);
  }
  return status_ok();
}

}  // namespace ARL
