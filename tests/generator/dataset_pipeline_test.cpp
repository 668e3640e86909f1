/*
 * Holds gen_write_dataset to the bytes that gen_write_transactions puts into a string, with both
 * engines made from the same seed. The file side opens, writes and commits, and is read back only
 * after the commit. A second test writes to a device that is always full and expects the system's
 * reason in the status.
 */
#include "generator/dataset_pipeline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "generator/engine.h"
#include "generator/output_file.h"
#include "generator/synthesis.h"
#include "tests/generator/one_thread_writer.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Eight classes with 30 entities each: lines of a few dozen names.
tagGenLists make_lists() {
  std::vector<tagListEntry> classes;
  std::vector<tagListEntry> entities;
  for (std::uint64_t c = 0; c < 8; ++c) classes.push_back({c, "k" + std::to_string(c)});
  for (std::uint64_t e = 0; e < 240; ++e) entities.push_back({e % 8, "n" + std::to_string(e)});
  return gen_group_lists(classes, entities);
}

// The threaded writer gives the bytes of the one-thread one on any number of formatting threads,
// across chunk boundaries and for sizes that end a chunk exactly.
TEST(GenWriteDataset, WritesTheBytesOfTheOneThreadFormOnAnyNumberOfThreads) {
  const tagGenLists lists = make_lists();
  // One transaction, exactly one full chunk, and three full chunks with a short fourth of 5.
  for (const std::uint64_t size :
       {std::uint64_t{1}, kChunkTransactions, 3 * kChunkTransactions + 5}) {
    gen_engine = gen_make_engine(11);
    std::ostringstream expected;
    ASSERT_TRUE(gen_write_transactions(expected, size, lists));
    for (const unsigned threads : {1u, 2u, 5u}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", threads " + std::to_string(threads));
      tagTempDir dir;
      const std::string path = (dir.path / "out.csv").string();
      tagOutputFile file;
      ASSERT_TRUE(gen_open_output(path, file).ok);
      // A new engine for each thread count: every run has to start from the state that gave the
      // expected bytes.
      tagGenEngine engine = gen_make_engine(11);
      ASSERT_TRUE(gen_write_dataset(lists, engine, size, file, threads).ok);
      ASSERT_TRUE(gen_commit_output(file).ok);
      EXPECT_EQ(read_file(path), expected.str());
    }
  }
}

TEST(GenWriteDataset, StopsAtTheFirstFailedWriteWithItsReason) {
  const tagGenLists lists = make_lists();
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    tagOutputFile file;
    // On Linux /dev/full opens normally and fails each write for lack of space, so the error can
    // only come from writing.
    ASSERT_TRUE(gen_open_output("/dev/full", file).ok);
    tagGenEngine engine = gen_make_engine(1);
    const tagStatus written =
        gen_write_dataset(lists, engine, 100 * kChunkTransactions, file, threads);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.message, "cannot write '/dev/full': No space left on device");
    gen_discard_output(file);
  }
}

}  // namespace
