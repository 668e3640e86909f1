#include "generator/list_reader.h"

#include "common/list_file.h"

bool gen_read_list(const std::string& path, std::vector<tagListEntry>& list, std::string& reason) {
  list.clear();
  std::string line;
  if (!read_first_line(path, line, reason)) return false;
  for (tagListFileToken& token : parse_list_line(line)) {
    // Through uint32 first: a negative number keeps its bit pattern instead of being extended.
    const auto class_id = static_cast<std::uint64_t>(static_cast<std::uint32_t>(token.number));
    list.push_back(tagListEntry{class_id, std::move(token.name)});
  }
  return true;
}
