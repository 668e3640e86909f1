#include "generator/synthesis.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <random>

#include "generator/engine.h"
#include "generator/input_checks.h"

namespace {

bool read_list(const std::string& path, std::vector<tagListEntry>& list, std::string& reason) {
  if (gen_read_list(path, list, reason)) return true;
  reason = "cannot read '" + path + "': " + reason;
  return false;
}

// Fills weights with the m weights of gen_make_weights, reusing its storage.
void make_weights(std::uint64_t m, std::vector<double>& weights) {
  weights.clear();
  double lower = 0.0;
  double upper = 1.0;
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t still_to_come = m - 1 - i;
    const double point = std::uniform_real_distribution<double>(lower, upper)(gen_engine);
    if (still_to_come == 0) {
      weights.push_back(1.0 - lower);
      break;
    }
    weights.push_back(point - lower);
    upper = point + (1.0 - point) / static_cast<double>(still_to_come);
    lower = point;
  }
}

}  // namespace

tagGenLists gen_group_lists(const std::vector<tagListEntry>& classes,
                            const std::vector<tagListEntry>& entities) {
  tagGenLists lists;
  lists.entities_by_class.resize(classes.size());
  for (const tagListEntry& entry : classes) lists.class_names.push_back(entry.name);
  for (const tagListEntry& entity : entities) {
    if (entity.class_id < classes.size()) {
      lists.entities_by_class[entity.class_id].push_back(entity.name);
    }
  }
  return lists;
}

std::vector<double> gen_make_weights(std::uint64_t m) {
  std::vector<double> weights;
  make_weights(m, weights);
  return weights;
}

void gen_make_transaction(const tagGenLists& lists, tagAttempt& attempt) {
  const std::uint64_t class_count = lists.class_names.size();
  const std::uint64_t m = class_count - 2;
  make_weights(m, attempt.weights);
  std::sort(attempt.weights.begin(), attempt.weights.end(), std::greater<>());

  // Class ids are positions, so the drawn position is the chosen id, and a mark per position
  // tells whether it is among the chosen ids.
  std::uniform_int_distribution<std::uint64_t> class_position(0, class_count - 1);
  std::vector<std::uint64_t>& chosen = attempt.chosen;
  chosen.clear();
  attempt.taken.assign(class_count, 0);
  while (chosen.size() < m) {
    std::uint64_t id = class_position(gen_engine);
    while (attempt.taken[id] != 0) id = class_position(gen_engine);
    attempt.taken[id] = 1;
    chosen.push_back(id);
  }

  Transaction& transaction = attempt.transaction;
  transaction.assign(1, lists.class_names[chosen.front()]);
  for (std::size_t a = 0; a < chosen.size(); ++a) {
    const std::vector<std::string>& group = lists.entities_by_class[chosen[a]];
    if (group.empty()) continue;
    // A weight is at most 1, so the rounded-up share never exceeds the group, and the draws below
    // always find a position not yet taken.
    const auto picks =
        static_cast<std::size_t>(std::ceil(static_cast<double>(group.size()) * attempt.weights[a]));
    std::uniform_int_distribution<std::size_t> entity_position(0, group.size() - 1);
    // Names are distinct, so an entity is already in the transaction exactly when its position
    // was drawn before for this class: marking positions gives the same draws as comparing names.
    attempt.taken.assign(group.size(), 0);
    for (std::size_t pick = 0; pick < picks; ++pick) {
      std::size_t position = entity_position(gen_engine);
      while (attempt.taken[position] != 0) position = entity_position(gen_engine);
      attempt.taken[position] = 1;
      transaction.push_back(group[position]);
    }
  }
  // Class 0's name stands in the transaction only when class 0 was picked first: the other
  // picked classes contribute entity names alone.
  if (chosen.front() != 0) transaction.push_back(lists.class_names.front());
}

bool gen_write_transactions(std::ostream& out, std::uint64_t size, const tagGenLists& lists) {
  std::uint64_t remaining = size > kMaxDatasetSize ? 0 : size;
  tagAttempt attempt;
  while (remaining > 0) {
    gen_make_transaction(lists, attempt);
    if (attempt.transaction.size() < 3) continue;
    --remaining;
    gen_write_transaction(out, attempt.transaction, remaining == 0);
    if (!out) return false;
  }
  return true;
}

bool gen_dataset(std::uint64_t size, const std::string& class_path, const std::string& entity_path,
                 const std::string& output_path, std::string& reason) {
  std::vector<tagListEntry> classes;
  std::vector<tagListEntry> entities;
  if (!read_list(class_path, classes, reason) || !read_list(entity_path, entities, reason) ||
      !gen_check_lists(classes, class_path, entities, entity_path, reason) ||
      !gen_check_output(output_path, {class_path, entity_path}, reason)) {
    return false;
  }
  const tagGenLists lists = gen_group_lists(classes, entities);
  tagOutputFile file;
  if (!gen_open_output(output_path, file, reason)) return false;
  // Nothing between the failed write and this line makes a system call, so errno still holds
  // that write's error.
  if (!gen_write_transactions(file.stream, size, lists)) file.error = errno;
  return gen_close_output(file, reason);
}
