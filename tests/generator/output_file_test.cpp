/*
 * Drives the open, write, commit and discard calls for output files in a temporary directory and
 * for two devices. When an existing file is replaced, the new bytes are kept apart until the
 * commit, so the tests compare contents and directory snapshots before and after that step. They
 * also cover permission bits, symbolic links and the message for each path that cannot be written.
 */
#include "generator/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Takes one output through its whole life and returns the status of the first step that fails, the
// commit included. After a failed write the file is discarded, so the target keeps its old bytes;
// after a failed open there is nothing to discard.
tagStatus write_whole(const std::string& path, std::string_view bytes) {
  tagOutputFile file;
  if (tagStatus opened = gen_open_output(path, file); !opened.ok) return opened;
  if (tagStatus written = gen_write_output(file, bytes); !written.ok) {
    gen_discard_output(file);
    return written;
  }
  return gen_commit_output(file);
}

TEST(GenOutputFile, ReplacesTheFileInOneStepAndLeavesNothingElse) {
  tagTempDir dir;
  const std::string path = dir.write("out.csv", "old line\nanother\n").string();
  tagOutputFile file;
  ASSERT_TRUE(gen_open_output(path, file).ok);
  ASSERT_TRUE(gen_write_output(file, "a,b,").ok);
  // Until the commit the old bytes stand; the new ones are in a file beside them, which has no
  // name (and so is not in the directory) where the file system allows it.
  EXPECT_EQ(read_file(path), "old line\nanother\n");
  EXPECT_TRUE(file.replacing);
  // An empty temp_path means the temporary file has no name, so only out.csv is listed; otherwise
  // both files are.
  EXPECT_EQ(snapshot_dir(dir.path).size(), file.temp_path.empty() ? 1u : 2u);
  ASSERT_TRUE(gen_write_output(file, "c").ok);
  ASSERT_TRUE(gen_commit_output(file).ok);
  EXPECT_EQ(read_file(path), "a,b,c");
  EXPECT_EQ(snapshot_dir(dir.path).size(), 1u);
}

TEST(GenOutputFile, DiscardingKeepsTheOldFile) {
  tagTempDir dir;
  const std::string path = dir.write("out.csv", "keep me").string();
  tagOutputFile file;
  ASSERT_TRUE(gen_open_output(path, file).ok);
  ASSERT_TRUE(gen_write_output(file, "half a").ok);
  gen_discard_output(file);
  // The snapshot maps file names to contents, so this one comparison shows both that the old bytes
  // are intact and that no temporary file is left.
  EXPECT_EQ(snapshot_dir(dir.path), (std::map<std::string, std::string>{{"out.csv", "keep me"}}));
}

TEST(GenOutputFile, KeepsPermissionBitsAndLinks) {
  tagTempDir dir;
  const std::string path = dir.write("out.csv", "old").string();
  // A new file commonly gets other bits than 0640, so these survive the replacement only if they
  // are carried over from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(write_whole(path, "new").ok);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory(dir.path / "data");
  dir.write("data/target.csv", "old");
  fs::create_symlink("data/target.csv", dir.path / "link.csv");
  // The chain is link2.csv, link.csv, data/target.csv. The new bytes must replace the file at its
  // end; replacing the path as given would turn link2.csv into a regular file and leave the target
  // old.
  fs::create_symlink("link.csv", dir.path / "link2.csv");
  ASSERT_TRUE(write_whole((dir.path / "link2.csv").string(), "through links").ok);
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.csv"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link2.csv"));
  EXPECT_EQ(dir.read("data/target.csv"), "through links");
  EXPECT_EQ(snapshot_dir(dir.path / "data").size(), 1u);

  // A dangling link gets its target created.
  fs::create_symlink("data/new.csv", dir.path / "dangling.csv");
  ASSERT_TRUE(write_whole((dir.path / "dangling.csv").string(), "created").ok);
  EXPECT_EQ(dir.read("data/new.csv"), "created");
}

TEST(GenOutputFile, FailuresNameTheFileAndTheSystemReason) {
  tagTempDir dir;
  dir.write("read-only.csv", "protected");
  ASSERT_EQ(::chmod((dir.path / "read-only.csv").c_str(), 0444), 0);
  fs::create_symlink("loop.csv", dir.path / "loop.csv");
  // A plain blocking open of a FIFO for writing waits until a reader comes, so this case would
  // hang instead of failing if the open waited.
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  // Root may write to a file of mode 0444, so for root that case gets an empty reason, which the
  // loop takes as a sign to skip it.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {"missing directory", "none/out.csv", "No such file or directory"},
      {"a directory", ".", "Is a directory"},
      {"a directory by its slash", "none/", "Is a directory"},
      {"a link loop", "loop.csv", "Too many levels of symbolic links"},
      {"a fifo without a reader", "fifo", "no process reads the FIFO"},
      {"a file the user may not write", "read-only.csv", root ? "" : "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason.empty()) continue;
    const std::string path = (dir.path / c.path).string();
    tagOutputFile file;
    const tagStatus opened = gen_open_output(path, file);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.message, "cannot write '" + path + "': " + c.reason);
  }
  EXPECT_EQ(dir.read("read-only.csv"), "protected");

  // This device can be opened but refuses the bytes, so the failure comes after the open and must
  // still produce a message of the same form.
  const tagStatus full = write_whole("/dev/full", "a,b,c");
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.message, "cannot write '/dev/full': No space left on device");
  EXPECT_TRUE(write_whole("/dev/null", "a,b,c").ok);
}

}  // namespace
