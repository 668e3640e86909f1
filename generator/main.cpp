// lodeforge: writes a dataset of random transactions built from a class list and an entity list,
// with its size and output file from the command line or asked for in a dialogue.

#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console_input.h"
#include "common/program.h"
#include "common/status.h"
#include "generator/dataset_size.h"
#include "generator/engine.h"
#include "generator/forge.h"
#include "generator/options.h"
#include "generator/output_file.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: lodeforge [--seed N] [--classes FILE] [--entities FILE] [SIZE OUTPUT]\n"
    "       lodeforge -h | --help | -V | --version\n"
    "\n"
    "Writes SIZE random transactions to the file OUTPUT ('-': standard output), one per line:\n"
    "a class name, entities of several classes, the first class's name. Without SIZE and\n"
    "OUTPUT it asks for both on standard input.\n"
    "\n"
    "Options:\n"
    "  --seed N         seed the random engine with N (0 to 4294967295) instead of the clock;\n"
    "                   the same seed, lists and size give the same dataset on every run\n"
    "  --classes FILE   the class list (default classes.csv)\n"
    "  --entities FILE  the entity list (default entities.csv)\n"
    "  -h, --help       print this text and exit\n"
    "  -V, --version    print the version and exit\n"
    "\n"
    "Files:\n"
    "  classes.csv   first line only: comma-separated entries name:id, ids 0, 1, 2, ... in order\n"
    "  entities.csv  first line only: comma-separated entries name:id, the id of the entity's\n"
    "                class in classes.csv\n"
    "  An id is a whole number in digits, blanks around it allowed: a list with an entry that\n"
    "  has no id, or letters, a sign or a point in its id, is refused.\n"
    "\n"
    "Examples:  lodeforge --seed 42 1000 data.csv\n"
    "           printf '1000\\ndata.csv\\n' | lodeforge\n"
    "\n"
    "To make a dataset again, run with --seed N and the same lists and size. Without --seed\n"
    "the seed is the clock in seconds; when standard error is a terminal, the run shows it\n"
    "there first as 'lodeforge: seed N', so that it can be made again too.\n"
    "\n"
    "The output is replaced whole or not at all: it is written to a temporary file beside it,\n"
    "which takes its place only when every byte is written.\n"
    "\n"
    "Exit status: 0 when the dataset was written; 1 when an answer or a list is refused, or the\n"
    "output cannot be written (one line on standard error says why; no file is changed then);\n"
    "2 for a usage error.\n";

constexpr std::string_view kProgram = "lodeforge";

int fail(const std::string& message) { return program_fail(kProgram, message); }

int write_dataset(const tagGenOptions& options, std::uint64_t size, const tagGenOutput& output) {
  const tagStatus written = gen_dataset(size, options.class_path, options.entity_path, output);
  return written.ok ? 0 : fail(written.message);
}

int run_dialogue(const tagGenOptions& options) {
  std::cout << "lodeforge - random test dataset maker for lodeminer\n"
            << "===================================================\n\n"
            << "  Enter the dataset size |T|: ";
  std::string size_word;
  if (!read_word(std::cin, size_word)) return fail("no dataset size given");
  // The size is read as the command line reads SIZE: decimal digits alone, the whole word, so
  // that a sign is not wrapped and "12abc" (a typing slip) is not taken for 12.
  std::uint64_t size = 0;
  if (!gen_parse_number(size_word, kMaxDatasetSize, size)) return fail(gen_size_range());
  std::cout << "\n  Enter output filename (*.csv): ";
  std::string output_file;
  if (!read_word(std::cin, output_file)) return fail("no output file name given");
  if (const int status = write_dataset(options, size, {output_file, false}); status != 0) {
    return status;
  }
  std::cin.get();
  return 0;
}

int run(std::span<const std::string_view> args) {
  tagGenOptions options;
  const std::vector<std::string_view> words(args.begin(), args.end());
  if (const tagStatus parsed = gen_parse_options(words, options); !parsed.ok) {
    return program_usage_error(kProgram, parsed.message);
  }
  if (options.help) return program_answer(kProgram, kUsage);
  if (options.version) return program_answer(kProgram, "lodeforge " LODE_VERSION "\n");
  const std::uint32_t seed = options.has_seed ? options.seed : gen_clock_seed();
  gen_engine = gen_make_engine(seed);
  // A seed from the clock is all it takes to make the dataset again, so a person at a terminal is
  // told it; a pipe or a file on standard error gets nothing, as scripts expect.
  if (!options.has_seed && ::isatty(STDERR_FILENO) == 1) {
    std::cerr << kProgram << ": seed " << seed << '\n';
  }
  if (!options.has_job) return run_dialogue(options);
  return write_dataset(options, options.size, {options.output, options.output == "-"});
}

}  // namespace

int main(int argc, char** argv) {
  gen_handle_output_signals();
  return program_main(kProgram, argc, argv, run);
}
