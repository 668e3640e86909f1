/*
 * Turns what is known about a run into warning texts, which it returns and does not print. The
 * class list is checked from its names alone, while the warnings of a run also need its fold and
 * its facts. Whether the filters emptied the rules is worked out from the rules by a separate
 * function, and the run's warnings only read that answer as a flag. Nothing is kept between calls.
 */
#include "miner/run/run_warnings.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "common/display_name.h"

namespace ARL {

namespace {

// Whether every entry of classes is its first: a list that holds only its base class.
bool only_base_class(const ItemList& classes) {
  // The check for an empty list comes first because all_of holds for an empty range, and the
  // caller goes on to quote classes[0]. Repeats count as the same class, so a list of "a", "a"
  // passes.
  return !classes.empty() && std::all_of(classes.begin(), classes.end(),
                                         [&](const std::string& c) { return c == classes[0]; });
}

// Returns the first kWarnedColumns of columns quoted, with a count of the rest.
std::string name_columns(const std::vector<std::string>& columns) {
  std::string text;
  // With 12 columns, 10 are quoted and the text ends in ", and 2 more"; with 10 or fewer nothing
  // is added.
  const std::size_t named = std::min(columns.size(), kWarnedColumns);
  for (std::size_t k = 0; k < named; ++k) {
    if (k > 0) text += ", ";
    text += quoted_name(columns[k]);
  }
  if (columns.size() > named) text += ", and " + std::to_string(columns.size() - named) + " more";
  return text;
}

}  // namespace

bool filters_left_classes_alone(const ARL::tagRuleFilters& filters,
                                const std::vector<tagFpRule>& rules) {
  // An empty rule list has to be ruled out here, since all_of would hold for it and the filters
  // would be blamed for a run that made no rule.
  if (!ARL::fp_filters_drop(filters) || rules.empty()) return false;
  return std::all_of(rules.begin(), rules.end(),
                     [](const tagFpRule& rule) { return rule.items.size() <= 1; });
}

std::string describe_filters(const ARL::tagRuleFilters& filters) {
  std::string text;
  // The comma depends on the text so far, so whichever option is added first gets none.
  const auto add = [&text](std::string_view option, const std::string& value) {
    if (!text.empty()) text += ", ";
    text.append(option).append(" ").append(value);
  };
  if (decimal_positive(filters.min_lift)) add("--min-lift", decimal_text(filters.min_lift));
  if (decimal_positive(filters.min_confidence)) {
    add("--min-confidence", decimal_text(filters.min_confidence));
  }
  if (filters.min_count > 0) add("--min-count", std::to_string(filters.min_count));
  if (filters.min_slices > 0) add("--min-slices", std::to_string(filters.min_slices));
  if (filters.top > 0) add("--top", std::to_string(filters.top));
  // The ranking is told only beside --top, and lift is left unsaid: top 3 by lift gives just
  // "--top 3".
  if (filters.top > 0 && filters.rank_by != ARL::RankBy::lift) {
    add("--rank-by", std::string(ARL::rank_name(filters.rank_by)));
  }
  return text;
}

std::vector<std::string> class_list_warnings(const ItemList& classes, std::string_view list_name,
                                             bool has_base) {
  std::vector<std::string> warnings;
  const std::string list = quoted_name(list_name);
  if (classes.empty()) warnings.push_back("the class list " + list + " holds no class");
  if (has_base && only_base_class(classes)) {
    warnings.push_back("the class list " + list + " holds only its base class " +
                       quoted_name(classes[0]) + ", which gets no rule");
  }
  // Both sets hold views of the strings in classes, which stays unchanged while they live.
  std::unordered_set<std::string_view> seen;
  std::unordered_set<std::string_view> told;
  std::size_t repeated = 0;
  for (const std::string& name : classes) {
    // A first entry stops at seen, a second passes both tests, and a third stops at told. So "a",
    // "a", "a" gives one warning, not two.
    if (seen.insert(name).second || !told.insert(name).second) continue;
    // Counting goes on past the limit: 12 repeated classes give 10 lines and then one that says 2
    // more.
    if (++repeated > kWarnedClasses) continue;
    warnings.push_back("class " + quoted_name(name) + " is listed more than once in " + list);
  }
  if (repeated > kWarnedClasses) {
    warnings.push_back(std::to_string(repeated - kWarnedClasses) +
                       " more classes are listed more than once in " + list);
  }
  return warnings;
}

std::vector<std::string> run_warnings(const ItemList& classes, const ARL::tagShareFold& fold,
                                      const tagRunFacts& facts) {
  assert(fold.classes.size() == classes.size());
  std::vector<std::string> warnings;
  // The first class makes no rule, so only the classes after it lose one by being absent; in a
  // list without a base class, every class does.
  std::unordered_set<std::string_view> told;
  // With the base class marked as told, a later repeat of its name is not reported as missing
  // either.
  if (facts.has_base && !classes.empty()) told.insert(classes[0]);
  std::size_t missing = 0;
  for (std::size_t k = facts.has_base ? 1 : 0; k < classes.size(); ++k) {
    // Only a class's first entry holds its share; a later entry is told of with it.
    if (!told.insert(classes[k]).second || fold.classes[k].path_count != 0) continue;
    if (++missing > kWarnedClasses) continue;
    std::string message = "class " + quoted_name(classes[k]) + " occurs in no transaction";
    // near_classes may be empty or shorter than classes, so the position is checked before it is
    // read.
    if (k < facts.near_classes.size() && !facts.near_classes[k].empty()) {
      message += "; did you mean " + quoted_name(facts.near_classes[k]) + "?";
    }
    warnings.push_back(std::move(message));
  }
  if (missing > kWarnedClasses) {
    warnings.push_back(std::to_string(missing - kWarnedClasses) +
                       " more classes occur in no transaction");
  }
  // An empty answer means that no other separator is suggested.
  if (const std::string_view other = likely_other_separator(facts.separators, facts.transactions);
      !other.empty()) {
    warnings.push_back("every transaction is one item: is the file separated by " +
                       std::string(other) + "?");
  }
  if (!facts.header_columns.empty()) {
    warnings.push_back("this looks like order lines with a header (columns: " +
                       name_columns(facts.header_columns) + "): see " + facts.item_option);
  }
  if (facts.filters_left_classes_alone) {
    warnings.push_back("the filters (" + describe_filters(facts.filters) +
                       ") left no rule an item besides its class");
  }
  return warnings;
}

}  // namespace ARL
