// lodeminer as the whole-program tests run it when they need what no option sets, taken from the
// environment: LODE_TEST_PROGRESS_DELAY_MS, the progress line's delay in milliseconds (0 shows
// it at once), and LODE_TEST_ORDER_PIECE_BYTES, the size of the pieces that order lines are cut
// into (a few bytes put cuts everywhere). Each is digits only; any other value is ignored.

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "miner/cli/lodeminer.h"

namespace {

// The value of the variable name when it holds digits only, up to nine of them.
bool digits_of(const char* name, long& value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  const std::string_view digits(text);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  value = std::strtol(text, nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return ARL::lodeminer_main(argc, argv, [](ARL::tagRunSettings& settings) {
    long value = 0;
    if (digits_of("LODE_TEST_PROGRESS_DELAY_MS", value)) {
      settings.progress_delay = std::chrono::milliseconds(value);
    }
    if (digits_of("LODE_TEST_ORDER_PIECE_BYTES", value) && value > 0) {
      settings.order_piece_bytes = static_cast<std::size_t>(value);
    }
  });
}
