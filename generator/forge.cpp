/*
 * Turns two list files and a size into a dataset. gen_dataset chains the two steps: gen_read_lists
 * fills a tagGenListFiles with entries and paths, and gen_dataset_of_lists checks them, groups
 * them and writes the result. Each step returns at the first failed status, so nothing after a
 * failure runs.
 */
#include "generator/forge.h"

#include <limits>
#include <vector>

#include "generator/dataset_pipeline.h"
#include "generator/dataset_size.h"
#include "generator/engine.h"
#include "generator/input_checks.h"
#include "generator/list_reader.h"
#include "generator/output_file.h"
#include "generator/synthesis.h"

tagStatus gen_dataset(std::uint64_t size, const std::string& class_path,
                      const std::string& entity_path, const tagGenOutput& output) {
  tagGenListFiles files;
  if (tagStatus status = gen_read_lists(class_path, entity_path, files); !status.ok) return status;
  return gen_dataset_of_lists(size, files, output);
}

tagStatus gen_read_lists(const std::string& class_path, const std::string& entity_path,
                         tagGenListFiles& files) {
  files.class_path = class_path;
  files.entity_path = entity_path;
  if (tagStatus status = gen_read_list(class_path, files.classes); !status.ok) return status;
  return gen_read_list(entity_path, files.entities);
}

tagStatus gen_dataset_of_lists(std::uint64_t size, tagGenListFiles& files,
                               const tagGenOutput& output) {
  if (size > kMaxDatasetSize) {
    return status_error(StatusKind::usage, gen_size_range() + ", not " + std::to_string(size));
  }
  const std::string& class_path = files.class_path;
  const std::string& entity_path = files.entity_path;
  // The ids go first because gen_check_lists skips an entity whose class_id names no class, where
  // gen_check_ids refuses it with a message.
  if (tagStatus status = gen_check_ids(files.classes, class_path, files.entities, entity_path);
      !status.ok) {
    return status;
  }
  if (tagStatus status = gen_check_lists(files.classes, class_path, files.entities, entity_path);
      !status.ok) {
    return status;
  }
  if (!output.to_standard_output) {
    if (tagStatus status = gen_check_output(output.path, {class_path, entity_path}); !status.ok) {
      return status;
    }
  }
  // The sum is taken before grouping, so a total of exactly 4294967295 names still passes and one
  // more is refused.
  if (files.classes.size() + files.entities.size() > std::numeric_limits<std::uint32_t>::max()) {
    return status_error(StatusKind::refused, "the lists hold more than 4294967295 names");
  }
  const tagGenLists lists = gen_group_lists(files.classes, files.entities);
  // From here on the writer works from the grouped lists; the paths in files stay as they were.
  files.classes = {};
  files.entities = {};
  tagOutputFile file;
  tagStatus opened = output.to_standard_output ? gen_open_standard_output(file)
                                               : gen_open_output(output.path, file);
  if (!opened.ok) return opened;
  // A failed write must discard the file and return its own status; only a complete write reaches
  // the commit, whose status is the final result.
  if (tagStatus written = gen_write_dataset(lists, gen_engine, size, file); !written.ok) {
    gen_discard_output(file);
    return written;
  }
  return gen_commit_output(file);
}
