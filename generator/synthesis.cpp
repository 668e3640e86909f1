#include "generator/synthesis.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <functional>
#include <random>
#include <string_view>
#include <unordered_set>

#include "generator/engine.h"
#include "generator/input_checks.h"

namespace {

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

// Whether no name occurs twice among the class names and the entity names.
[[maybe_unused]] bool names_distinct(const tagGenLists& lists) {
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : lists.class_names) {
    if (!seen.insert(name).second) return false;
  }
  for (const std::vector<std::string>& group : lists.entities_by_class) {
    for (const std::string& name : group) {
      if (!seen.insert(name).second) return false;
    }
  }
  return true;
}

// Whether some attempt can reach 3 names, by the rule that gen_check_lists explains.
[[maybe_unused]] bool some_attempt_reaches_three(const tagGenLists& lists) {
  const std::size_t class_count = lists.class_names.size();
  for (std::size_t c = 0; c < class_count; ++c) {
    const std::size_t needed = class_count == 3 && c == 0 ? 2 : 1;
    if (lists.entities_by_class[c].size() >= needed) return true;
  }
  return false;
}

}  // namespace

tagGenLists gen_group_lists(const std::vector<tagListEntry>& classes,
                            const std::vector<tagListEntry>& entities) {
  tagGenLists lists;
  lists.entities_by_class.resize(classes.size());
  for (const tagListEntry& entry : classes) {
    assert(entry.class_id == lists.class_names.size());
    lists.class_names.push_back(entry.name);
  }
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
  // gen_check_lists refuses lists of fewer than 3 classes before any attempt is made, so the
  // count of picks cannot wrap. Distinct names are asserted once per dataset, in
  // gen_write_transactions, since a check here would cost more than the attempt.
  assert(class_count >= 3 && lists.entities_by_class.size() == class_count);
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
  assert(remaining == 0 || (names_distinct(lists) && some_attempt_reaches_three(lists)));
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

tagStatus gen_dataset(std::uint64_t size, const std::string& class_path,
                      const std::string& entity_path, const std::string& output_path) {
  std::vector<tagListEntry> classes;
  std::vector<tagListEntry> entities;
  if (tagStatus status = gen_read_list(class_path, classes); !status.ok) return status;
  if (tagStatus status = gen_read_list(entity_path, entities); !status.ok) return status;
  if (tagStatus status = gen_check_lists(classes, class_path, entities, entity_path); !status.ok) {
    return status;
  }
  if (tagStatus status = gen_check_output(output_path, {class_path, entity_path}); !status.ok) {
    return status;
  }
  const tagGenLists lists = gen_group_lists(classes, entities);
  tagOutputFile file;
  if (tagStatus status = gen_open_output(output_path, file); !status.ok) return status;
  // Nothing between the failed write and this line makes a system call, so errno still holds
  // that write's error.
  if (!gen_write_transactions(file.stream, size, lists)) file.error = errno;
  return gen_close_output(file);
}
