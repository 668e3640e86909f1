// Mines a small dataset made from the input: its first line is the class list, the following
// lines are the transactions. Checks what every result must satisfy. Built with
// LODE_FUZZ_AGAINST_REFERENCE, it also checks on the smaller inputs that the paths and rules equal
// those of the literal reference routines, which are far slower.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/list_file.h"
#include "fuzz/fuzz_check.h"
#include "miner/inmemory/prefix_paths.h"
#include "miner/inmemory/rule_mining.h"
#if LODE_FUZZ_AGAINST_REFERENCE
#include "tests/reference/prefix_paths.h"
#include "tests/reference/rule_mining.h"
#endif

namespace {

// Keeps each run to a fraction of a millisecond.
constexpr std::size_t kMaxTransactions = 64;
constexpr std::size_t kMaxItems = 16;
#if LODE_FUZZ_AGAINST_REFERENCE
// The reference is slow; it checks the inputs up to this many transactions.
constexpr std::size_t kMaxReferenceTransactions = 12;
#endif

}  // namespace

// Inputs with many items mine on a thread team; a team of two keeps that path covered while a
// run stays short, where waking a team of every core would cost more than the mining.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("OMP_NUM_THREADS", "2", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = model_lines(text);
  if (lines.empty()) return 0;

  ARL::ItemList classes;
  for (tagListFileToken& token : parse_list_line(lines.front())) classes.push_back(token.name);
  ARL::TransactionList transactions;
  for (std::size_t i = 1; i < lines.size() && transactions.size() < kMaxTransactions; ++i) {
    std::vector<std::string> items = model_tokens(lines[i]);
    if (items.size() > kMaxItems) items.resize(kMaxItems);
    transactions.push_back(std::move(items));
  }

  const ARL::TransactionList paths = ARL::fp_extract_prefix_paths(transactions, classes);
  ARL::ItemList distinct;
  for (const ARL::ItemList& t : transactions) distinct.insert(distinct.end(), t.begin(), t.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  FUZZ_CHECK(paths.size() == distinct.size());
  for (const ARL::ItemList& path : paths) {
    for (const std::string& item : path) {
      FUZZ_CHECK(std::binary_search(distinct.begin(), distinct.end(), item));
      FUZZ_CHECK(std::count(path.begin(), path.end(), item) == 1);
    }
  }

  const std::vector<ARL::tagFpRule> rules = ARL::fp_growth(transactions, classes);
  std::size_t last_position = 0;
  for (const ARL::tagFpRule& rule : rules) {
    // Rules come in ascending class position, never for the first class, and name their class.
    const auto at = std::find(classes.begin() + static_cast<std::ptrdiff_t>(last_position) + 1,
                              classes.end(), rule.item);
    FUZZ_CHECK(at != classes.end());
    last_position = static_cast<std::size_t>(at - classes.begin());
    FUZZ_CHECK(std::find(rule.items.begin(), rule.items.end(), rule.item) != rule.items.end());
  }

#if LODE_FUZZ_AGAINST_REFERENCE
  if (transactions.size() <= kMaxReferenceTransactions) {
    FUZZ_CHECK(paths == reference::ARL::fp_extract_prefix_paths(transactions, classes));
    const std::vector<ARL::tagFpRule> expected = reference::ARL::fp_growth(transactions, classes);
    FUZZ_CHECK(rules.size() == expected.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
      FUZZ_CHECK(rules[i].item == expected[i].item && rules[i].items == expected[i].items);
    }
  }
#endif
  return 0;
}
