/*
 * Checks the text of single transaction lines and the life of an output file from opening to
 * closing. The lines go through a string stream; the file tests send the same writer through a
 * real file, where the outcome is known for certain only from the status of the close.
 */
#include "generator/dataset_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/testutil/temp_dir.h"

namespace {

TEST(GenWriteTransaction, JoinsNamesWithCommasAndEndsAllButTheLastLine) {
  struct Case {
    const char* name;
    Transaction transaction;
    // The last line gets no line break, so the text ends with its final name.
    bool last;
    std::string line;
  };
  const Case cases[] = {
      {"line", {"breakfast", "eggs", "everyday"}, false, "breakfast,eggs,everyday\n"},
      {"last line", {"breakfast", "eggs", "everyday"}, true, "breakfast,eggs,everyday"},
      {"blanks kept",
       {" tea time", "black tea ", "everyday"},
       false,
       " tea time,black tea ,everyday\n"},
      {"single name", {"eggs"}, true, "eggs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    gen_write_transaction(out, c.transaction, c.last);
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST(GenOutputFile, OpeningEmptiesAnExistingFile) {
  tagTempDir dir;
  const std::string path = dir.write("out.csv", "old line\nanother\n").string();
  tagOutputFile file;
  ASSERT_TRUE(gen_open_output(path, file).ok);
  // Shorter than the old content, so leftover bytes would show after the new line if opening did
  // not empty the file.
  gen_write_transaction(file.stream, {"a", "b", "c"}, true);
  ASSERT_TRUE(gen_close_output(file).ok);
  EXPECT_EQ(read_file(path), "a,b,c");
}

TEST(GenOutputFile, FailuresNameTheFileAndTheSystemReason) {
  tagTempDir dir;
  const std::string missing_dir = (dir.path / "none" / "out.csv").string();
  tagOutputFile unopened;
  const tagStatus open_status = gen_open_output(missing_dir, unopened);
  EXPECT_FALSE(open_status.ok);
  EXPECT_EQ(open_status.message, "cannot write '" + missing_dir + "': No such file or directory");

  tagOutputFile full;
  ASSERT_TRUE(gen_open_output("/dev/full", full).ok);
  // This call hands back no status that the test looks at; the failure of the full device has to
  // come out of the close.
  gen_write_transaction(full.stream, {"a", "b", "c"}, true);
  const tagStatus close_status = gen_close_output(full);
  EXPECT_FALSE(close_status.ok);
  EXPECT_EQ(close_status.message, "cannot write '/dev/full': No space left on device");
}

}  // namespace
