/*
 * Runs gen_dataset on real files in a temporary directory and checks both the status it returns
 * and the files it leaves behind. The expected bytes come from gen_write_transactions, which draws
 * from the same global gen_engine, so the engine is reseeded before each of the two runs. The
 * refusal tests compare snapshots of the directory taken before and after the call, which covers
 * the lists as well as the old output.
 */
#include "generator/forge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_name.h"
#include "generator/dataset_size.h"
#include "generator/engine.h"
#include "generator/list_reader.h"
#include "generator/synthesis.h"
#include "tests/generator/one_thread_writer.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Four classes, one more than the minimum of 3 that the refusal case below runs into.
const std::string kClasses = "everyday:0,breakfast:1,baking:2,party:3\n";
// The number after each name is a class id, so milk and eggs belong to everyday and balloons to
// party. Every class has an entity, and no name occurs twice across both lists, as
// gen_write_transactions asserts.
const std::string kEntities = "milk:0,eggs:0,granola:1,bagels:1,flour:2,sugar:2,balloons:3\n";

TEST(GenDataset, ReplacesTheOutputWithTheOneThreadBytesOfTheLists) {
  tagTempDir dir;
  const std::string classes = dir.write("classes.csv", kClasses).string();
  const std::string entities = dir.write("entities.csv", kEntities).string();
  std::vector<tagListEntry> class_list;
  std::vector<tagListEntry> entity_list;
  ASSERT_TRUE(gen_read_list(classes, class_list).ok);
  ASSERT_TRUE(gen_read_list(entities, entity_list).ok);
  const tagGenLists lists = gen_group_lists(class_list, entity_list);
  // Size 0 leaves the expected text empty, so that round passes only if the old dataset is
  // replaced by an empty file.
  for (const std::uint64_t size : {std::uint64_t{5000}, std::uint64_t{0}}) {
    SCOPED_TRACE(size);
    gen_engine = gen_make_engine(8);
    std::ostringstream expected;
    ASSERT_TRUE(gen_write_transactions(expected, size, lists));
    const std::string output = dir.write("out.csv", "an old dataset\n").string();
    // The reference run above has moved the global engine on. Without this second seeding
    // gen_dataset would start from a different state and draw other transactions.
    gen_engine = gen_make_engine(8);
    const tagStatus written = gen_dataset(size, classes, entities, {output, false});
    ASSERT_TRUE(written.ok) << written.message;
    EXPECT_EQ(read_file(output), expected.str());
  }
}

// Each step of the run that can fail, in order: its message comes back and no file changes.
TEST(GenDataset, ARefusalOrAFailedWriteChangesNoFile) {
  tagTempDir dir;
  const std::string classes = dir.write("classes.csv", kClasses).string();
  const std::string entities = dir.write("entities.csv", kEntities).string();
  const std::string two_classes = dir.write("two.csv", "everyday:0,breakfast:1\n").string();
  // Only the second entry is bad, and the expected message calls it position 1, so positions count
  // from 0.
  const std::string bad_ids = dir.write("bad-ids.csv", "milk:0,eggs:one\n").string();
  const std::string output = dir.write("out.csv", "a dataset to keep\n").string();
  const std::string missing = (dir.path / "missing.csv").string();
  // The directory nowhere is not created, so opening this path for writing fails with the same
  // reason as a missing file.
  const std::string nowhere = (dir.path / "nowhere" / "out.csv").string();
  struct Case {
    const char* name;
    std::string classes;
    std::string entities;
    std::string output;
    StatusKind kind;
    std::string message;
  };
  // Each row has one fault and is otherwise a run that could succeed, so the message can only come
  // from the step named. On Linux /dev/full can be opened but fails each write for lack of space,
  // which tells a failed write from a failed open.
  const Case cases[] = {
      {"class list missing", missing, entities, output, StatusKind::io,
       "cannot read " + quoted_name(missing) + ": No such file or directory"},
      {"entity list missing", classes, missing, output, StatusKind::io,
       "cannot read " + quoted_name(missing) + ": No such file or directory"},
      {"class list refused", two_classes, entities, output, StatusKind::corrupt,
       quoted_name(two_classes) + " holds 2 classes; at least 3 are needed"},
      {"entity list refused", classes, bad_ids, output, StatusKind::corrupt,
       quoted_name(bad_ids) + ": entry 'eggs' at position 1 has id 'one', which is not a whole "
                              "number"},
      {"output is a list", classes, entities, entities, StatusKind::usage,
       "output file " + quoted_name(entities) + " is the list file " + quoted_name(entities)},
      {"output cannot be opened", classes, entities, nowhere, StatusKind::io,
       "cannot write " + quoted_name(nowhere) + ": No such file or directory"},
      {"write fails", classes, entities, "/dev/full", StatusKind::io,
       "cannot write '/dev/full': No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case once the input files exist, so a file damaged by one case is
    // reported there and not again in the cases after it.
    const auto before = snapshot_dir(dir.path);
    gen_engine = gen_make_engine(8);
    const tagStatus status = gen_dataset(100, c.classes, c.entities, {c.output, false});
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

// A size above the largest is refused as the command line refuses it, not taken for an empty
// dataset that replaces the output.
TEST(GenDataset, RefusesASizeAboveTheLargestAndChangesNoFile) {
  tagTempDir dir;
  const std::string classes = dir.write("classes.csv", kClasses).string();
  const std::string entities = dir.write("entities.csv", kEntities).string();
  const std::string output = dir.write("out.csv", "a dataset to keep\n").string();
  // The smallest refused size, 2^63 + 1, and the largest 64-bit value, 2^64 - 1.
  for (const std::uint64_t size : {kMaxDatasetSize + 1, ~std::uint64_t{0}}) {
    SCOPED_TRACE(size);
    const auto before = snapshot_dir(dir.path);
    // The refusal must be the same for both destinations, so the size has to be checked whether or
    // not the output file is used.
    for (const bool to_standard_output : {false, true}) {
      const tagStatus status = gen_dataset(size, classes, entities, {output, to_standard_output});
      EXPECT_FALSE(status.ok);
      EXPECT_EQ(status.kind, StatusKind::usage);
      EXPECT_EQ(status.message,
                "the dataset size must be a whole number from 0 to 9223372036854775808, not " +
                    std::to_string(size));
    }
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

}  // namespace
