/*
 * Builds comma-separated text in memory from one seeded engine shared by all draws, so adding or
 * reordering a draw alters the data a seed gives.
 */
#include "tests/testutil/baskets.h"

#include <random>

std::string random_baskets(int lines, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> klass(1, 5);
  std::uniform_int_distribution<int> length(3, 25);
  std::uniform_int_distribution<int> entity(0, 1999);
  std::string data;
  for (int i = 0; i < lines; ++i) {
    data += "class" + std::to_string(klass(engine));
    for (int k = length(engine); k > 0; --k) data += ",item" + std::to_string(entity(engine));
    data += "\n";
  }
  return data;
}
