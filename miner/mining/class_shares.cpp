#include "miner/mining/class_shares.h"

#include <algorithm>

#include "miner/mining/item_ids.h"

namespace ARL {

std::vector<tagClassShare> fp_mine_slice(std::span<const ItemList> transactions,
                                         const tagClassIndex& classes, double support_ratio) {
  return fp_mine_slice(view_slice_items(transactions), classes, support_ratio);
}

std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes, double support_ratio) {
  const tagIdPaths mined = fp_extract_id_paths(transactions, classes, support_ratio);
  std::vector<std::uint32_t> share_of(mined.names.size(), kNoId);
  std::vector<tagClassShare> shares;
  std::vector<std::vector<std::uint32_t>> unions;
  for (const std::vector<std::uint32_t>& path : mined.paths) {
    for (const std::uint32_t x : path) {
      if (mined.is_class[x] == 0) continue;
      if (share_of[x] == kNoId) {
        share_of[x] = static_cast<std::uint32_t>(shares.size());
        tagClassShare& share = shares.emplace_back();
        share.position = classes.first_position.find(mined.names[x]);
        for (const std::uint32_t y : path) share.first.emplace_back(mined.names[y]);
        unions.emplace_back();
      }
      ++shares[share_of[x]].path_count;
      std::vector<std::uint32_t>& all = unions[share_of[x]];
      all.insert(all.end(), path.begin(), path.end());
    }
  }
  // Ids sort like their items, so the sorted ids give the items in item order.
  for (std::size_t s = 0; s < unions.size(); ++s) {
    std::vector<std::uint32_t>& all = unions[s];
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    shares[s].items.reserve(all.size());
    for (const std::uint32_t y : all) shares[s].items.emplace_back(mined.names[y]);
  }
  std::sort(shares.begin(), shares.end(),
            [](const tagClassShare& a, const tagClassShare& b) { return a.position < b.position; });
  return shares;
}

}  // namespace ARL
