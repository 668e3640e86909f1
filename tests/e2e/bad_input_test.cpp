// Inputs that real files and terminals can hand the programs: each must work as documented or end
// with its one-line error and exit status, never with a crash or a hang, and no input file may
// change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

using namespace std::string_literals;

namespace {

// Ends at the prompt without a line feed, because the answer is typed there. It is all of standard
// output when a run fails before it mines.
const std::string kMinerHead =
    "lodeminer - class-centred association rule miner\n"
    "================================================\n\n"
    "\n  Enter dataset filename (*.csv): ";

const std::string kForgeHead =
    "lodeforge - random test dataset maker for lodeminer\n"
    "===================================================\n\n"
    "  Enter the dataset size |T|: ";
// Standard output after both questions. Runs that get both answers print nothing more, whether
// they succeed or fail.
const std::string kForgeBoth = kForgeHead + "\n  Enter output filename (*.csv): ";

// Lists that lodeforge accepts: three classes, entities in each.
const std::string kForgeClasses = "everyday:0,breakfast:1,baking:2\n";
const std::string kForgeEntities = "bread:0,milk:0,granola:1,honey:1,yeast:2\n";

// Returns the 256 byte values in order, so the text also holds a NUL, a line feed, a comma and a
// colon. The counter is an int because a char cannot reach 256.
std::string all_bytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// One run of lodeminer: classes and data are the contents of its files, and input is what it reads
// from standard input. An empty err selects the checks for a run that mines; status is compared in
// either case.
struct MinerCase {
  const char* name;
  std::string classes;
  std::string data;
  std::string input;
  int status;
  // The error line, or empty for a run that mines; then counts says what the run loaded.
  std::string err;
  std::string counts;
  // The warnings of a run that mines.
  std::string warnings = "";
};

TEST(BadInput, LodeminerTable) {
  std::string class_list;
  for (int i = 0; i < 100000; ++i)
    class_list += (i ? ",c" : "c") + std::to_string(i) + ":" + std::to_string(i);
  const std::string ok_classes = "z:0,m:1\n";
  // Ten classes by name, the rest counted.
  std::string hundred_thousand_warnings;
  // The data names c1, c2, c3 and c99999, and c0, numbered 0, gets no warning, just as z:0 gets
  // none in the other rows. So the first ten absent classes are c4 to c13, and 100000 - 1 - 4 - 10
  // = 99985 remain to be counted.
  for (int i = 4; i < 14; ++i) {
    hundred_thousand_warnings +=
        "lodeminer: warning: class 'c" + std::to_string(i) + "' occurs in no transaction\n";
  }
  hundred_thousand_warnings += "lodeminer: warning: 99985 more classes occur in no transaction\n";
  const std::string no_m = "lodeminer: warning: class 'm' occurs in no transaction\n";
  // Transactions are lines, even lines without a name: the commas-only data counts as 2. The
  // binary data has one line feed in each copy and one between them, which makes 4 lines. The s
  // suffix keeps the bytes after a NUL in the class list. The invalid UTF-8 row expects no warning
  // because its names are matched as plain bytes.
  const MinerCase cases[] = {
      // Every byte value, the line feed among them, so each copy spans two lines.
      {"binary and nul bytes", "z:0,\0m:1,n\0ul:2"s, all_bytes() + "\n" + all_bytes(),
       "data.csv\n\n", 0, "", "  Classes: 3 items\n  Transactions: 4 items\n",
       "lodeminer: warning: class '\\000m' occurs in no transaction\n"
       "lodeminer: warning: class 'n\\000ul' occurs in no transaction\n"},
      {"invalid utf-8", "\xff\xfe:0,\xc3(:1,\xed\xa0\x80:2", "\xc3(,\xff\n\xed\xa0\x80,\xc3(\n",
       "data.csv\n\n", 0, "", "  Classes: 3 items\n  Transactions: 2 items\n"},
      {"one line of 50 MB", ok_classes, std::string(50u << 20, 'x') + "\nm\n", "data.csv\n\n", 0,
       "", "  Classes: 2 items\n  Transactions: 2 items\n"},
      {"commas only", ",,,,\n", std::string(1000, ',') + "\n,\n", "data.csv\n\n", 0, "",
       "  Classes: 0 items\n  Transactions: 2 items\n",
       "lodeminer: warning: the class list 'classes.csv' holds no class\n"},
      {"colons only", ":::\n", ":::\n::\n", "data.csv\n\n", 0, "",
       "  Classes: 0 items\n  Transactions: 2 items\n",
       "lodeminer: warning: the class list 'classes.csv' holds no class\n"},
      {"100,000 classes", class_list, "c1,c2,x\nc2,c99999\nc3\n", "data.csv\n\n", 0, "",
       "  Classes: 100000 items\n  Transactions: 3 items\n", hundred_thousand_warnings},
      {"class list is a directory", "", "m\n", "data.csv\n\n", 1,
       "lodeminer: cannot read 'classes.csv': Is a directory\n", ""},
      // Streams are read to their end; a FIFO is waited for, and a writer that closes it without
      // a byte leaves an empty dataset.
      {"dataset is a fifo whose writer writes nothing", ok_classes, "", "fifo\n\n", 0, "",
       "  Classes: 2 items\n  Transactions: 0 items\n", no_m},
      {"dataset is a device", ok_classes, "", "/dev/null\n\n", 0, "",
       "  Classes: 2 items\n  Transactions: 0 items\n", no_m},
      {"dataset is a directory", ok_classes, "", "folder\n\n", 1,
       "lodeminer: cannot read 'folder': Is a directory\n", ""},
      {"dataset names a file under a regular file", ok_classes, "m\n", "data.csv/x\n\n", 1,
       "lodeminer: cannot read 'data.csv/x': Not a directory\n", ""},
  };
  for (const MinerCase& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    // These rows need something other than a regular file in that place, which the text fields
    // cannot express, so the row's name selects the setup.
    if (std::string(c.name) == "class list is a directory") {
      std::filesystem::create_directory(dir.path / "classes.csv");
    } else {
      dir.write("classes.csv", c.classes);
    }
    dir.write("data.csv", c.data);
    ::mkfifo((dir.path / "fifo").c_str(), 0600);
    // The FIFO and the folder exist in every row, so the input alone decides which one is opened.
    std::filesystem::create_directory(dir.path / "folder");
    // Taken after all setup and before the run, so the comparison at the end also notices a file
    // that the program added or removed.
    const auto before = snapshot_dir(dir.path);
    // The FIFO's writer: its open waits for lodeminer's, then it closes at once.
    const std::filesystem::path fifo = dir.path / "fifo";
    // Opening a FIFO for writing blocks until a reader comes, and this thread is busy inside
    // run_program, so the writer needs a thread of its own. It uses the row and the path by
    // reference and must be joined before they go out of scope. For other rows it returns at once.
    std::thread writer([&] {
      if (c.input != "fifo\n\n") return;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
    const tagRunResult r = run_program(LODEMINER_EXE, c.input, dir.path);
    // Should lodeminer never have opened the FIFO, a reader of its own frees the writer.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Joining before the open above could wait forever. The descriptor is closed only after the
    // join, so the writer still finds a reader when it gets to its open.
    writer.join();
    if (release >= 0) ::close(release);
    EXPECT_EQ(r.status, c.status);
    // The whole of standard error is compared, so a stray warning beside an error, or an
    // unexpected one in a run that mines, fails the row.
    EXPECT_EQ(r.err, c.err.empty() ? c.warnings : c.err);
    if (c.err.empty()) {
      // The line feed after the head ends the prompt's line, since input from a pipe is not
      // echoed. The cut to 300 bytes keeps a failure message short.
      EXPECT_TRUE(r.out.starts_with(kMinerHead + "\n" + c.counts + "\n")) << r.out.substr(0, 300);
      EXPECT_TRUE(r.out.ends_with("*\n"));
    } else {
      EXPECT_EQ(r.out, kMinerHead);
    }
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

TEST(BadInput, LodeminerOutputToAFullDevice) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", "m,a\n");
  // The shell opens /dev/full as standard output; the rules cannot be written there.
  tagRunOptions options;
  // With exec the shell is replaced by lodeminer, so the status and the error text are the
  // program's own. The single quotes allow blanks in its path.
  options.args = {"-c", std::string("exec '") + LODEMINER_EXE + "' >/dev/full"};
  const tagRunResult r = run_program("/bin/sh", "data.csv\n\n", dir.path, options);
  EXPECT_EQ(r.err, "lodeminer: cannot write standard output: No space left on device\n");
  EXPECT_EQ(r.status, 1);
}

TEST(BadInput, LodeminerWithStandardInputClosed) {
  tagTempDir dir;
  // With a valid class list in place, the missing name is the only thing that can stop the run.
  dir.write("classes.csv", "z:0,m:1\n");
  tagRunOptions options;
  options.close_stdin = true;
  const tagRunResult r = run_program(LODEMINER_EXE, "", dir.path, options);
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err, "lodeminer: no dataset file name given\n");
  EXPECT_EQ(r.status, 1);
}

// The dialogue reads its answers from standard input, so the rest of it cannot be the dataset:
// '-' is refused there instead of mining what is left of it.
TEST(BadInput, LodeminerDialogueRefusesStandardInputAsTheDataset) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  const tagRunResult r = run_program(LODEMINER_EXE, "-\nm,a\nm,b\n", dir.path, tagRunOptions{});
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err,
            "lodeminer: standard input holds the dialogue's answers, so '-' cannot name the "
            "dataset: enter a file name, or give the dataset on standard input with lodeminer -\n");
  EXPECT_EQ(r.status, 1);
}

TEST(BadInput, LodeminerUnreadableFile) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  const std::filesystem::path secret = dir.write("secret.csv", "m,a\n");
  // Root may read a file whatever its mode, so mode 0 denies nothing unless the program runs as
  // another user.
  const tagRunOptions options = run_as_nobody(dir);
  ::chmod(secret.c_str(), 0);
  const tagRunResult r = run_program(LODEMINER_EXE, "secret.csv\n\n", dir.path, options);
  // Without this check, a failure to start as nobody would look like a wrong answer from
  // lodeminer.
  if (could_not_run_as_nobody(options, r)) {
    GTEST_SKIP() << "the program cannot run as nobody from here";
  }
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err, "lodeminer: cannot read 'secret.csv': Permission denied\n");
  EXPECT_EQ(r.status, 1);
}

