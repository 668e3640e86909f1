#include "tests/generator/one_thread_writer.h"

#include <cassert>
#include <string>
#include <string_view>
#include <unordered_set>

#include "generator/dataset_size.h"
#include "generator/engine.h"

namespace {

// Whether no name occurs twice among the class names and the entity names.
[[maybe_unused]] bool names_distinct(const tagGenLists& lists) {
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : lists.names) {
    if (!seen.insert(name).second) return false;
  }
  return true;
}

// Whether some attempt can reach 3 names, by the rule that gen_check_lists explains.
[[maybe_unused]] bool some_attempt_reaches_three(const tagGenLists& lists) {
  for (std::uint64_t c = 0; c < lists.class_count; ++c) {
    const std::size_t needed = lists.class_count == 3 && c == 0 ? 2 : 1;
    if (lists.entities_by_class[c].size() >= needed) return true;
  }
  return false;
}

}  // namespace

bool gen_write_transactions(std::ostream& out, std::uint64_t size, const tagGenLists& lists) {
  std::uint64_t remaining = size > kMaxDatasetSize ? 0 : size;
  // Checked once per dataset: a check in every attempt would cost more than the attempt.
  assert(remaining == 0 || (names_distinct(lists) && some_attempt_reaches_three(lists)));
  tagAttempt attempt;
  std::string line;
  while (remaining > 0) {
    gen_make_transaction(lists, gen_engine, attempt);
    if (attempt.length < 3) continue;
    --remaining;
    line.clear();
    gen_format_transaction(lists, attempt.transaction.data(), attempt.length, remaining == 0, line);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!out) return false;
  }
  return true;
}
