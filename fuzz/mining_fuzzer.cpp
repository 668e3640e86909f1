// Mines a small dataset made from the input: its first line is the class list, the following
// lines are the transactions. Checks what every result must satisfy.

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "miner/list_file.h"
#include "miner/prefix_paths.h"
#include "miner/rule_mining.h"

namespace {

// Keeps each run to a fraction of a millisecond.
constexpr std::size_t kMaxTransactions = 64;
constexpr std::size_t kMaxItems = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = model_lines(text);
  if (lines.empty()) return 0;

  ItemList classes;
  for (tagListFileToken& token : parse_list_line(lines.front())) classes.push_back(token.name);
  TransactionList transactions;
  for (std::size_t i = 1; i < lines.size() && transactions.size() < kMaxTransactions; ++i) {
    std::vector<std::string> items = model_tokens(lines[i]);
    if (items.size() > kMaxItems) items.resize(kMaxItems);
    transactions.push_back(std::move(items));
  }

  const TransactionList paths = ARL::fp_extract_prefix_paths(transactions, classes);
  ItemList distinct;
  for (const ItemList& t : transactions) distinct.insert(distinct.end(), t.begin(), t.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  FUZZ_CHECK(paths.size() == distinct.size());
  for (const ItemList& path : paths) {
    for (const std::string& item : path) {
      FUZZ_CHECK(std::binary_search(distinct.begin(), distinct.end(), item));
      FUZZ_CHECK(std::count(path.begin(), path.end(), item) == 1);
    }
  }

  const std::vector<tagFpRule> rules = ARL::fp_growth(transactions, classes);
  std::size_t last_position = 0;
  for (const tagFpRule& rule : rules) {
    // Rules come in ascending class position, never for the first class, and name their class.
    const auto at = std::find(classes.begin() + static_cast<std::ptrdiff_t>(last_position) + 1,
                              classes.end(), rule.item);
    FUZZ_CHECK(at != classes.end());
    last_position = static_cast<std::size_t>(at - classes.begin());
    FUZZ_CHECK(std::find(rule.items.begin(), rule.items.end(), rule.item) != rule.items.end());
  }
  return 0;
}
