#ifndef LODE_MINER_SLICING_SLICE_CUTTER_INTERNAL_H_
#define LODE_MINER_SLICING_SLICE_CUTTER_INTERNAL_H_

#include <string_view>
#include <vector>

#include "miner/slicing/slice_cutter.h"

namespace ARL {

// What the tests and the fuzz targets reach into the cutter with; the run cuts slice by slice
// (fill_slice, take_slice) instead.

// Appends to slices every slice that block completes, in order; a slice still open stays in the
// cutter for the next block. block is viewed when it lies in shared.
void cut_block(tagSliceCutter& cutter, std::string_view block, std::vector<tagSlice>& slices,
               const SharedBlock& shared = {});

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SLICE_CUTTER_INTERNAL_H_
