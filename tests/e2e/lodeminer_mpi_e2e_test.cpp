// lodeminer-mpi under mpirun on 1, 2, 3 and 5 ranks against lodeminer on the same files: the
// same standard output byte for byte, the same standard error once the program's name is taken
// out of it (messages, warnings, and the dialogue where it goes there), the same exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

constexpr int kRankCounts[] = {1, 2, 3, 5};

// mpirun as root (CI runs as root), more ranks than cores, no binding (each rank runs a thread
// team), and -q so that mpirun adds no notice of its own when the program exits with 1.
tagRunResult run_mpi(const std::filesystem::path& dir, const std::string& input, int ranks,
                     int threads, std::vector<std::string> program_args = {}) {
  tagRunOptions options;
  options.args = {"-q", "--oversubscribe",     "--bind-to",      "none",
                  "-n", std::to_string(ranks), LODEMINER_MPI_EXE};
  options.args.insert(options.args.end(), program_args.begin(), program_args.end());
  // Open MPI's runtime leaves memory allocated at exit, partly in components it loaded and
  // unloaded, which leak suppressions cannot name; the code of this project that lodeminer-mpi
  // runs is checked for leaks by the tests of lode_mpi_core, in one process without MPI.
  options.env = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
                 "OMP_NUM_THREADS=" + std::to_string(threads), "ASAN_OPTIONS=detect_leaks=0"};
  return run_program(MPIEXEC_EXE, input, dir, options);
}

// err with every "program: " taken out: the messages and warnings after the program's name, and
// the dialogue's lines, which a warning may follow on the line of the prompt.
std::string without_name(std::string err, const std::string& program) {
  const std::string prefix = program + ": ";
  for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at)) {
    err.erase(at, prefix.size());
  }
  return err;
}

// Runs lodeminer and then lodeminer-mpi on every rank count in dir and compares them, and returns
// lodeminer's result. args are given to both programs.
tagRunResult expect_like_lodeminer(const std::filesystem::path& dir, const std::string& input,
                                   const std::vector<std::string>& args = {}) {
  tagRunOptions options;
  options.args = args;
  const tagRunResult expected = run_program(LODEMINER_EXE, input, dir, options);
  for (const int ranks : kRankCounts) {
    // The thread count changes with the rank count, so no two runs share both.
    const int threads = 1 + ranks % 3;
    SCOPED_TRACE(std::to_string(ranks) + " ranks of " + std::to_string(threads) + " threads");
    const tagRunResult r = run_mpi(dir, input, ranks, threads, args);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(without_name(r.err, "lodeminer-mpi"), without_name(expected.err, "lodeminer"));
    EXPECT_EQ(r.status, expected.status);
  }
  return expected;
}

// Transactions of a class and a few items each, so that rules come out and differ by slice.
std::string make_dataset(std::size_t n, const char* line_end, bool final_line_end) {
  std::mt19937 engine(2026);
  std::uniform_int_distribution<int> cls(0, 3);
  std::uniform_int_distribution<int> length(0, 5);
  std::uniform_int_distribution<int> item(0, 40);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    // The letter goes in on its own: GCC 12 at -O3 wrongly warns (-Wrestrict) of an overlapping
    // copy in "c" + std::string.
    text += 'c';
    text += std::to_string(cls(engine));
    for (int k = length(engine); k > 0; --k) text += ",i" + std::to_string(item(engine));
    if (i + 1 < n || final_line_end) text += line_end;
  }
  return text;
}

class LodeminerMpiTest : public ::testing::Test {
 protected:
  tagTempDir dir_;
};

