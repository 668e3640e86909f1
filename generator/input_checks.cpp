#include "generator/input_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "common/display_name.h"

namespace {

// Returns id without the blanks and tabs at its ends.
std::string_view trim_blanks(std::string_view id) {
  const std::size_t first = id.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return id.substr(first, id.find_last_not_of(" \t") - first + 1);
}

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

tagStatus check_class_ids(const std::vector<tagListEntry>& classes, const std::string& class_path) {
  if (classes.size() < 3) {
    return status_error(StatusKind::corrupt, quoted_name(class_path) + " holds " +
                                                 std::to_string(classes.size()) +
                                                 " classes; at least 3 are needed");
  }
  for (std::size_t position = 0; position < classes.size(); ++position) {
    const tagListEntry& entry = classes[position];
    if (entry.class_id == position) continue;
    // The id as it is written where it is a whole number: the number it reads as is clamped to
    // 32 bits.
    const std::string_view written = trim_blanks(entry.id);
    const std::string id =
        is_digits(written) ? std::string(written) : std::to_string(entry.class_id);
    return status_error(StatusKind::corrupt, quoted_name(class_path) + ": class " +
                                                 quoted_name(entry.name) + " has id " + id +
                                                 " at position " + std::to_string(position) +
                                                 "; class ids must be the positions 0, 1, 2, ...");
  }
  return status_ok();
}

// The start of every message about one entry; made only for a refusal, since a name may be long.
std::string entry_at(const std::string& path, const tagListEntry& entry, std::size_t position) {
  return quoted_name(path) + ": entry " + quoted_name(entry.name) + " at position " +
         std::to_string(position);
}

// Sets digits to the entry's id without its blanks when that is a whole number; otherwise fails
// with what the id is.
tagStatus check_id_form(const std::string& path, const tagListEntry& entry, std::size_t position,
                        std::string_view& digits) {
  const std::string_view id = trim_blanks(entry.id);
  if (is_digits(id)) {
    digits = id;
    return status_ok();
  }
  if (id.empty()) {
    return status_error(StatusKind::corrupt, entry_at(path, entry, position) + " has no id");
  }
  // "-0" is no negative number, only a zero with a sign that does not belong there.
  const bool negative = id.front() == '-' && is_digits(id.substr(1)) &&
                        id.find_first_not_of('0', 1) != std::string_view::npos;
  return status_error(StatusKind::corrupt,
                      entry_at(path, entry, position) + " has id " + quoted_name(entry.id) +
                          (negative ? ", which is negative" : ", which is not a whole number"));
}

// Returns true when the whole number written as digits is less than count. The value stops
// growing once it reaches count, so any number of digits is read without overflow (count is a
// list's length, far below 2^60).
bool is_below(std::string_view digits, std::uint64_t count) {
  std::uint64_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value >= count) return false;
  }
  return true;
}

tagStatus check_names_distinct(const std::vector<tagListEntry>& classes,
                               const std::string& class_path,
                               const std::vector<tagListEntry>& entities,
                               const std::string& entity_path) {
  std::unordered_set<std::string_view> seen;
  for (const auto* list : {&classes, &entities}) {
    for (const tagListEntry& entry : *list) {
      if (seen.insert(entry.name).second) continue;
      return status_error(StatusKind::corrupt,
                          quoted_name(list == &classes ? class_path : entity_path) + ": the name " +
                              quoted_name(entry.name) +
                              " occurs twice among the classes and entities");
    }
  }
  return status_ok();
}

// An attempt picks n - 2 classes and writes the first one's name, its entities and the name of
// class 0. With n = 3 only one class is picked and it gets all the weight, so the attempt has
// 1 + E + (c != 0) names for the picked class c with E entities. With more classes a second class
// gets a positive weight too, so any entity can join the first class's name and class 0's name.
tagStatus check_attempts_can_succeed(std::size_t class_count,
                                     const std::vector<tagListEntry>& entities,
                                     const std::string& class_path,
                                     const std::string& entity_path) {
  std::vector<std::uint64_t> entity_counts(class_count);
  for (const tagListEntry& entity : entities) {
    if (entity.class_id < class_count) ++entity_counts[entity.class_id];
  }
  for (std::size_t c = 0; c < class_count; ++c) {
    const std::uint64_t needed = class_count == 3 && c == 0 ? 2 : 1;
    if (entity_counts[c] >= needed) return status_ok();
  }
  return status_error(
      StatusKind::corrupt,
      quoted_name(entity_path) + " gives no transaction of 3 names: " +
          (class_count == 3
               ? "with 3 classes one class needs 2 entities, or 1 if it is not the first class"
               : "no entity belongs to a class of " + quoted_name(class_path)));
}

}  // namespace

tagStatus gen_check_ids(const std::vector<tagListEntry>& classes, const std::string& class_path,
                        const std::vector<tagListEntry>& entities, const std::string& entity_path) {
  std::string_view digits;
  for (std::size_t position = 0; position < classes.size(); ++position) {
    if (tagStatus status = check_id_form(class_path, classes[position], position, digits);
        !status.ok) {
      return status;
    }
  }
  if (tagStatus status = check_class_ids(classes, class_path); !status.ok) return status;
  for (std::size_t position = 0; position < entities.size(); ++position) {
    const tagListEntry& entity = entities[position];
    if (tagStatus status = check_id_form(entity_path, entity, position, digits); !status.ok) {
      return status;
    }
    if (is_below(digits, classes.size())) continue;
    return status_error(StatusKind::corrupt, entry_at(entity_path, entity, position) + " has id " +
                                                 quoted_name(entity.id) +
                                                 ", which names no class of " +
                                                 quoted_name(class_path) + " (ids 0 to " +
                                                 std::to_string(classes.size() - 1) + ")");
  }
  return status_ok();
}

tagStatus gen_check_lists(const std::vector<tagListEntry>& classes, const std::string& class_path,
                          const std::vector<tagListEntry>& entities,
                          const std::string& entity_path) {
  if (tagStatus status = check_class_ids(classes, class_path); !status.ok) return status;
  if (tagStatus status = check_names_distinct(classes, class_path, entities, entity_path);
      !status.ok) {
    return status;
  }
  return check_attempts_can_succeed(classes.size(), entities, class_path, entity_path);
}

tagStatus gen_check_output(const std::string& output_path,
                           const std::vector<std::string>& list_paths) {
  struct stat output {};
  // A file that does not exist yet cannot be one of the lists.
  if (::stat(output_path.c_str(), &output) != 0) return status_ok();
  for (const std::string& list_path : list_paths) {
    struct stat list {};
    if (::stat(list_path.c_str(), &list) != 0) continue;
    if (list.st_dev != output.st_dev || list.st_ino != output.st_ino) continue;
    return status_error(StatusKind::usage, "output file " + quoted_name(output_path) +
                                               " is the list file " + quoted_name(list_path));
  }
  return status_ok();
}
