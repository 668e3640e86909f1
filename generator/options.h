#ifndef LODE_GENERATOR_OPTIONS_H_
#define LODE_GENERATOR_OPTIONS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

// What the command line of lodeforge asks for:
//   lodeforge [--seed N] [--classes FILE] [--entities FILE] [SIZE OUTPUT]
//   lodeforge -h | --help | -V | --version
struct tagGenOptions {
  bool help = false;
  bool version = false;
  bool has_seed = false;
  std::uint32_t seed = 0;
  std::string class_path = "classes.csv";
  std::string entity_path = "entities.csv";
  // Set when SIZE and OUTPUT were given: the run writes without the dialogue.
  bool has_job = false;
  std::uint64_t size = 0;
  std::string output;
};

// An option of lodeforge's command line: its name, its one-letter name (or 0), and whether it
// takes a value.
struct tagGenOption {
  std::string_view name;
  char short_name = 0;
  bool takes_value = false;
};

// Returns every option of lodeforge: --seed, --classes, --entities, --help, --version.
std::span<const tagGenOption> gen_options();

// Returns true when text is a whole number from 0 to 4294967295 (decimal digits only, no sign or
// blanks), with its value in seed.
bool gen_parse_seed(std::string_view text, std::uint32_t& seed);

// Returns true when text is a whole number from 0 to max (decimal digits only), with its value in
// number.
bool gen_parse_number(std::string_view text, std::uint64_t max, std::uint64_t& number);

// Reads the arguments after the program name into options. Options take their value as the next
// argument or after "=" (--seed=7); "--" ends the options, and "-" is an argument (OUTPUT "-" is
// standard output), as is a dash and a digit where SIZE stands ("-10", a negative size). --help
// (-h) and --version (-V) end the reading where they stand. Returns a failed status whose message
// says what is wrong (names escaped for a terminal) for an unknown option, an option without its
// value, a bad seed or size, or a count of arguments other than 0 or 2.
tagStatus gen_parse_options(const std::vector<std::string_view>& args, tagGenOptions& options);

#endif  // LODE_GENERATOR_OPTIONS_H_