TEST_F(LodeminerMpiTest, SameOutputAsLodeminerOnEveryRankCount) {
  struct Case {
    const char* name;
    std::string data;
  };
  const std::string long_line = "c1," + std::string(20000, 'x') + ",i1";
  const Case cases[] = {
      {"0 lines", ""},
      {"1 line", "c1,i1,i2\n"},
      {"999 lines", make_dataset(999, "\n", true)},
      {"1000 lines: one mining call", make_dataset(1000, "\n", true)},
      {"1001 lines: a last slice of one", make_dataset(1001, "\n", true)},
      {"3500 lines", make_dataset(3500, "\n", true)},
      {"crlf", make_dataset(2300, "\r\n", true)},
      {"no final line feed", make_dataset(2001, "\n", false)},
      {"a line longer than a rank's range", "c1,i1\n" + long_line + "\nc2,i2\n" + long_line},
      {"more ranks than lines", "c1,i1\nc1,i2\n"},
      {"more ranks than bytes", "\n\n"},
      {"items and classes repeated in a line",
       "c1,i1,i1,c1\nc2,i2,i1,i2,c2\n" + make_dataset(1500, "\n", true)},
  };
  dir_.write("classes.csv", "c0:0,c1:1,c2:2,c3:3,absent:4\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("data.csv", c.data);
    expect_like_lodeminer(dir_.path, "data.csv\n\n");
  }
}

TEST_F(LodeminerMpiTest, SameFailuresAsLodeminer) {
  struct Case {
    const char* name;
    bool with_classes;
    std::string input;
  };
  const Case cases[] = {
      {"missing dataset", true, "nothere.csv\n\n"},
      // A missing default class list names the options of each program: FirstRunHints below.
      {"missing class list, quiet", false, "data.csv\n\n"},
      {"no file name", true, ""},
  };
  dir_.write("data.csv", make_dataset(1500, "\n", true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.path / "classes.csv");
    if (c.with_classes) dir_.write("classes.csv", "c0:0,c1:1\n");
    expect_like_lodeminer(
        dir_.path, c.input,
        c.with_classes ? std::vector<std::string>{} : std::vector<std::string>{"-q"});
  }
}

TEST_F(LodeminerMpiTest, LodeminersOptionsGiveLodeminersRules) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {"support and slice size, dataset named",
       {"--support", "0.2", "--slice=300", "data.csv"},
       ""},
      {"the whole dataset in one call, in the dialogue", {"--slice", "all"}, "data.csv\n\n"},
      {"another class list", {"--classes", "other.csv", "data.csv"}, ""},
      // The measures are counted over every rank's slices and gathered with the shares.
      {"measures as a table", {"--format", "tsv", "--slice", "300", "data.csv"}, ""},
      {"a table without the classes' own records",
       {"--no-class-record", "--format", "tsv", "data.csv"},
       ""},
      {"measures as JSON Lines, in the dialogue", {"--format=jsonl"}, "data.csv\n\n"},
      {"measures as a picture", {"--format", "svg", "--top", "3", "data.csv"}, ""},
      {"a picture with its title", {"--format", "svg", "--title", "Rules & more", "data.csv"}, ""},
      // The filters cut the rules by the gathered measures, the rule lines too.
      {"filters on the rule lines", {"--min-lift", "1", "--top", "2", "data.csv"}, ""},
      {"filters on a table, short options",
       {"-q", "--format=tsv", "--min-count", "50"},
       "data.csv\n\n"},
      // Only the bytes say that a file is compressed: a plain one under a gzip name is split.
      {"a plain file under a gzip name", {"--slice=300", "plain.gz"}, ""},
      // The ranks cut the lines into items by the delimiter given.
      {"another delimiter", {"--delimiter", "|", "--slice=300", "bars.csv"}, ""},
  };
  dir_.write("classes.csv", "c0:0,c1:1,c2:2\n");
  dir_.write("other.csv", "c3:0,c2:1,c1:2\n");
  dir_.write("data.csv", make_dataset(2500, "\n", true));
  dir_.write("plain.gz", make_dataset(2500, "\n", true));
  std::string bars = make_dataset(2500, "\n", true);
  std::replace(bars.begin(), bars.end(), ',', '|');
  dir_.write("bars.csv", bars);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_like_lodeminer(dir_.path, c.input, c.args);
  }
}

