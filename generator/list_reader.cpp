#include "generator/list_reader.h"

#include "common/list_file.h"

tagStatus gen_read_list(const std::string& path, std::vector<tagListEntry>& list) {
  list.clear();
  std::string line;
  if (tagStatus status = read_first_line(path, line); !status.ok) return status;
  for (tagListFileToken& token : parse_list_line(line)) {
    // Through uint32 first: a negative number keeps its bit pattern instead of being extended.
    const auto class_id = static_cast<std::uint64_t>(static_cast<std::uint32_t>(token.number));
    list.push_back(tagListEntry{class_id, std::move(token.name)});
  }
  return status_ok();
}
