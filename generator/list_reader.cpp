#include "generator/list_reader.h"

#include <string_view>

#include "common/list_file.h"

tagStatus gen_read_list(const std::string& path, std::vector<tagListEntry>& list) {
  list.clear();
  std::string line;
  if (tagStatus status = read_first_line(path, line); !status.ok) return status;
  // Token by token rather than through parse_list_line, which keeps the number but not its text.
  for_each_token(line, [&list](std::string_view token) {
    tagListFileToken parsed;
    if (!parse_list_token(token, parsed)) return;
    // Through uint32 first: a negative number keeps its bit pattern instead of being extended.
    const auto class_id = static_cast<std::uint64_t>(static_cast<std::uint32_t>(parsed.number));
    const std::size_t colon = token.find(':');
    const std::string_view id =
        colon == std::string_view::npos ? std::string_view{} : token.substr(colon + 1);
    list.push_back(tagListEntry{class_id, std::move(parsed.name), std::string(id)});
  });
  return status_ok();
}
