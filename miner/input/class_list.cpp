#include "miner/input/class_list.h"

#include <utility>

#include "common/list_file.h"

namespace ARL {

tagStatus read_class_list(const std::string& file_name, ItemList& classes,
                          const std::atomic<bool>* stop) {
  classes.clear();
  std::string line;
  // The list may come through a pipe or a FIFO (a process substitution) as a dataset may.
  if (tagStatus status = read_first_line(file_name, line, true, stop); !status.ok) return status;
  for (tagListFileToken& token : parse_list_line(line)) classes.push_back(std::move(token.name));
  return status_ok();
}

}  // namespace ARL
