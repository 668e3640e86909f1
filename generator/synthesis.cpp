#include "generator/synthesis.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "generator/distributions.h"

namespace {

// Up to this many classes, or entities of a group, keep their marks in one machine word.
constexpr std::size_t kMaskPositions = 64;

// Up to this many weights are sorted by a network of compare-exchanges.
constexpr std::size_t kFewWeights = 16;

// Returns std::ceil(share) for a share from 0 to 2^53, as a whole number: without SSE4.1 the
// compiler makes std::ceil of several instructions, where a truncation and one comparison do.
std::size_t round_up(double share) {
  // Through the signed type: its conversion is one instruction, the unsigned one is several.
  const auto whole = static_cast<std::size_t>(static_cast<std::int64_t>(share));
  return whole + (static_cast<double>(whole) < share ? 1u : 0u);
}

// Draws picks distinct positions below count, redrawing a position already taken, and appends
// them in drawing order. The loop has no branch on whether a draw is new (a new one advances
// the count, a repeat is overwritten by the next draw), since that outcome is random and would
// be mispredicted about once a draw.
void draw_distinct_small(tagEngineCursor& engine, const std::vector<std::uint32_t>& group,
                         std::size_t picks, std::uint32_t* out) {
  // Locals, since the engine's refill is a call after which the vector would be read again.
  const std::uint64_t count = group.size();
  const std::uint32_t* members = group.data();
  std::uint64_t taken = 0;
  std::size_t done = 0;
  while (done < picks) {
    const std::uint64_t position = gen_uniform_index(engine, count);
    const std::uint64_t bit = std::uint64_t{1} << position;
    out[done] = members[position];
    done += (taken & bit) == 0 ? 1u : 0u;
    taken |= bit;
  }
}

// The same for any group size, with one mark per position in taken, which is left clear, and
// the positions drawn kept in positions.
void draw_distinct(tagEngineCursor& engine, const std::vector<std::uint32_t>& group,
                   std::size_t picks, std::vector<char>& taken,
                   std::vector<std::uint64_t>& positions, std::uint32_t* out) {
  if (taken.size() < group.size()) taken.resize(group.size(), 0);
  if (positions.size() < picks) positions.resize(picks);
  const std::uint64_t count = group.size();
  const std::uint32_t* members = group.data();
  char* marks = taken.data();
  std::uint64_t* drawn = positions.data();
  std::size_t done = 0;
  while (done < picks) {
    const std::uint64_t position = gen_uniform_index(engine, count);
    drawn[done] = position;
    out[done] = members[position];
    done += marks[position] == 0 ? 1u : 0u;
    marks[position] = 1;
  }
  for (std::size_t i = 0; i < picks; ++i) taken[positions[i]] = 0;
}

// Sorts count weights largest first with a fixed sequence of compare-exchanges (odd-even
// transposition), which has no data-dependent branch: the weights are random, so the branches of
// an insertion sort would be mispredicted every other comparison. With count known when compiled,
// the loops unroll and the weights stay in registers.
template <std::size_t count>
void sort_network(double* weights) {
  std::array<double, count> w;
  for (std::size_t i = 0; i < count; ++i) w[i] = weights[i];
  const auto exchange = [&w](std::size_t i, std::size_t j) {
    const double high = std::max(w[i], w[j]);
    w[j] = std::min(w[i], w[j]);
    w[i] = high;
  };
  if constexpr (count == 8) {
    // Ten classes, the example lists' shape: the 19 exchanges of depth 6 that sort 8 values
    // (Knuth, TAOCP vol. 3, 5.3.4), where transposition takes 28 of depth 8.
    constexpr std::pair<std::size_t, std::size_t> kPairs[] = {
        {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
        {4, 5}, {6, 7}, {2, 4}, {3, 5}, {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};
#pragma GCC unroll 19
    for (const auto& [i, j] : kPairs) exchange(i, j);
  } else {
#pragma GCC unroll 16
    for (std::size_t round = 0; round < count; ++round) {
#pragma GCC unroll 16
      for (std::size_t i = round & 1; i + 1 < count; i += 2) exchange(i, i + 1);
    }
  }
  for (std::size_t i = 0; i < count; ++i) weights[i] = w[i];
}

template <std::size_t... counts>
constexpr auto make_sorters(std::index_sequence<counts...>) {
  return std::array<void (*)(double*), sizeof...(counts)>{&sort_network<counts>...};
}

// sort_few[m] sorts m weights, for m up to kFewWeights.
constexpr auto sort_few = make_sorters(std::make_index_sequence<kFewWeights + 1>());

// Puts into weights[r], for every rank r of ranks (ascending, distinct, within [first, last)),
// the value that sorting weights[first, last) largest first would put there, splitting the range
// at the middle rank: about m log k comparisons for k ranks instead of the m log m of a sort.
void select_ranks(std::vector<double>& weights, std::size_t first, std::size_t last,
                  const std::uint64_t* ranks, std::size_t count) {
  if (count == 0) return;
  const std::size_t middle = count / 2;
  const auto at = static_cast<std::ptrdiff_t>(ranks[middle]);
  std::nth_element(weights.begin() + static_cast<std::ptrdiff_t>(first), weights.begin() + at,
                   weights.begin() + static_cast<std::ptrdiff_t>(last), std::greater<>());
  select_ranks(weights, first, ranks[middle], ranks, middle);
  select_ranks(weights, ranks[middle] + 1, last, ranks + middle + 1, count - middle - 1);
}

}  // namespace

tagGenLists gen_group_lists(const std::vector<tagListEntry>& classes,
                            const std::vector<tagListEntry>& entities) {
  assert(classes.size() + entities.size() <= std::numeric_limits<std::uint32_t>::max());
  tagGenLists lists;
  lists.class_count = classes.size();
  lists.entities_by_class.resize(classes.size());
  lists.names.reserve(classes.size() + entities.size());
  for (const tagListEntry& entry : classes) {
    assert(entry.class_id == lists.names.size());
    lists.names.push_back(entry.name);
  }
  for (const tagListEntry& entity : entities) {
    if (entity.class_id >= classes.size()) continue;
    lists.entities_by_class[entity.class_id].push_back(
        static_cast<std::uint32_t>(lists.names.size()));
    lists.names.push_back(entity.name);
  }
  lists.has_entities.assign((classes.size() + 63) / 64, 0);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    if (!lists.entities_by_class[c].empty())
      lists.has_entities[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  return lists;
}

void gen_make_transaction(const tagGenLists& lists, tagGenEngine& source, tagAttempt& attempt) {
  const std::uint64_t class_count = lists.class_count;
  assert(class_count >= 3);
  const std::uint64_t m = class_count - 2;
  tagEngineCursor engine = gen_open_cursor(source);
  gen_make_weights(engine, m, attempt.weights);

  // Class ids are positions, so the drawn position is the chosen id. Like the entities, the
  // classes are drawn without a branch on a repeat.
  std::vector<std::uint64_t>& chosen = attempt.chosen;
  chosen.resize(m);
  // Through a pointer: the vector itself would be read again after every refill of the engine.
  std::uint64_t* picked = chosen.data();
  if (class_count <= kMaskPositions) {
    std::uint64_t taken = 0;
    for (std::uint64_t done = 0; done < m;) {
      const std::uint64_t id = gen_uniform_index(engine, class_count);
      const std::uint64_t bit = std::uint64_t{1} << id;
      picked[done] = id;
      done += (taken & bit) == 0 ? 1u : 0u;
      taken |= bit;
    }
  } else {
    // A bit per class keeps the marks of a million classes within the second-level cache.
    const std::size_t words = (class_count + 63) / 64;
    if (attempt.class_taken.size() < words) attempt.class_taken.resize(words, 0);
    std::uint64_t* taken = attempt.class_taken.data();
    for (std::uint64_t done = 0; done < m;) {
      const std::uint64_t id = gen_uniform_index(engine, class_count);
      const std::uint64_t bit = std::uint64_t{1} << (id & 63);
      const std::uint64_t word = taken[id >> 6];
      picked[done] = id;
      done += (word & bit) == 0 ? 1u : 0u;
      taken[id >> 6] = word | bit;
    }
    std::fill(taken, taken + words, 0);
  }

  // Only the classes with entities use their weight, so with many classes and few of them
  // holding entities the needed ranks are selected instead of sorting every weight.
  std::vector<std::uint64_t>& ranks = attempt.ranks;
  if (ranks.size() < m) ranks.resize(m);
  std::size_t rank_count = 0;
  const std::uint64_t* has_entities = lists.has_entities.data();
  for (std::uint64_t a = 0; a < m; ++a) {
    const std::uint64_t id = picked[a];
    ranks[rank_count] = a;
    rank_count += has_entities[id >> 6] >> (id & 63) & 1;
  }
  if (m <= kFewWeights) {
    sort_few[m](attempt.weights.data());
  } else if (rank_count * 16 >= m) {
    std::sort(attempt.weights.begin(), attempt.weights.end(), std::greater<>());
  } else {
    select_ranks(attempt.weights, 0, m, ranks.data(), rank_count);
  }

  // The names of an attempt are at most the first class, every entity and class 0, so storage
  // of that size, made once, is written without a check per name.
  const std::size_t bound = lists.names.size() + 2;
  if (attempt.transaction.size() < bound) attempt.transaction.resize(bound);
  std::uint32_t* transaction = attempt.transaction.data();
  std::size_t length = 0;
  transaction[length++] = static_cast<std::uint32_t>(chosen.front());
  const double* weight = attempt.weights.data();
  for (std::size_t r = 0; r < rank_count; ++r) {
    const std::uint64_t a = ranks[r];
    const std::vector<std::uint32_t>& group = lists.entities_by_class[picked[a]];
    // A weight is at most 1, so the rounded-up share never exceeds the group, and the draws
    // always find a position not yet taken. Names are distinct, so an entity is already in the
    // transaction exactly when its position was drawn before for this class.
    const std::size_t picks = round_up(static_cast<double>(group.size()) * weight[a]);
    assert(picks <= group.size());
    if (group.size() <= kMaskPositions) {
      draw_distinct_small(engine, group, picks, transaction + length);
    } else {
      draw_distinct(engine, group, picks, attempt.entity_taken, attempt.positions,
                    transaction + length);
    }
    length += picks;
  }
  // Class 0's name stands in the transaction only when class 0 was picked first: the other
  // picked classes contribute entity names alone.
  if (chosen.front() != 0) transaction[length++] = 0;
  attempt.length = length;
  gen_close_cursor(engine);
}

void gen_format_transaction(const tagGenLists& lists, const std::uint32_t* transaction,
                            std::size_t count, bool last, std::string& out) {
  assert(count > 0);
  std::size_t length = count - (last ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i) length += lists.names[transaction[i]].size();
  const std::size_t start = out.size();
  out.resize(start + length);
  char* cursor = out.data() + start;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = lists.names[transaction[i]];
    std::memcpy(cursor, name.data(), name.size());
    cursor += name.size();
    if (i + 1 < count) {
      *cursor++ = ',';
    } else if (!last) {
      *cursor++ = '\n';
    }
  }
}
