#ifndef LODE_GENERATOR_SYNTHESIS_H_
#define LODE_GENERATOR_SYNTHESIS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/distributions.h"
#include "generator/engine.h"
#include "generator/list_reader.h"

// The lists as the generation uses them. Every name has an id, its position in names: class c
// has id c, the entities follow in entity-list order. entities_by_class holds for every class id
// the ids of its entities in entity-list order.
struct tagGenLists {
  std::vector<std::string> names;
  std::uint64_t class_count = 0;
  std::vector<std::vector<std::uint32_t>> entities_by_class;
  // One bit per class id, set when the class has entities: with many classes this small table
  // is read for every picked class, where entities_by_class would miss the cache.
  std::vector<std::uint64_t> has_entities;
};

// Returns the lists grouped for the generation. Entities whose class id names no class belong to
// no group, since no attempt can pick that class.
// REQUIRES: the class ids of classes are their positions; fewer than 2^32 names in all.
tagGenLists gen_group_lists(const std::vector<tagListEntry>& classes,
                            const std::vector<tagListEntry>& entities);

// Sets weights to m weights drawn from engine that split 1, in the order they were made: each is
// a point of [lower, upper) minus lower, where the range starts as [0, 1) and after every point f
// becomes [f, f + (1 - f) / r) with r weights still to come; the last weight is 1 - lower, though
// its point is drawn too. The storage of weights is reused. Engine is tagGenEngine or
// tagEngineCursor.
template <typename Engine>
void gen_make_weights(Engine& engine, std::uint64_t m, std::vector<double>& weights);

// The storage of one attempt at a transaction, kept from one attempt to the next so that a
// large dataset does not allocate for every line. The marks are all clear between attempts.
struct tagAttempt {
  std::vector<double> weights;
  std::vector<std::uint64_t> chosen;
  // One bit per class id.
  std::vector<std::uint64_t> class_taken;
  std::vector<char> entity_taken;
  // The weight ranks that a chosen class with entities needs, when they are selected rather
  // than sorted.
  std::vector<std::uint64_t> ranks;
  std::vector<std::uint64_t> positions;
  // The name ids of the attempt, in transaction order, are transaction[0, length): the storage
  // is kept larger than any attempt.
  std::vector<std::uint32_t> transaction;
  std::size_t length = 0;
};

// Makes one attempt at a transaction, drawn from engine, into attempt.transaction and
// attempt.length: with n
// classes it picks n - 2 distinct classes, gives them the weights of gen_make_weights sorted
// largest first, and takes the name of the first picked class, then for every picked class in
// picking order ceil(entities * weight) of its entities drawn without repeats, then the name of
// class 0 unless that class was picked first. The attempt may hold fewer than 3 names. Beyond
// the draws themselves, whose number the picking of n - 2 of n classes fixes at about
// n ln n, the work is proportional to the names the attempt holds plus n.
// REQUIRES: lists has at least 3 classes and no name occurs twice in it.
void gen_make_transaction(const tagGenLists& lists, tagGenEngine& engine, tagAttempt& attempt);

// Appends the dataset line of the transaction of name ids to out: the names joined by single
// commas, then a line feed unless last is set, so a dataset ends right after its last name.
// REQUIRES: transaction is not empty; its ids are ids of lists.
void gen_format_transaction(const tagGenLists& lists, const std::uint32_t* transaction,
                            std::size_t count, bool last, std::string& out);

template <typename Engine>
inline void gen_make_weights(Engine& engine, std::uint64_t m, std::vector<double>& weights) {
  weights.resize(m);
  double* weight = weights.data();
  double lower = 0.0;
  double upper = 1.0;
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t still_to_come = m - 1 - i;
    const double point = gen_uniform_real(engine, lower, upper);
    if (still_to_come == 0) {
      weight[i] = 1.0 - lower;
      break;
    }
    weight[i] = point - lower;
    upper = point + (1.0 - point) / static_cast<double>(still_to_come);
    lower = point;
  }
}

#endif  // LODE_GENERATOR_SYNTHESIS_H_