// One run of lodeforge: classes and entities fill the two lists, and input holds the size and then
// the output name. A failing row leaves lines at 0, which is then not looked at.
struct ForgeCase {
  const char* name;
  std::string classes;
  std::string entities;
  std::string input;
  int status;
  std::string err;
  // The number of lines the output file gets when the run succeeds.
  std::size_t lines;
};

TEST(BadInput, LodeforgeTable) {
  std::string many_classes;
  // Each entry ends in a comma, so the list also closes with an empty piece that must not count as
  // a class.
  for (int i = 0; i < 100000; ++i) {
    // The letter goes in on its own: GCC 12 at -O3 wrongly warns (-Wrestrict) of an overlapping
    // copy in "c" + std::string.
    many_classes += 'c';
    many_classes += std::to_string(i) + ":" + std::to_string(i) + ",";
  }
  const std::string& three = kForgeClasses;
  const std::string& few = kForgeEntities;
  // In the rows that succeed, the output has as many lines as the size asked for. The FIFO row has
  // no writer, so the program must refuse the list without waiting on it; lodeminer, by contrast,
  // accepts a FIFO as its dataset.
  const ForgeCase cases[] = {
      {"binary and nul bytes", "c\0a:0,b\xff:1,\x01\x02:2"s, "e\0:1,\xfe\xfe:2,\t:0,\x7f:1"s,
       "4\nout.csv\n", 0, "", 4},
      {"a name of 50 MB", three, std::string(50u << 20, 'x') + ":1,e:2,f:0", "2\nout.csv\n", 0, "",
       2},
      {"100,000 classes", many_classes, "bread:0,granola:1,yeast:99999\n", "3\nout.csv\n", 0, "",
       3},
      {"classes of commas only", ",,,,\n", few, "3\nout.csv\n", 1,
       "lodeforge: 'classes.csv' holds 0 classes; at least 3 are needed\n", 0},
      {"entities of colons only", three, ":::,::\n", "3\nout.csv\n", 1,
       "lodeforge: 'entities.csv' gives no transaction of 3 names: with 3 classes one class "
       "needs 2 entities, or 1 if it is not the first class\n",
       0},
      {"class list is a directory", "", few, "3\nout.csv\n", 1,
       "lodeforge: cannot read 'classes.csv': Is a directory\n", 0},
      {"entity list is a fifo", three, "", "3\nout.csv\n", 1,
       "lodeforge: cannot read 'entities.csv': not a regular file\n", 0},
      {"output is a directory", three, few, "3\nfolder\n", 1,
       "lodeforge: cannot write 'folder': Is a directory\n", 0},
  };
  for (const ForgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    std::filesystem::create_directory(dir.path / "folder");
    if (std::string(c.name) == "class list is a directory") {
      std::filesystem::create_directory(dir.path / "classes.csv");
    } else {
      dir.write("classes.csv", c.classes);
    }
    // Writing through the FIFO's name would block without a reader, so this row creates it and
    // writes nothing.
    if (std::string(c.name) == "entity list is a fifo") {
      ::mkfifo((dir.path / "entities.csv").c_str(), 0600);
    } else {
      dir.write("entities.csv", c.entities);
    }
    const auto before = snapshot_dir(dir.path);
    const tagRunResult r = run_program(LODEFORGE_EXE, c.input, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // Both questions have been asked even when a list turns out to be unreadable, so this holds
    // for failing rows too.
    EXPECT_EQ(r.out, kForgeBoth);
    auto after = snapshot_dir(dir.path);
    if (c.status == 0) {
      // A missing file gives an empty string here, which counts as one line and fails the check
      // below, as no row expects one.
      const std::string written = after["out.csv"];
      // The last line has no line feed, hence the 1: a size of 4 gives 3 line feeds and 4 lines.
      EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')) + 1,
                c.lines);
      // With the new file taken out, the rest must equal the earlier snapshot. In a failing row
      // nothing is taken out, so an output file left behind is noticed.
      after.erase("out.csv");
    }
    EXPECT_EQ(after, before);
  }
}

