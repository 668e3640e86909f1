#ifndef LODE_COMMON_CONSOLE_INPUT_H_
#define LODE_COMMON_CONSOLE_INPUT_H_

#include <istream>
#include <string>

// Reads one word from in into word as formatted extraction does (leading white space skipped,
// the word ends before the next white space or the end of input). Returns false when no word
// could be read. Throws std::bad_alloc when the word does not fit in memory, which the stream
// would otherwise take for a failed read.
bool read_word(std::istream& in, std::string& word);

#endif  // LODE_COMMON_CONSOLE_INPUT_H_
