#include "miner/slicing/line_feeds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Texts of lengths around the counting's steps, with line feeds apart by 0 to 400 bytes; for
// every wanted count, the byte after the wanted-th line feed, or the end with the count left,
// as a byte-by-byte count gives them.
TEST(LineFeeds, PassesTheWantedLineFeedAtAnyPlaceInTheSteps) {
  std::uint32_t draw = 7;
  for (std::size_t length = 0; length < 1400; length += 13) {
    std::string text(length, 'x');
    for (std::size_t at = 0; at < length;) {
      draw = draw * 1664525u + 1013904223u;
      at += (draw >> 16) % 401;
      if (at < length) text[at++] = '\n';
    }
    std::size_t feeds = 0;
    for (const char c : text) feeds += c == '\n' ? 1 : 0;
    for (std::size_t want = 1; want <= feeds + 1; ++want) {
      SCOPED_TRACE("length " + std::to_string(length) + ", wanted " + std::to_string(want));
      std::size_t expected_left = want;
      std::size_t expected_at = length;
      for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' && --expected_left == 0) {
          expected_at = i + 1;
          break;
        }
      }
      std::size_t wanted = want;
      const char* at = ARL::pass_line_feeds(text.data(), text.data() + length, wanted);
      EXPECT_EQ(static_cast<std::size_t>(at - text.data()), expected_at);
      EXPECT_EQ(wanted, expected_left);
    }
  }
}

}  // namespace
