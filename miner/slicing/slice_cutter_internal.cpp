/*
 * Cuts one block in a loop that ends because fill_slice keeps shortening block.
 */
#include "miner/slicing/slice_cutter_internal.h"

namespace ARL {

void cut_block(tagSliceCutter& cutter, std::string_view block, std::vector<tagSlice>& slices,
               const SharedBlock& shared) {
  while (fill_slice(cutter, block, shared)) slices.push_back(take_slice(cutter));
}

}  // namespace ARL
