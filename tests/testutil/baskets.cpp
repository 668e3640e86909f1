/*
 * Builds reproducible comma-separated basket text from a seeded generator, and strips repeated
 * items from already parsed transactions.
 */
#include "tests/testutil/baskets.h"

#include <algorithm>
#include <random>

std::string random_baskets(int lines, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> klass(1, 5);
  std::uniform_int_distribution<int> length(3, 25);
  std::uniform_int_distribution<int> entity(0, 1999);
  std::string data;
  for (int i = 0; i < lines; ++i) {
    data += "class" + std::to_string(klass(engine));
    // The length is drawn once, before the items; draws are independent, so an item can repeat
    // within a line.
    for (int k = length(engine); k > 0; --k) data += ",item" + std::to_string(entity(engine));
    data += "\n";
  }
  return data;
}

ARL::TransactionList as_sets(ARL::TransactionList transactions) {
  for (ARL::ItemList& items : transactions) {
    ARL::ItemList kept;
    for (std::string& item : items) {
      // A linear search keeps first-occurrence order: a,b,a becomes a,b. Moved-from strings are
      // never read again, since items is replaced below.
      if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
    }
    items = std::move(kept);
  }
  return transactions;
}
