/*
 * Writes small files into a temporary directory and checks the status and size that
 * mpi_check_dataset gives for each. The first test holds the files that pass, the second those
 * that fail, with the exact message.
 */
#include "miner/mpi/dataset_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/testutil/temp_dir.h"

namespace {

TEST(DatasetCheck, ReadableRegularFilesPassWithTheirSize) {
  tagTempDir dir;
  // As in lodeminer, the first bytes alone say whether a file is compressed: a plain file under
  // a compressed name passes, and so does one shorter than the magic bytes.
  struct Case {
    const char* file;
    std::string content;
  };
  // The short rows hold only the beginning of a compressed format's magic bytes, which is not
  // enough for a refusal. Rows that name d.csv again replace its content, and the size check shows
  // that the new content was seen.
  const Case cases[] = {
      {"d.csv", ""},        {"d.csv", "a,b\nc\n"}, {"d.gz", "a,b\nc\n"}, {"d.zst", "a\n"},
      {"d.xz", "\xfd\x37"}, {"d.bz2", "BZh"},      {"d.csv", "\x1f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.content);
    const std::string path = dir.write(c.file, c.content).string();
    // Starts at a value no row has, so that the 0 of an empty file must come from the call.
    std::uint64_t size = 99;
    EXPECT_TRUE(ARL::mpi_check_dataset(path, size).ok);
    EXPECT_EQ(size, c.content.size());
  }
}

TEST(DatasetCheck, UnreadableFilesGetLodeminersMessageOthersARefusal) {
  tagTempDir dir;
  std::filesystem::create_directory(dir.path / "folder");
  ::mkfifo((dir.path / "pipe").c_str(), 0600);
  dir.write("gzip.csv", "\x1f\x8b\x08\x00");
  dir.write("zstd", "\x28\xb5\x2f\xfd\x04\x00");
  dir.write("skippable.csv", "\x5a\x2a\x4d\x18\x00\x00\x00\x00");
  // The sixth byte of the xz magic is zero; without the explicit length the string would end
  // before it.
  dir.write("xz.csv", std::string("\xfd\x37\x7a\x58\x5a\x00\x00\x04", 8));
  dir.write("bzip2.txt", "BZh91AY&SY");
  struct Case {
    const char* name;
    std::string file;
    StatusKind kind;
    std::string message;
  };
  const std::string split = " and cannot be split into byte ranges; ";
  // The names mislead on purpose: zstd has no extension and skippable.csv a plain one, yet both
  // are refused for their bytes. The fifo has no writer, so a check that opened it for reading in
  // blocking mode would hang here.
  const Case cases[] = {
      {"missing", "nothere.csv", StatusKind::io,
       "cannot read 'nothere.csv': No such file or directory"},
      {"directory", "folder", StatusKind::io, "cannot read 'folder': Is a directory"},
      {"fifo", "pipe", StatusKind::refused,
       "'pipe' is not a regular file" + split + "use lodeminer"},
      {"gzip bytes", "gzip.csv", StatusKind::refused,
       "'gzip.csv' is compressed" + split + "decompress the file or use lodeminer"},
      {"zstd bytes", "zstd", StatusKind::refused,
       "'zstd' is compressed" + split + "decompress the file or use lodeminer"},
      {"zstd from a skippable frame", "skippable.csv", StatusKind::refused,
       "'skippable.csv' is compressed" + split + "decompress the file or use lodeminer"},
      {"xz bytes", "xz.csv", StatusKind::refused,
       "'xz.csv' is compressed" + split + "decompress the file or use lodeminer"},
      {"bzip2 bytes", "bzip2.txt", StatusKind::refused,
       "'bzip2.txt' is compressed" + split + "decompress the file or use lodeminer"},
  };
  // Messages quote the path as it was passed, so the files are opened by bare name from within the
  // directory. The working directory belongs to the whole process and has to be put back. The loop
  // uses EXPECT, which carries on after a mismatch; a failing ASSERT would return before the
  // restore.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t size = 0;
    const tagStatus status = ARL::mpi_check_dataset(c.file, size);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.message, c.message);
  }
  std::filesystem::current_path(here);
}

}  // namespace
