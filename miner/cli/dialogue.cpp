#include "miner/cli/dialogue.h"

#include <iostream>

#include "common/console_input.h"
#include "common/program.h"

tagStatus dialogue_ask_dataset(std::string& name) {
  std::cout << "lodeminer - class-centred association rule miner\n"
            << "================================================\n\n"
            << "\n  Enter dataset filename (*.csv): ";
  const bool named = read_word(std::cin, name);
  // Reading flushed the prompt, so a failed standard output shows here.
  if (!std::cout) return program_output_failure();
  if (!named) return status_error("no dataset file name given");
  return status_ok();
}

void dialogue_print_counts(std::size_t classes, std::uint64_t transactions) {
  std::cout << "\n  Classes: " << classes << " items\n"
            << "  Transactions: " << transactions << " items\n\n";
}

void dialogue_close() {
  std::cin.get();
  std::cin.get();
  std::cout << "*\n";
}