TEST(BadInput, LodeforgeWritesIntoAFifoWithAReader) {
  tagTempDir dir;
  dir.write("classes.csv", kForgeClasses);
  dir.write("entities.csv", kForgeEntities);
  const std::filesystem::path fifo = dir.path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is open before the program starts, so its open for writing does not wait;
  // three short lines fit in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const tagRunResult r = run_program(LODEFORGE_EXE, "3\npipe\n", dir.path);
  char buffer[4096];
  // The program has ended by now, so one read gets what the pipe holds. If nothing was ever
  // written, it returns 0 instead of waiting, and the check on got fails.
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::count(buffer, buffer + got, '\n'), 2);
}

TEST(BadInput, LodeforgeWithStandardInputClosedAtEachPrompt) {
  tagTempDir dir;
  dir.write("classes.csv", kForgeClasses);
  dir.write("entities.csv", kForgeEntities);
  tagRunOptions closed;
  closed.close_stdin = true;
  const tagRunResult none = run_program(LODEFORGE_EXE, "", dir.path, closed);
  EXPECT_EQ(none.out, kForgeHead);
  EXPECT_EQ(none.err, "lodeforge: no dataset size given\n");
  EXPECT_EQ(none.status, 1);
  // The size ends at the end of input, without a line feed. It is accepted, the second question
  // follows, and only the name is missing.
  const tagRunResult after_size = run_program(LODEFORGE_EXE, "3", dir.path);
  EXPECT_EQ(after_size.out, kForgeBoth);
  EXPECT_EQ(after_size.err, "lodeforge: no output file name given\n");
  EXPECT_EQ(after_size.status, 1);
  // A blank separates the answers as well as a line feed does, so one unfinished line can hold
  // both.
  const tagRunResult after_name = run_program(LODEFORGE_EXE, "3 out.csv", dir.path);
  EXPECT_EQ(after_name.err, "");
  EXPECT_EQ(after_name.status, 0);
}

