#include "miner/cli/dialogue.h"

#include <iostream>

#include "common/console_input.h"
#include "common/program.h"

namespace ARL {

std::ostream& dialogue_stream(OutputFormat format) {
  return format == OutputFormat::text ? std::cout : std::cerr;
}

tagStatus dialogue_ask_dataset(std::ostream& out, std::string& name) {
  out << "lodeminer - class-centred association rule miner\n"
      << "================================================\n\n"
      << "\n  Enter dataset filename (*.csv): ";
  // Standard input is tied to standard output, so reading flushes a prompt written there; one on
  // standard error is written at once.
  const bool named = read_word(std::cin, name);
  if (&out == &std::cout && !out) return program_output_failure();
  if (!named) return status_error(StatusKind::usage, "no dataset file name given");
  // The answers come from standard input, which the dialogue has begun to read: the rest of it
  // is no longer whole, so it cannot be the dataset.
  if (name == "-") {
    return status_error(StatusKind::usage,
                        "standard input holds the dialogue's answers, so '-' cannot name the "
                        "dataset: enter a file name, or give the dataset on standard input with "
                        "lodeminer -");
  }
  return status_ok();
}

void dialogue_print_counts(std::ostream& out, std::size_t classes, std::uint64_t transactions) {
  out << "\n  Classes: " << classes << " items\n"
      << "  Transactions: " << transactions << " items\n\n";
}

void dialogue_close(std::ostream& out) {
  std::cin.get();
  std::cin.get();
  out << "*\n";
}

}  // namespace ARL
