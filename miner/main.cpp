// lodeminer: asks for a dataset file, mines it against classes.csv and prints one rule per class.

#include <iostream>
#include <new>
#include <string>
#include <utility>

#include "miner/readers.h"
#include "miner/rule_mining.h"

namespace {

const std::string kClassListFile = "classes.csv";

int fail(const std::string& message) {
  std::cout.flush();
  std::cerr << "lodeminer: " << message << '\n';
  return 1;
}

int run() {
  std::cout << "lodeminer - class-centred association rule miner\n"
            << "================================================\n\n"
            << "\n  Enter dataset filename (*.csv): ";
  std::string dataset_file;
  if (!(std::cin >> dataset_file)) return fail("no dataset file name given");

  tagReadStatus status;
  ItemList classes = read_class_list(kClassListFile, &status);
  if (!status.ok) return fail("cannot read '" + kClassListFile + "': " + status.reason);
  TransactionList dataset = read_dataset(dataset_file, &status);
  if (!status.ok) return fail("cannot read '" + dataset_file + "': " + status.reason);

  std::cout << "\n  Classes: " << classes.size() << " items\n"
            << "  Transactions: " << dataset.size() << " items\n\n";

  // Neither list is used again, so fp_growth takes them over instead of copies.
  const std::vector<tagFpRule> rules = ARL::fp_growth(std::move(dataset), std::move(classes));
  for (const tagFpRule& rule : rules) {
    std::cout << rule.item << " => [ ";
    for (const std::string& item : rule.items) std::cout << item << ' ';
    std::cout << " ]\n";
  }

  std::cin.get();
  std::cin.get();
  std::cout << "*\n";
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
