// Inputs that real files and terminals can hand the programs: each must work as documented or end
// with its one-line error and exit status, never with a crash or a hang, and no input file may
// change.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;

namespace {

const std::string kMinerHead =
    "lodeminer - class-centred association rule miner\n"
    "================================================\n\n"
    "\n  Enter dataset filename (*.csv): ";

std::string all_bytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

struct MinerCase {
  const char* name;
  std::string classes;
  std::string data;
  std::string input;
  int status;
  // The error line, or empty for a run that mines; then counts says what the run loaded.
  std::string err;
  std::string counts;
};

TEST(BadInput, LodeminerTable) {
  std::string class_list;
  for (int i = 0; i < 100000; ++i) class_list += (i ? ",c" : "c") + std::to_string(i) + ":" + std::to_string(i);
  const std::string ok_classes = "z:0,m:1\n";
  const MinerCase cases[] = {
      // Every byte value, the line feed among them, so each copy spans two lines.
      {"binary and nul bytes", "z:0,\0m:1,n\0ul:2"s, all_bytes() + "\n" + all_bytes(), "data.csv\n\n", 0, "",
       "  Classes: 3 items\n  Transactions: 4 items\n"},
      {"invalid utf-8", "\xff\xfe:0,\xc3(:1,\xed\xa0\x80:2", "\xc3(,\xff\n\xed\xa0\x80,\xc3(\n", "data.csv\n\n", 0, "",
       "  Classes: 3 items\n  Transactions: 2 items\n"},
      {"one line of 50 MB", ok_classes, std::string(50u << 20, 'x') + "\nm\n", "data.csv\n\n", 0, "",
       "  Classes: 2 items\n  Transactions: 2 items\n"},
      {"commas only", ",,,,\n", std::string(1000, ',') + "\n,\n", "data.csv\n\n", 0, "",
       "  Classes: 0 items\n  Transactions: 2 items\n"},
      {"colons only", ":::\n", ":::\n::\n", "data.csv\n\n", 0, "",
       "  Classes: 0 items\n  Transactions: 2 items\n"},
      {"100,000 classes", class_list, "c1,c2,x\nc2,c99999\nc3\n", "data.csv\n\n", 0, "",
       "  Classes: 100000 items\n  Transactions: 3 items\n"},
      {"class list is a directory", "", "m\n", "data.csv\n\n", 1,
       "lodeminer: cannot read 'classes.csv': Is a directory\n", ""},
      {"dataset is a fifo", ok_classes, "", "fifo\n\n", 1,
       "lodeminer: cannot read 'fifo': not a regular file\n", ""},
      {"dataset is a device", ok_classes, "", "/dev/null\n\n", 1,
       "lodeminer: cannot read '/dev/null': not a regular file\n", ""},
      {"dataset names a file under a regular file", ok_classes, "m\n", "data.csv/x\n\n", 1,
       "lodeminer: cannot read 'data.csv/x': Not a directory\n", ""},
  };
  for (const MinerCase& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    if (std::string(c.name) == "class list is a directory") {
      std::filesystem::create_directory(dir.path / "classes.csv");
    } else {
      dir.write("classes.csv", c.classes);
    }
    dir.write("data.csv", c.data);
    ::mkfifo((dir.path / "fifo").c_str(), 0600);
    const auto before = snapshot_dir(dir.path);
    const tagRunResult r = run_program(LODEMINER_EXE, c.input, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.err.empty()) {
      EXPECT_TRUE(r.out.starts_with(kMinerHead + "\n" + c.counts + "\n")) << r.out.substr(0, 300);
      EXPECT_TRUE(r.out.ends_with("*\n"));
    } else {
      EXPECT_EQ(r.out, kMinerHead);
    }
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

TEST(BadInput, LodeminerWithStandardInputClosed) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  tagRunOptions options;
  options.close_stdin = true;
  const tagRunResult r = run_program(LODEMINER_EXE, "", dir.path, options);
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err, "lodeminer: no dataset file name given\n");
  EXPECT_EQ(r.status, 1);
}

TEST(BadInput, LodeminerUnreadableFile) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  const std::filesystem::path secret = dir.write("secret.csv", "m,a\n");
  ::chmod(secret.c_str(), 0);
  tagRunOptions options;
  if (::geteuid() == 0) {
    // Root reads every file, so the program runs as nobody; it needs to reach the directory and
    // its own binary for that.
    ::chmod(dir.path.c_str(), 0755);
    ::chmod((dir.path / "classes.csv").c_str(), 0644);
    options.uid = 65534;
    options.gid = 65534;
  }
  const tagRunResult r = run_program(LODEMINER_EXE, "secret.csv\n\n", dir.path, options);
  // 125 to 127: the child could not become nobody, reach the directory or run the binary.
  if (options.uid != 0 && r.status >= 125 && r.status <= 127) {
    GTEST_SKIP() << "the program cannot run as the user nobody from this build tree";
  }
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err, "lodeminer: cannot read 'secret.csv': Permission denied\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
