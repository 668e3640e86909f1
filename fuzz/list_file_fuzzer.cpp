// Checks the list-file parser against the C library's sscanf("%[^:]:%d") on every token that
// sscanf can take (no NUL byte, a name that fits its buffer, a number that cannot overflow).

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/list_file.h"
#include "fuzz/fuzz_check.h"

namespace {

// Whether the text after the colon holds a number short enough for %d to read safely.
bool number_fits(std::string_view rest) {
  std::size_t digits = 0;
  std::size_t pos = rest.find_first_not_of(" \t\n\v\f\r+-");
  for (; pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9'; ++pos) ++digits;
  return digits <= 9;
}

void compare_with_sscanf(std::string_view token, bool accepted, const tagListFileToken& parsed) {
  if (token.find('\0') != std::string_view::npos) return;
  const std::size_t colon = token.find(':');
  if (colon != std::string_view::npos && colon > 255) return;
  if (colon == std::string_view::npos && token.size() > 255) return;
  if (colon != std::string_view::npos && !number_fits(token.substr(colon + 1))) return;
  // sscanf skips white space before a sign but not between the sign and the digits.
  char name[256];
  int number = 0;
  const std::string text(token);
  const int got = std::sscanf(text.c_str(), "%255[^:]:%d", name, &number);
  FUZZ_CHECK(accepted == (got >= 1));
  if (!accepted) return;
  FUZZ_CHECK(parsed.name == name);
  FUZZ_CHECK(parsed.number == (got == 2 ? number : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view line = text.substr(0, text.find('\n'));

  std::size_t accepted_tokens = 0;
  for (const std::string& token : model_tokens(line)) {
    tagListFileToken parsed;
    const bool accepted = parse_list_token(token, parsed);
    FUZZ_CHECK(accepted == (token.front() != ':'));
    if (accepted) {
      ++accepted_tokens;
      FUZZ_CHECK(!parsed.name.empty());
      FUZZ_CHECK(parsed.name.find(':') == std::string::npos);
      FUZZ_CHECK(token.starts_with(parsed.name));
    }
    compare_with_sscanf(token, accepted, parsed);
  }
  FUZZ_CHECK(parse_list_line(line).size() == accepted_tokens);
  return 0;
}
