#include "common/console_input.h"

bool read_word(std::istream& in, std::string& word) {
  const std::ios::iostate saved = in.exceptions();
  bool read = false;
  // With badbit among the exceptions the stream rethrows what stopped the extraction, a failed
  // allocation among them, instead of only setting its state.
  try {
    in.exceptions(std::ios::badbit);
    read = static_cast<bool>(in >> word);
  } catch (const std::ios::failure&) {
    read = false;
  } catch (...) {
    in.exceptions(saved);
    throw;
  }
  in.exceptions(saved);
  return read;
}
