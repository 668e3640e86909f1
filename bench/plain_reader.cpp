// plain_reader: loads a dataset file with lodeminer's own reader and prints its number of
// transactions. The benchmarks measure lodeminer against it: the cost of reading the data into
// the data model, with no mining.

#include <iostream>
#include <string>

#include "miner/inmemory/dataset_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: plain_reader DATASET\n";
    return 2;
  }
  ARL::TransactionList dataset;
  if (const tagStatus status = ARL::read_dataset(argv[1], dataset); !status.ok) {
    std::cerr << "plain_reader: " << status.message << '\n';
    return 1;
  }
  std::cout << dataset.size() << '\n';
  return 0;
}