TEST(BadInput, LodeforgeWithoutPermissions) {
  tagTempDir dir;
  dir.write("classes.csv", kForgeClasses);
  dir.write("entities.csv", kForgeEntities);
  std::filesystem::create_directory(dir.path / "locked");
  // Creating a file needs write permission on its directory, which mode 0555 takes away, but root
  // would pass that check, so the runs are made as nobody.
  const tagRunOptions options = run_as_nobody(dir);
  ::chmod((dir.path / "locked").c_str(), 0555);
  const tagRunResult no_write =
      run_program(LODEFORGE_EXE, "3\nlocked/out.csv\n", dir.path, options);
  if (could_not_run_as_nobody(options, no_write))
    GTEST_SKIP() << "the program cannot run as nobody from here";
  EXPECT_EQ(no_write.err, "lodeforge: cannot write 'locked/out.csv': Permission denied\n");
  EXPECT_EQ(no_write.status, 1);

  ::chmod((dir.path / "classes.csv").c_str(), 0);
  // This run comes second because the one before needed a readable class list to get as far as its
  // output.
  const tagRunResult no_read = run_program(LODEFORGE_EXE, "3\nout.csv\n", dir.path, options);
  EXPECT_EQ(no_read.err, "lodeforge: cannot read 'classes.csv': Permission denied\n");
  EXPECT_EQ(no_read.status, 1);
  // The input error must come before the output file is created, or an empty one would be left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out.csv"));
}

