/*
 * Adds up the counts of separately mined slices and derives the measures of the final rules from
 * the totals. Each slice, and each fold merged in, numbers its names in its own way, so names are
 * first translated to this fold's numbers and counts are then added by index. ids and holding grow
 * together, one entry per name; the rows of pairs grow only when touched. Measures are computed at
 * the end from whole totals, never averaged over slices.
 */
#include "miner/fold/measure_fold.h"

#include <cassert>
#include <limits>

namespace ARL {

namespace {

std::uint32_t id_of(tagMeasureFold& fold, const std::string& name) {
  // The next number is the count of names so far, taken before the insertion: with two names
  // known, a new one gets 2. holding gets its zero at once to stay as long as ids.
  const auto [at, added] = fold.ids.try_emplace(name, static_cast<std::uint32_t>(fold.ids.size()));
  if (added) fold.holding.push_back(0);
  return at->second;
}

tagPairFold& pair_of(tagMeasureFold& fold, std::uint32_t class_id, std::uint32_t item_id) {
  std::vector<tagPairFold>& row = fold.pairs[class_id];
  // item_id must come from id_of, so that ids.size() is above it. Growing a row moves its entries,
  // so a returned reference must be used before the next call for that class.
  if (row.size() <= item_id) row.resize(fold.ids.size());
  return row[item_id];
}

// A zero denominator gives 0 instead of NaN or infinity, which covers an empty fold and names that
// never occurred.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace

void fp_fold_measures(tagMeasureFold& fold, const tagSliceMeasures& slice,
                      const std::vector<tagClassShare>& shares, const ItemList& classes) {
  fold.transactions += slice.transactions;
  ++fold.slice_count;
  // The slice's names once each to the fold's numbers; the pairs and shares then index by them.
  std::vector<std::uint32_t> global(slice.names.size());
  for (std::size_t i = 0; i < slice.names.size(); ++i) {
    global[i] = id_of(fold, slice.names[i]);
    fold.holding[global[i]] += slice.holding[i];
  }
  for (const tagPairCount& pair : slice.pairs) {
    pair_of(fold, global[pair.class_name], global[pair.item]).count += pair.count;
  }
  for (const tagClassShare& share : shares) {
    assert(share.position < classes.size());
    // A share's class and items all occur in its slice, so each has its number already.
    const std::uint32_t class_id = id_of(fold, classes[share.position]);
    // Counts the slices whose share gave this item to the class, independently of the pair's
    // transaction count.
    for (const std::string& item : share.items) ++pair_of(fold, class_id, id_of(fold, item)).slices;
  }
}

void fp_merge_measures(tagMeasureFold& fold, const tagMeasureFold& later) {
  fold.transactions += later.transactions;
  fold.slice_count += later.slice_count;
  std::vector<std::uint32_t> global(later.ids.size());
  // The same name may be 0 in later and 5 here; global[0] is then 5. Rows can be translated only
  // after this loop has filled global.
  for (const auto& [name, id] : later.ids) {
    global[id] = id_of(fold, name);
    fold.holding[global[id]] += later.holding[id];
  }
  for (const auto& [class_id, row] : later.pairs) {
    for (std::size_t item = 0; item < row.size(); ++item) {
      // Zero entries are mostly padding from resizing; skipping them avoids growing rows here for
      // nothing.
      if (row[item].count == 0 && row[item].slices == 0) continue;
      tagPairFold& pair = pair_of(fold, global[class_id], global[item]);
      pair.count += row[item].count;
      pair.slices += row[item].slices;
    }
  }
}

namespace {

// Sets the measures of m that its counts derive over transactions: each from one exact
// integer term where it can, so that it rounds once or twice rather than at every step.
void set_derived_measures(tagItemMeasure& m, std::uint64_t transactions) {
  __extension__ typedef __int128 tagWide;
  const auto n = static_cast<double>(transactions);
  m.class_given_item = ratio(static_cast<double>(m.count), static_cast<double>(m.item_count));
  // (count * n - class_count * item_count) / n^2, the difference taken exactly.
  const tagWide spread = tagWide{m.count} * static_cast<tagWide>(transactions) -
                         tagWide{m.class_count} * static_cast<tagWide>(m.item_count);
  m.leverage = ratio(static_cast<double>(spread), n * n);
  // class_count * (n - item_count) / (n * (class_count - count)).
  if (m.class_count > 0 && m.count == m.class_count) {
    m.conviction = std::numeric_limits<double>::infinity();
  } else {
    m.conviction =
        ratio(static_cast<double>(m.class_count) * static_cast<double>(transactions - m.item_count),
              n * static_cast<double>(m.class_count - m.count));
  }
}

}  // namespace

tagMeasuredRules fp_measure_rules(const tagMeasureFold& fold, const std::vector<tagFpRule>& rules) {
  tagMeasuredRules measured;
  measured.transactions = fold.transactions;
  measured.slice_count = fold.slice_count;
  const auto n = static_cast<double>(fold.transactions);
  for (const tagFpRule& rule : rules) {
    tagMeasuredRule& out = measured.rules.emplace_back();
    out.class_name = rule.item;
    const auto class_at = fold.ids.find(rule.item);
    const std::vector<tagPairFold>* row = nullptr;
    std::uint64_t class_count = 0;
    // Looks names up without adding them, since the fold is constant; an unknown class or item
    // keeps counts of 0.
    if (class_at != fold.ids.end()) {
      class_count = fold.holding[class_at->second];
      if (const auto r = fold.pairs.find(class_at->second); r != fold.pairs.end()) row = &r->second;
    }
    for (const std::string& item : rule.items) {
      tagItemMeasure& m = out.items.emplace_back();
      m.item = item;
      std::uint64_t item_count = 0;
      if (const auto at = fold.ids.find(item); at != fold.ids.end()) {
        item_count = fold.holding[at->second];
        // A row may be shorter than ids when the item was numbered after the row last grew; the
        // pair count is then 0.
        if (row != nullptr && at->second < row->size()) {
          m.count = (*row)[at->second].count;
          m.slices = (*row)[at->second].slices;
        }
      }
      m.class_count = class_count;
      m.item_count = item_count;
      m.support = ratio(static_cast<double>(m.count), n);
      m.confidence = ratio(static_cast<double>(m.count), static_cast<double>(class_count));
      m.lift = ratio(m.confidence, ratio(static_cast<double>(item_count), n));
      // Needs the three counts set above. With n 10, class 4, item 5 and both 3: support 0.3,
      // confidence 0.75, lift 0.75 / 0.5 = 1.5, leverage (30 - 20) / 100 = 0.1, conviction 4 * 5 /
      // (10 * 1) = 2.
      set_derived_measures(m, fold.transactions);
    }
  }
  return measured;
}

}  // namespace ARL
