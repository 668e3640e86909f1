#ifndef LODE_MINER_CLI_DIALOGUE_H_
#define LODE_MINER_CLI_DIALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status.h"

// The dialogue of the miner programs, run when no dataset is named on the command line: the
// banner and the prompt on standard output, the dataset's name as one word from standard input,
// then the counts before the rules and the closing star after them.

// Prints the banner and the prompt and reads the dataset's name into name. Fails with
// program_output_failure() when standard output does not take the prompt (it will not take the
// rules either), and with "no dataset file name given" when standard input holds no word.
[[nodiscard]] tagStatus dialogue_ask_dataset(std::string& name);

// Prints the counts of the class list and the dataset that stand before the rules.
void dialogue_print_counts(std::size_t classes, std::uint64_t transactions);

// Waits for the user's two characters (Enter) after the rules and prints the closing star.
void dialogue_close();

#endif  // LODE_MINER_CLI_DIALOGUE_H_