// The report holds lodeminer's, named as lodeminer-mpi's: the same figures, heatmap and records.
TEST_F(LodeminerMpiTest, ReportIsLodeminersNamedAsItsOwn) {
  dir_.write("classes.csv", "c0:0,c1:1,c2:2\n");
  dir_.write("data.csv", make_dataset(2500, "\n", true));
  const std::vector<std::string> args = {"--format", "html", "--slice", "300", "data.csv"};
  tagRunOptions options;
  options.args = args;
  const tagRunResult expected = run_program(LODEMINER_EXE, "", dir_.path, options);
  ASSERT_EQ(expected.status, 0);
  const tagRunResult r = run_mpi(dir_.path, "", 3, 2, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string own = "lodeminer-mpi " LODE_VERSION;
  const std::string maker = "<meta name=\"generator\" content=\"";
  ASSERT_EQ(r.out.find(own), r.out.find(maker) + maker.size());
  std::string named = r.out;
  for (std::size_t at = named.find(own); at != std::string::npos; at = named.find(own, at)) {
    named.replace(at, own.size(), "lodeminer " LODE_VERSION);
  }
  EXPECT_EQ(named, expected.out);
}

TEST_F(LodeminerMpiTest, LodeminersWarningsOnceFromRankZero) {
  struct Case {
    const char* name;
    std::string classes;
    std::string data;
    std::vector<std::string> args;
    std::string input;
    // A line that lodeminer's standard error must hold, so that the case warns; empty for a run
    // that must warn of nothing.
    std::string warning;
  };
  // Near names of a class that occurs nowhere: one in the first slice, which the whole dataset
  // takes, and another in the last, which the ranks after the first find first.
  std::string near = "c2,Absent,i1\n" + make_dataset(2500, "\n", true) + "c2,ABSENT\n";
  // Semicolons in the first half of the bytes, which rank 0 mines on any rank count, and more
  // tabs in the rest: only the separator use of all ranks together says tabs.
  std::string mixed;
  for (int i = 0; i < 2000; ++i) mixed += "c1;i1\n";
  for (int i = 0; i < 500; ++i) mixed += "c1\ti1\ti2\ti3\ti4\ti5\n";
  const std::string data = make_dataset(2500, "\n", true);
  // Read with semicolons between the items, the comma file's commas are the sign.
  std::string commas;
  for (int i = 0; i < 2500; ++i) commas += "c1,whole milk,i" + std::to_string(i % 7) + "\n";
  const Case cases[] = {
      {"a class in no transaction with a near name",
       "c0:0,c1:1,absent:2\n",
       near,
       {"near.csv"},
       "",
       "warning: class 'absent' occurs in no transaction; did you mean 'Absent'?\n"},
      {"a class whose name differs in case, in the dialogue",
       "c0:0,C1:1,c2:2\n",
       data,
       {},
       "data.csv\n\n",
       "warning: class 'C1' occurs in no transaction; did you mean 'c1'?\n"},
      {"a class listed twice",
       "c0:0,c1:1,c2:2,c1:3\n",
       data,
       {"data.csv"},
       "",
       "warning: class 'c1' is listed more than once in 'classes.csv'\n"},
      {"a class list of its base class alone, the dialogue on standard error",
       "c0:0\n",
       data,
       {"--format", "tsv"},
       "data.csv\n\n",
       "which gets no rule\n"},
      {"an empty class list", "", data, {"data.csv"}, "", "holds no class\n"},
      {"a dataset of semicolons and more tabs, over slices on every rank",
       "c0:0,c1:1\n",
       mixed,
       {"--slice", "300", "mixed.csv"},
       "",
       "warning: every transaction is one item: is the file separated by tabs?\n"},
      {"a comma file read with another delimiter",
       "c0:0,c1:1\n",
       commas,
       {"--slice", "300", "--delimiter", ";", "commas.csv"},
       "",
       "warning: every transaction is one item: is the file separated by commas?\n"},
      {"filters that leave classes alone",
       "c0:0,c1:1,c2:2\n",
       data,
       {"--min-lift", "100", "data.csv"},
       "",
       "warning: the filters (--min-lift 100) left no rule an item besides its class\n"},
      {"filters that leave classes alone, the dialogue on standard error",
       "c0:0,c1:1,c2:2\n",
       data,
       {"--format=jsonl", "--min-lift", "100"},
       "data.csv\n\n",
       "left no rule an item besides its class\n"},
      {"--quiet", "c0:0,C1:1,c1:2,c1:3\n", mixed, {"--quiet", "mixed.csv"}, "", ""},
      {"-q, in the dialogue",
       "c0:0,absent:1,absent:2\n",
       near,
       {"-q", "--min-lift", "100"},
       "near.csv\n\n",
       ""},
  };
  dir_.write("near.csv", near);
  dir_.write("mixed.csv", mixed);
  dir_.write("commas.csv", commas);
  dir_.write("data.csv", data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("classes.csv", c.classes);
    const tagRunResult expected = expect_like_lodeminer(dir_.path, c.input, c.args);
    EXPECT_EQ(expected.status, 0);
    if (c.warning.empty()) {
      EXPECT_EQ(expected.err.find("warning"), std::string::npos) << expected.err;
    } else {
      EXPECT_NE(expected.err.find(c.warning), std::string::npos) << expected.err;
      // Once in lodeminer's, so once in lodeminer-mpi's, which is the same: rank 0 alone warns.
      EXPECT_EQ(expected.err.find(c.warning, expected.err.find(c.warning) + 1), std::string::npos);
    }
  }
}

// The hints of a first run gone wrong as lodeminer gives them, naming what lodeminer-mpi takes:
// a missing default class list names --classes alone, and order lines with a header, which
// lodeminer-mpi does not read, point to lodeminer's --item-column. Rank 0 looks at the head of
// the file as lodeminer does, however short its own part of the file is.
TEST_F(LodeminerMpiTest, FirstRunHintsNameWhatLodeminerMpiTakes) {
  std::string orders = "Member_number,Date,itemDescription\n";
  for (int i = 0; i < 4000; ++i) {
    orders += std::to_string(1000 + i / 3) + ",21-07-2015,item " + std::to_string(i % 11) + "\n";
  }
  ASSERT_GT(orders.size(), std::size_t{64} << 10);
  dir_.write("orders.csv", orders);
  dir_.write("data.csv", make_dataset(1500, "\n", true));
  const char* const kMissing = "cannot read 'classes.csv': No such file or directory";
  for (const int ranks : kRankCounts) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    std::filesystem::remove(dir_.path / "classes.csv");
    const tagRunResult missing = run_mpi(dir_.path, "", ranks, 1, {"data.csv"});
    EXPECT_EQ(missing.err, std::string("lodeminer-mpi: ") + kMissing +
                               " (the default class list): give one with --classes FILE\n");
    EXPECT_EQ(missing.status, 1);
    const tagRunResult quiet = run_mpi(dir_.path, "", ranks, 1, {"-q", "data.csv"});
    EXPECT_EQ(quiet.err, std::string("lodeminer-mpi: ") + kMissing + "\n");
    EXPECT_EQ(quiet.status, 1);

    dir_.write("classes.csv", "c0:0,item 1:1\n");
    const tagRunResult orders_run =
        run_mpi(dir_.path, "", ranks, 1 + ranks % 3, {"--slice", "300", "orders.csv"});
    EXPECT_EQ(orders_run.err,
              "lodeminer-mpi: warning: this looks like order lines with a header (columns: "
              "'Member_number', 'Date', 'itemDescription'): see lodeminer's --item-column\n");
    EXPECT_EQ(orders_run.status, 0);
  }
  // lodeminer says the same of the same file.
  tagRunOptions options;
  options.args = {"--slice", "300", "orders.csv"};
  EXPECT_EQ(run_program(LODEMINER_EXE, "", dir_.path, options).err,
            "lodeminer: warning: this looks like order lines with a header (columns: "
            "'Member_number', 'Date', 'itemDescription'): see --item-column\n");
}