// The file size limit makes a write fail with EFBIG, which lodeminer reports, instead of SIGXFSZ
// ending it without a word; the signal's disposition at the start does not matter.
TEST(BadInput, LodeminerPastTheFileSizeLimit) {
  // The first round keeps the signal's inherited disposition. The second ignores it, and an
  // ignored signal stays ignored across exec.
  for (const char* trap : {"", "trap '' XFSZ; "}) {
    SCOPED_TRACE(trap);
    tagTempDir dir;
    dir.write("classes.csv", "z:0,m:1\n");
    dir.write("data.csv", "m,a\n");
    tagRunOptions options;
    // The argument after the command becomes $0, so the path needs no quoting of its own. With a
    // limit of 0, rules.txt can be created but its first byte cannot be written.
    options.args = {"-c", std::string(trap) + "ulimit -f 0 && exec \"$0\" >rules.txt",
                    LODEMINER_EXE};
    const tagRunResult r = run_program("/bin/sh", "data.csv\n\n", dir.path, options);
    EXPECT_EQ(r.err, "lodeminer: cannot write standard output: File too large\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(BadInput, LodeminerNameBeyondTheMemoryLimitIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  tagRunOptions options;
  // The limit is in KiB, so 262144 is 256 MiB of address space. The name of 192 MiB is below that,
  // but a string that grows by doubling would have to ask for 256 MiB while it still holds 128.
  options.args = {"-c", "ulimit -v 262144 && exec \"$0\"", LODEMINER_EXE};
  const tagRunResult r =
      run_program("/bin/sh", std::string(std::size_t{192} << 20, 'x'), dir.path, options);
  // The question is already out when memory ends, and the failure must become an error line and
  // status 1, not an abort by an uncaught exception.
  EXPECT_EQ(r.out, kMinerHead);
  EXPECT_EQ(r.err, "lodeminer: out of memory\n");
  EXPECT_EQ(r.status, 1);
#endif
}

}  // namespace
