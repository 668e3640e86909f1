#include "miner/mpi/dataset_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/testutil/temp_dir.h"

namespace {

TEST(DatasetCheck, ReadableRegularFilesPassWithTheirSize) {
  tagTempDir dir;
  // As in lodeminer, the name alone says whether a file is compressed.
  for (const std::string content : {"", "a,b\nc\n", "\x1f\x8b\x08\x00"}) {
    SCOPED_TRACE(content);
    const std::string path = dir.write("d.csv", content).string();
    std::uint64_t size = 99;
    EXPECT_TRUE(mpi_check_dataset(path, size).ok);
    EXPECT_EQ(size, content.size());
  }
}

TEST(DatasetCheck, UnreadableFilesGetLodeminersMessageOthersARefusal) {
  tagTempDir dir;
  std::filesystem::create_directory(dir.path / "folder");
  ::mkfifo((dir.path / "pipe").c_str(), 0600);
  dir.write("data.gz", "plain text behind a gzip name\n");
  dir.write("data.zst", "a\n");
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  const std::string split = " and cannot be split into byte ranges; ";
  const Case cases[] = {
      {"missing", "nothere.csv", "cannot read 'nothere.csv': No such file or directory"},
      {"directory", "folder", "cannot read 'folder': Is a directory"},
      {"fifo", "pipe", "'pipe' is not a regular file" + split + "use lodeminer"},
      {"gzip name", "data.gz",
       "'data.gz' is compressed" + split + "decompress the file or use lodeminer"},
      {"zstd name", "data.zst",
       "'data.zst' is compressed" + split + "decompress the file or use lodeminer"},
  };
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t size = 0;
    const tagStatus status = mpi_check_dataset(c.file, size);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, c.message);
  }
  std::filesystem::current_path(here);
}

}  // namespace