TEST_F(LodeminerMpiTest, InputsThatCannotBeSplitAreRefused) {
  dir_.write("classes.csv", "c0:0,c1:1\n");
  dir_.write("data.csv.gz", "\x1f\x8b\x08\x00");
  // Compressed data is known by its bytes, whatever the name.
  dir_.write("gzip.csv", "\x1f\x8b\x08\x00");
  dir_.write("xz.csv", std::string("\xfd\x37\x7a\x58\x5a\x00\x00\x04", 8));
  dir_.write("bzip2", "BZh91AY&SY");
  ::mkfifo((dir_.path / "pipe").c_str(), 0600);
  struct Case {
    const char* name;
    const char* input;
    const char* err;
  };
  const Case cases[] = {
      {"compressed", "data.csv.gz\n\n",
       "lodeminer-mpi: 'data.csv.gz' is compressed and cannot be split into byte ranges; "
       "decompress the file or use lodeminer\n"},
      {"gzip under a plain name", "gzip.csv\n\n",
       "lodeminer-mpi: 'gzip.csv' is compressed and cannot be split into byte ranges; "
       "decompress the file or use lodeminer\n"},
      {"xz under a plain name", "xz.csv\n\n",
       "lodeminer-mpi: 'xz.csv' is compressed and cannot be split into byte ranges; "
       "decompress the file or use lodeminer\n"},
      {"bzip2 without a name's ending", "bzip2\n\n",
       "lodeminer-mpi: 'bzip2' is compressed and cannot be split into byte ranges; "
       "decompress the file or use lodeminer\n"},
      {"fifo", "pipe\n\n",
       "lodeminer-mpi: 'pipe' is not a regular file and cannot be split into byte ranges; "
       "use lodeminer\n"},
  };
  const tagRunResult head = run_program(LODEMINER_EXE, "nothere.csv\n", dir_.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagRunResult r = run_mpi(dir_.path, c.input, 3, 1);
    EXPECT_EQ(r.out, head.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
}

// mpirun's standard output, where the rules go, full or closed: lodeminer's message and status,
// not mpirun's silent drop of what it cannot write; and an ordinary file gets every byte at the
// file's offset, which the shell's later writes share.
TEST_F(LodeminerMpiTest, LostOutputIsAFailureAsInLodeminer) {
  struct Case {
    const char* name;
    const char* redirect;
    std::string err;
  };
  const Case cases[] = {
      {"/dev/full", ">/dev/full",
       "lodeminer-mpi: cannot write standard output: No space left on device\n"},
      {"closed", ">&-", "lodeminer-mpi: cannot write standard output: Bad file descriptor\n"},
  };
  dir_.write("classes.csv", "c0:0,c1:1,c2:2\n");
  dir_.write("data.csv", make_dataset(2500, "\n", true));
  const std::string mpirun = std::string("'") + MPIEXEC_EXE +
                             "' -q --oversubscribe --bind-to none -n 2 '" + LODEMINER_MPI_EXE +
                             "' data.csv";
  tagRunOptions options;
  options.env = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
                 "OMP_NUM_THREADS=1", "ASAN_OPTIONS=detect_leaks=0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.args = {"-c", "exec " + mpirun + " " + c.redirect};
    const tagRunResult r = run_program("/bin/sh", "", dir_.path, options);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
  tagRunOptions plain;
  plain.args = {"data.csv"};
  const tagRunResult expected = run_program(LODEMINER_EXE, "", dir_.path, plain);
  options.args = {"-c", "{ " + mpirun + "; echo after; } >out.txt && cat out.txt"};
  const tagRunResult r = run_program("/bin/sh", "", dir_.path, options);
  EXPECT_EQ(r.out, expected.out + "after\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LodeminerMpiTest, HelpAndVersionOnceFromRankZero) {
  struct Case {
    const char* arg;
    std::string out_start;
  };
  const Case cases[] = {
      {"--version", "lodeminer-mpi " LODE_VERSION "\n"},
      {"--help", "Usage: mpirun [-n N] lodeminer-mpi [options] [dataset]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const tagRunResult r = run_mpi(dir_.path, "", 3, 1, {c.arg});
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
    // Once, not once per rank.
    EXPECT_EQ(r.out.find(c.out_start, 1), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// The parent's process id of process pid, from /proc (0 when it cannot be read).
pid_t parent_of(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t after_name = line.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(line.substr(after_name + 1));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// The process id of rank of the job of the mpirun that this test process started (its child),
// or 0.
pid_t job_rank(int rank) {
  const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t parent = parent_of(pid);
    if (parent == 0 || parent_of(std::to_string(parent)) != ::getpid()) continue;
    std::ifstream environ_file("/proc/" + pid + "/environ");
    for (std::string variable; std::getline(environ_file, variable, '\0');) {
      if (variable == wanted) return static_cast<pid_t>(std::stoi(pid));
    }
  }
  return 0;
}

// A rank stopped (SIGSTOP) while rank 0 waits for the file name, or after the rules are out while
// it waits for Enter: the job ends through mpirun, with the one line and exit status 1, and the
// rules complete when they were printed. The answers go through a FIFO, written once the rank is
// stopped; the run ends only when nothing holds the job's output open any more.
TEST_F(LodeminerMpiTest, AStoppedRankEndsTheJobThroughMpirun) {
  struct Case {
    const char* name;
    // What on standard error tells that the rank may be stopped.
    const char* stop_after;
    bool rules;
  };
  const Case cases[] = {
      {"at the prompt", "Enter dataset filename (*.csv): ", false},
      {"after the rules", "Transactions: ", true},
  };
  dir_.write("classes.csv", "c0:0,c1:1,c2:2,c3:3\n");
  dir_.write("data.csv", make_dataset(2500, "\n", true));
  tagRunOptions plain;
  plain.args = {"--format", "tsv"};
  const tagRunResult lodeminer = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path, plain);
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(host, sizeof host), 0);
  const std::string answers = (dir_.path / "answers").string();
  ASSERT_EQ(::mkfifo(answers.c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held open for reading and writing, the FIFO lets mpirun open it at once.
    int to_job = ::open(answers.c_str(), O_RDWR);
    ASSERT_GE(to_job, 0);
    tagRunOptions options;
    options.env = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
                   "OMP_NUM_THREADS=1", "ASAN_OPTIONS=detect_leaks=0"};
    options.args = {"-c", std::string("exec '") + MPIEXEC_EXE +
                              "' -q --oversubscribe --bind-to none -n 2 '" + LODEMINER_MPI_EXE +
                              "' --timeout 1 --format tsv <answers"};
    bool asked = false;
    bool stopped = false;
    options.on_err = [&](const std::string& err) {
      if (!asked && err.find("Enter dataset filename") != std::string::npos && c.rules) {
        asked = true;
        static_cast<void>(::write(to_job, "data.csv\n", 9));
      }
      if (stopped || err.find(c.stop_after) == std::string::npos) return;
      stopped = true;
      const pid_t rank = job_rank(1);
      EXPECT_NE(rank, 0);
      if (rank != 0) ::kill(rank, SIGSTOP);
      const std::string rest = c.rules ? "\n" : "data.csv\n\n";
      static_cast<void>(::write(to_job, rest.data(), rest.size()));
      ::close(to_job);
      to_job = -1;
    };
    const tagRunResult r = run_program("/bin/sh", "", dir_.path, options);
    if (to_job >= 0) ::close(to_job);
    EXPECT_TRUE(stopped);
    const std::string dialogue = without_name(lodeminer.err, "lodeminer");
    const std::string prompt = "Enter dataset filename (*.csv): ";
    const std::string line = "rank 1 (host " + std::string(host) + ") did not answer within 1 s\n";
    EXPECT_EQ(r.out, c.rules ? lodeminer.out : "");
    EXPECT_EQ(
        without_name(r.err, "lodeminer-mpi"),
        (c.rules ? dialogue : dialogue.substr(0, dialogue.find(prompt) + prompt.size())) + line);
    EXPECT_EQ(r.status, 1);
  }
}

// Order lines are lodeminer's alone: one line says so, before MPI starts, once.
TEST_F(LodeminerMpiTest, OrderLinesAreRefused) {
  dir_.write("orders.csv", "id,item\n1,a\n");
  const tagRunResult r = run_mpi(
      dir_.path, "", 3, 1, {"--item-column", "item", "--transaction-column", "id", "orders.csv"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "lodeminer-mpi: order lines (--item-column) are not read by lodeminer-mpi; use "
            "lodeminer\nTry 'lodeminer-mpi --help'.\n");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
