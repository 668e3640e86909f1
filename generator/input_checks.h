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
// with a message that names the file and the problem (names escaped as display_name does).
[[nodiscard]] tagStatus gen_check_lists(const std::vector<tagListEntry>& classes,
                                        const std::string& class_path,
                                        const std::vector<tagListEntry>& entities,
                                        const std::string& entity_path);

// Succeeds when output_path names none of the existing files at list_paths, under whatever
// spelling or link: files are compared by device and inode. Otherwise fails with a message that
// names both paths.
[[nodiscard]] tagStatus gen_check_output(const std::string& output_path,
                                         const std::vector<std::string>& list_paths);

#endif  // LODE_GENERATOR_INPUT_CHECKS_H_
