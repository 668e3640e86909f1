#ifndef LODE_MINER_MINING_PATH_MAKER_H_
#define LODE_MINER_MINING_PATH_MAKER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/mining/id_tree.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"
#include "miner/mining/slice_items.h"

namespace ARL {

struct tagClassIndex;

// An occurrence of an item more than once in one transaction.
struct tagRepeat {
  std::uint32_t transaction;
  std::uint32_t times;
};

// What the support tests read, made once per call and shared read-only by the loop.
//
// The pruning test counts the transactions t for which union_vec(t, candidate) (the elements of
// t that are in the candidate, repeats of t included) has as many elements as the candidate. The
// candidate's items are distinct, so with m(t, y) the number of times t holds y the test is
// sum over y in candidate of m(t, y) == size of candidate. Most transactions hold an item at most
// once, and there m is a presence bit: one bitset per item over the transactions answers the test
// for them. The few occurrences of an item more than once are listed per item and corrected one
// by one.
struct tagSupportIndex {
  std::size_t words = 0;                        // 64-bit words per bitset
  std::vector<std::uint64_t> present;           // item x: words [x * words, (x + 1) * words)
  std::vector<std::vector<tagRepeat>> repeats;  // per item, ascending transaction
  std::vector<std::uint32_t> holding;           // per item, the transactions that hold it
  std::uint64_t last_word_mask = 0;             // bits of the last word that are transactions
};

// Everything the pruned prefix paths of one mining call are made from, with items as ids: id i
// is the item names[i], and ids compare like their items. Only read once made, so that many
// threads can make paths from it at once.
struct tagPathMaker {
  // The distinct items of the transactions, ascending; the views point into the transactions.
  std::vector<std::string_view> names;
  // is_class[id]: whether the item is in the class list.
  std::vector<char> is_class;
  // The classes that occur here as (position of the class's first entry in the class list, id),
  // in ascending position.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> classes;
  // The support records in order (highest support first, ties by ascending item): record r is
  // the item records[r]. There is one path per record.
  std::vector<std::uint32_t> records;

  tagIdTree tree;
  tagSupportIndex index;
  std::vector<std::uint32_t> strongest;  // id -> its strongest node, 0 (the root) when none counts
  std::uint32_t null_id = kNoId;
  std::size_t transactions = 0;
  double bound = 0.0;  // a candidate contained in no more transactions than this fails
};

// Returns the maker of the paths of transactions against classes. Its names are the views of
// transactions, whose bytes must outlive it. Called from several threads at once on distinct
// slices sharing one class index.
//
// Memory: besides the tree, one bit per distinct item and transaction, for the support tests.
// support_ratio sets the bound of the pruning test (see fp_make_path).
// REQUIRES: 0 < support_ratio <= 1.
tagPathMaker fp_make_path_maker(const tagSliceItems& transactions, const tagClassIndex& classes,
                                double support_ratio = kMinSupportRatio);

// The same for transactions already interned (intern_items), so that a caller that counts more
// from the ids interns the slice once.
tagPathMaker fp_make_path_maker(tagItemIds ids, const tagClassIndex& classes,
                                double support_ratio = kMinSupportRatio);

// Returns about how many bytes fp_make_path_maker(ids, ...) and then fp_make_paths(maker,
// threads, ...) take besides ids themselves, for ids of that many transactions and distinct items
// whose tree has that many nodes (at most one per item and one more): the support index (one bit
// per distinct item and transaction, the most of it by far for many of both), the tree (and a
// lookup entry per transaction about), and per member of the team working space of the size of
// the tree and of the transactions. So that a caller can tell beforehand whether the mining fits
// in the memory it has.
std::uint64_t fp_path_maker_bytes(std::uint64_t transactions, std::uint64_t nodes,
                                  std::uint64_t distinct, std::size_t threads);

// The outcomes of the pruning test under one set of path classes: whether an item stays on a path
// depends only on the item and on that set, and many paths share their classes.
struct tagPruneMemo {
  std::vector<std::uint32_t> classes;  // ascending
  std::vector<std::uint8_t> outcome;   // id -> 0 not tested yet, kStays or kLeaves
};

// Per-thread working space for making paths from one maker.
struct tagPathScratch {
  std::vector<std::uint32_t> visited;  // node -> stamp of the walk that visited it
  std::vector<std::uint32_t> on_path;  // id -> stamp of the walk whose path holds it
  std::vector<std::uint32_t> failed;   // id -> stamp of the walk whose path it leaves
  std::uint32_t stamp = 0;
  std::vector<std::uint32_t> held;       // transaction -> sum of m(t, c) over the path's classes
  std::vector<std::uint64_t> one_short;  // transactions that lack exactly one candidate element
  std::vector<std::uint64_t> complete;   // transactions whose classes alone fill the candidate
  // After fp_make_path: the classes of the path, in path order.
  std::vector<std::uint32_t> common;
  std::vector<std::uint32_t> others;
  // After fp_make_path: the pruned path of the record.
  std::vector<std::uint32_t> path;
  // Known outcomes, at most memo_limit sets of classes (a set's outcomes take a byte per item).
  std::vector<tagPruneMemo> memos;
  std::size_t memo_limit = 0;
  std::vector<std::uint32_t> class_set;  // the path's classes, ascending
  std::vector<std::uint32_t> untested;   // the path's items that no memo decides
};

// Returns working space sized for maker.
tagPathScratch fp_make_path_scratch(const tagPathMaker& maker);

// Makes the pruned prefix path of support record `record` into scratch.path, and the path's
// classes into scratch.common.
//
// The path starts at the item's strongest node in the FP-tree and lists, once each, the items of
// the nodes met on the walk up to the root; at a node whose next same-item node outweighs its
// parent the walk steps sideways to that node. The walk also ends at a node it has already
// visited. Every non-class item x of the path is then tested: the classes of the path followed
// by x must be contained in more than the maker's support ratio (kMinSupportRatio unless given)
// times the number of transactions, or x leaves the path.
// REQUIRES: record < maker.records.size(); scratch was made for maker.
void fp_make_path(const tagPathMaker& maker, std::size_t record, tagPathScratch& scratch);

// A path has just been made: the record, the team member that made it, and the scratch that
// holds it (the path and its classes, as fp_make_path leaves them).
using PathVisit =
    std::function<void(std::size_t record, std::size_t member, const tagPathScratch& made)>;

// Returns the number of members fp_make_paths asks for with threads: threads, capped by the
// number of records. Members are numbered from 0 below it.
std::size_t fp_path_team(const tagPathMaker& maker, std::size_t threads);

// Makes the path of every record of maker and hands each to visit as soon as it is made, on a
// team of up to `threads` threads (fewer for few records, or where the system starts fewer; see
// run_team). visit runs on several members at once, each record exactly once, in no fixed
// order; a member's own records come in ascending order. Each member makes its working space
// only when it gets its first record.
// REQUIRES: threads >= 1.
void fp_make_paths(const tagPathMaker& maker, std::size_t threads, const PathVisit& visit);

}  // namespace ARL

#endif  // LODE_MINER_MINING_PATH_MAKER_H_
