#ifndef LODE_MINER_CLI_DIALOGUE_H_
#define LODE_MINER_CLI_DIALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "common/status.h"
#include "miner/output/output_format.h"

namespace ARL {

// The dialogue of the miner programs, run when no dataset is named on the command line: the
// banner and the prompt, the dataset's name as one word from standard input, then the counts
// before the rules and the closing star after them. Each routine writes to out, the stream that
// dialogue_stream chose.

// Returns the stream the dialogue talks on: standard output with the text format, whose rules it
// frames; standard error with a format that a machine reads (tsv, jsonl, svg), so that standard
// output holds that format alone.
std::ostream& dialogue_stream(OutputFormat format);

// Prints the banner and the prompt and reads the dataset's name into name. Fails with
// program_output_failure() when out is standard output and does not take the prompt (it will not
// take the rules either), with "no dataset file name given" when standard input holds no word,
// and with a refusal when the name is "-", since standard input holds the answers.
[[nodiscard]] tagStatus dialogue_ask_dataset(std::ostream& out, std::string& name);

// Prints the counts of the class list and the dataset that stand before the rules.
void dialogue_print_counts(std::ostream& out, std::size_t classes, std::uint64_t transactions);

// Waits for the user's two characters (Enter) after the rules and prints the closing star.
void dialogue_close(std::ostream& out);

}  // namespace ARL

#endif  // LODE_MINER_CLI_DIALOGUE_H_
