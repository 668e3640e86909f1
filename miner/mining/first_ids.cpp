/*
 * Keeps one table per thread so that a later scope can reuse its slots. A lookup that meets an
 * empty slot fills it through add, and the scope's end empties the slots listed in used or frees
 * the table.
 */
#include "miner/mining/first_ids.h"

#include <bit>
#include <exception>

namespace ARL {

void tagFirstIds::reset(std::size_t capacity) {
  slots.clear();
  used.clear();
  resize(capacity);
}

void tagFirstIds::clear(std::size_t capacity) noexcept {
  if (slots.size() > capacity) {
    release();
    return;
  }
  for (const std::uint32_t s : used) slots[s].id = kNoId;
  used.clear();
}

void tagFirstIds::release() noexcept {
  std::vector<tagNameWords>().swap(slots);
  std::vector<std::uint32_t>().swap(used);
}

std::uint32_t tagFirstIds::add(tagNameWords words, std::size_t s, std::string_view name,
                               std::vector<std::string_view>& names) {
  words.id = static_cast<std::uint32_t>(names.size());
  slots[s] = words;
  used.push_back(static_cast<std::uint32_t>(s));
  names.push_back(name);
  // With 4096 slots the 2049th name doubles the table, so empty slots remain to end every probe.
  // Slot s may be stale afterwards, the id is not.
  if (2 * names.size() > slots.size()) resize(2 * slots.size());
  return words.id;
}

void tagFirstIds::resize(std::size_t capacity) {
  std::vector<tagNameWords> old = std::move(slots);
  slots.assign(capacity, tagNameWords{});
  mask = capacity - 1;
  // The hash's top bits pick the slot: 4096 slots give a shift of 52, leaving 12 bits.
  shift = static_cast<std::size_t>(64 - std::countr_zero(capacity));
  used.clear();
  for (const tagNameWords& slot : old) {
    if (slot.id == kNoId) continue;
    std::size_t s = static_cast<std::size_t>(slot.hash() >> shift);
    while (slots[s].id != kNoId) s = (s + 1) & mask;
    slots[s] = slot;
    used.push_back(static_cast<std::uint32_t>(s));
  }
}

namespace {

tagFirstIds& thread_table() {
  thread_local tagFirstIds table;
  return table;
}

}  // namespace

tagThreadFirstIds::tagThreadFirstIds()
    : table_(thread_table()), exceptions_(std::uncaught_exceptions()) {
  // A released table has no slots and is made anew here.
  if (table_.slots.size() != kFirstIdSlots) table_.reset(kFirstIdSlots);
}

tagThreadFirstIds::~tagThreadFirstIds() {
  // Comparing with the count at construction detects this scope's own unwinding, even inside
  // another.
  if (std::uncaught_exceptions() > exceptions_) {
    table_.release();
  } else {
    table_.clear(kFirstIdSlots);
  }
}

}  // namespace ARL
