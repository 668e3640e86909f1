#ifndef LODE_MINER_MINING_MINING_PARAMS_H_
#define LODE_MINER_MINING_MINING_PARAMS_H_

#include <cstddef>

namespace ARL {

// Datasets of more than this many transactions are mined in slices of this size.
inline constexpr std::size_t kSliceSize = 1000;

// An item that is not a class stays on a path only when the path's classes together with it are
// contained in more than this share of the transactions of the call.
inline constexpr double kMinSupportRatio = 0.06;

// A slice size that mines the whole dataset in one call.
inline constexpr std::size_t kWholeDataset = 0;

// The thresholds of a run; the defaults give the rules of the fixed constants.
struct tagMiningParams {
  // The share of a call's transactions that a candidate must exceed to stay on its path.
  double support_ratio = kMinSupportRatio;
  // Transactions per slice, or kWholeDataset.
  std::size_t slice_size = kSliceSize;
};

}  // namespace ARL

#endif  // LODE_MINER_MINING_MINING_PARAMS_H_
