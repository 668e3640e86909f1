#ifndef LODE_GENERATOR_LIST_READER_H_
#define LODE_GENERATOR_LIST_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"

// One entry of the class list or the entity list. In the class list class_id is the class's own
// id; in the entity list it is the id of the class the entity belongs to.
struct tagListEntry {
  std::uint64_t class_id = 0;
  std::string name;
  // The id as the file writes it: the text after the entry's first colon, empty when it has no
  // colon. The input checks judge it; class_id is what the number reads as.
  std::string id = {};
};

// Reads the list file at path into list: one entry per named token of its first line, in order,
// duplicates included; later lines are ignored. The number after a token's colon (0 when it is
// missing) becomes class_id with its 32-bit pattern kept, so -1 reads as 4294967295, and the text
// after that colon becomes id. Names and ids are kept byte for byte and whole, however long.
// Fails with "cannot read '<path>': <reason>", list empty, when the file cannot be read.
[[nodiscard]] tagStatus gen_read_list(const std::string& path, std::vector<tagListEntry>& list);

#endif  // LODE_GENERATOR_LIST_READER_H_
