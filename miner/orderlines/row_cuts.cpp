#include "miner/orderlines/row_cuts.h"

#include <cstring>

namespace ARL {

namespace {

// The last end byte outside quotes in bytes, or nullptr.
const char* last_outside(std::string_view bytes, char end_byte) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const char* last = nullptr;
  bool inside = false;
  while (at < end) {
    const auto* quote =
        static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    const char* const stop = quote == nullptr ? end : quote;
    if (!inside && stop > at) {
      if (const auto* found =
              static_cast<const char*>(memrchr(at, end_byte, static_cast<std::size_t>(stop - at)));
          found != nullptr) {
        last = found;
      }
    }
    if (quote == nullptr) break;
    // A doubled quote flips this twice with an empty stretch between, so the state comes out
    // unchanged.
    inside = !inside;
    at = quote + 1;
  }
  return last;
}

}  // namespace

std::size_t row_cut(std::string_view bytes) {
  const char* found = last_outside(bytes, '\n');
  // Without a LF, the byte after a CR is no LF; a CR at the very end may be followed by one.
  if (found == nullptr && !bytes.empty()) {
    found = last_outside(bytes.substr(0, bytes.size() - 1), '\r');
  }
  return found == nullptr ? 0 : static_cast<std::size_t>(found - bytes.data()) + 1;
}

}  // namespace ARL
