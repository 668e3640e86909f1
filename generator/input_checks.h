#ifndef LODE_GENERATOR_INPUT_CHECKS_H_
#define LODE_GENERATOR_INPUT_CHECKS_H_

#include <string>
#include <vector>

#include "common/status.h"
#include "generator/list_reader.h"

// Succeeds when the class list read from class_path and the entity list read from
// entity_path can drive the generation: at least 3 classes, class ids equal to their positions
// 0, 1, 2, ..., no name twice among the classes and entities together, and entities with which
// an attempt can reach 3 names. With 3 classes that takes a class with 2 entities or a class
// other than class 0 with one; with more classes, any entity of a listed class. Otherwise fails
// with a message that names the file and the problem (names escaped as display_name does). The
// ids' text is gen_check_ids's to judge; here an entity whose class_id names no class counts for
// none.
[[nodiscard]] tagStatus gen_check_lists(const std::vector<tagListEntry>& classes,
                                        const std::string& class_path,
                                        const std::vector<tagListEntry>& entities,
                                        const std::string& entity_path);

// Succeeds when the ids of the class list read from class_path and the entity list read from
// entity_path are fit to check further: every entry has an id, written as a whole number in
// decimal digits (blanks and tabs around the digits do no harm; a sign, a point, letters or
// anything after the digits do), the classes pass the class id rules of gen_check_lists (at least
// 3 classes, ids equal to their positions), and every entity's id is the id of one of them. The
// class list is checked first, so that an entity's id is looked up among sound classes.
// Otherwise fails with the first problem; a message about an entry names the file, the entry
// (escaped as display_name does) and its position in the list, and quotes its id whole:
//   '<list>': entry '<name>' at position <p> has no id
//   '<list>': entry '<name>' at position <p> has id '<id>', which is not a whole number
//   '<list>': entry '<name>' at position <p> has id '<id>', which is negative
//   '<entity list>': entry '<name>' at position <p> has id '<id>', which names no class of
//   '<class list>' (ids 0 to <classes - 1>)
[[nodiscard]] tagStatus gen_check_ids(const std::vector<tagListEntry>& classes,
                                      const std::string& class_path,
                                      const std::vector<tagListEntry>& entities,
                                      const std::string& entity_path);

// Succeeds when output_path names none of the existing files at list_paths, under whatever
// spelling or link: files are compared by device and inode. Otherwise fails with a message that
// names both paths.
[[nodiscard]] tagStatus gen_check_output(const std::string& output_path,
                                         const std::vector<std::string>& list_paths);

#endif  // LODE_GENERATOR_INPUT_CHECKS_H_
