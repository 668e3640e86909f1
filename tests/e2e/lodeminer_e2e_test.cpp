#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

const std::string kHead =
    "lodeminer - class-centred association rule miner\n"
    "================================================\n\n"
    "\n  Enter dataset filename (*.csv): ";

// The whole standard output of a run that mines classes and transactions into rules.
std::string dialogue(std::size_t classes, std::size_t transactions, const std::string& rules) {
  return kHead + "\n  Classes: " + std::to_string(classes) +
         " items\n  Transactions: " + std::to_string(transactions) + " items\n\n" + rules + "*\n";
}

class LodeminerTest : public ::testing::Test {
 protected:
  tagRunResult mine(const std::string& input, const std::vector<std::string>& env = {}) {
    return run_program(LODEMINER_EXE, input, dir_.path, env);
  }

  tagTempDir dir_;
};

const char* const kExampleData = "m,a\nm,a\nm,b\na\n";

TEST_F(LodeminerTest, WholeDialogueByteForByte) {
  dir_.write("classes.csv", "z:0,m:1\n");
  dir_.write("data.csv", kExampleData);
  const tagRunResult r = mine("data.csv\n\n");
  EXPECT_EQ(r.out,
            "lodeminer - class-centred association rule miner\n"
            "================================================\n"
            "\n"
            "\n"
            "  Enter dataset filename (*.csv): \n"
            "  Classes: 2 items\n"
            "  Transactions: 4 items\n"
            "\n"
            "m => [ a b m  ]\n"
            "*\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LodeminerTest, AnswersInAnyLayoutAndEndOfInputAtEachRead) {
  dir_.write("classes.csv", "z:0,m:1\n");
  dir_.write("data.csv", kExampleData);
  const char* const inputs[] = {
      "data.csv\n\n",          // name, then Enter once more
      "data.csv \n",           // trailing blank: the two reads take the blank and the line feed
      "data.csv extra words",  // the rest of the line serves the two reads
      "\n\n \t data.csv\n\n",  // blank lines and blanks before the name
      "data.csv\n",            // input ends at the second read
      "data.csv",              // input ends at the first read
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const tagRunResult r = mine(input);
    EXPECT_EQ(r.out, dialogue(2, 4, "m => [ a b m  ]\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(LodeminerTest, NoFileNameBeforeEndOfInput) {
  dir_.write("classes.csv", "z:0,m:1\n");
  for (const char* input : {"", " \n\n\t"}) {
    SCOPED_TRACE(testing::PrintToString(input));
    const tagRunResult r = mine(input);
    EXPECT_EQ(r.out, kHead);
    EXPECT_EQ(r.err, "lodeminer: no dataset file name given\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(LodeminerTest, UnreadableFilesStopTheRun) {
  dir_.write("data.csv", kExampleData);
  std::filesystem::create_directory(dir_.path / "folder");
  struct Case {
    const char* name;
    bool with_classes;
    const char* input;
    const char* err;
  };
  const Case cases[] = {
      {"no class list", false, "data.csv\n\n",
       "lodeminer: cannot read 'classes.csv': No such file or directory (the default class "
       "list): give one with --classes FILE, or name the classes with --class-names LIST\n"},
      {"missing dataset", true, "nothere.csv\n\n",
       "lodeminer: cannot read 'nothere.csv': No such file or directory\n"},
      {"directory", true, "folder\n\n", "lodeminer: cannot read 'folder': Is a directory\n"},
      {"name that drives a terminal", true, "no\x1b[2Jthere\n\n",
       "lodeminer: cannot read 'no\\033[2Jthere': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.path / "classes.csv");
    if (c.with_classes) dir_.write("classes.csv", "z:0,m:1\n");
    const tagRunResult r = mine(c.input);
    EXPECT_EQ(r.out, kHead);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(LodeminerTest, DatasetShapes) {
  const std::string long_line = "big," + std::string(9992, 'x') + ",a,m";  // 10,000 characters
  ASSERT_EQ(long_line.size(), 10000u);
  struct Case {
    const char* name;
    std::string classes;
    std::string data;
    std::size_t class_count;
    std::size_t transactions;
    std::string rules;
  };
  const Case cases[] = {
      {"empty files", "", "", 0, 0, ""},
      {"empty lines count", "z:0,m:1", "m,a\n\n\nm\n\n", 2, 5, "m => [ a m  ]\n"},
      {"crlf reads like lf", "z:0,m:1\r\n", "m,a\r\nm,a\r\nm,b\r\na\r\n", 2, 4,
       "m => [ a b m  ]\n"},
      // The walk over the two a nodes ends; a keeps only itself.
      {"repeated item", "z:0,a:1", "a,a\n", 2, 1, "a => [ a  ]\n"},
      {"long line then more lines", "z:0,m:1,big:2", long_line + "\nm,a\nm,b\n", 3, 3,
       "m => [ a b big m " + std::string(9992, 'x') + "  ]\nbig => [ a big m " +
           std::string(9992, 'x') + "  ]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("classes.csv", c.classes);
    dir_.write("data.csv", c.data);
    const tagRunResult r = mine("data.csv\n\n");
    EXPECT_EQ(r.out, dialogue(c.class_count, c.transactions, c.rules));
    EXPECT_EQ(r.err, c.class_count == 0
                         ? "lodeminer: warning: the class list 'classes.csv' holds no class\n"
                         : "");
    EXPECT_EQ(r.status, 0);
  }
}

// A dataset of several slices goes through the streaming run: slice 1 holds m with a, slice 2 m
// with b, the short slice 3 m with c and once q. m's rule is the union over all slices; q lies
// on one path in the whole file, so its rule is that path as it stands. The same bytes come out
// on every number of threads.
TEST_F(LodeminerTest, SeveralSlicesGiveOneRulePerClassOnAnyThreadCount) {
  std::string data;
  for (int j = 0; j < 1000; ++j) data += "m,a\n";
  for (int j = 0; j < 1000; ++j) data += "m,b\r\n";
  for (int j = 0; j < 499; ++j) data += "m,c\n";
  data += "m,c,q";
  dir_.write("classes.csv", "z:0,m:1,q:2\n");
  dir_.write("data.csv", data);
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(threads);
    const tagRunResult r = mine("data.csv\n\n", {std::string("OMP_NUM_THREADS=") + threads});
    EXPECT_EQ(r.out, dialogue(3, 2500, "m => [ a b c m q  ]\nq => [ q m  ]\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Returns text with every occurrence of from replaced by to.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Names holding terminal controls (a title change, a screen wipe) reach a terminal escaped, as
// the warnings show them, and a pipe as they are.
TEST_F(LodeminerTest, ControlBytesInNamesAreEscapedOnATerminalOnly) {
  dir_.write("classes.csv", "z:0,m:1\n");
  dir_.write("data.csv", "m,a\033]2;PWNED\007\nm,\033[2Jb\nm,a\033]2;PWNED\007\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"data.csv"}}) {
    SCOPED_TRACE(args.empty() ? "dialogue" : "dataset on the command line");
    tagRunOptions options;
    options.args = args;
    const std::string input = args.empty() ? "data.csv\n\n" : "";
    const tagRunResult piped = run_program(LODEMINER_EXE, input, dir_.path, options);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("a\033]2;PWNED\007 "), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("\033[2Jb "), std::string::npos) << piped.out;

    options.stdout_on_terminal = true;
    const tagRunResult shown = run_program(LODEMINER_EXE, input, dir_.path, options);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.find('\033'), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\007'), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("a\\033]2;PWNED\\007 "), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out, replace_all(replace_all(piped.out, "\033", "\\033"), "\007", "\\007"));
  }
}

// A file name of 50 MB typed into the dialogue is cut in the message that refuses it.
TEST_F(LodeminerTest, AHugeFileNameIsCutInItsMessage) {
  dir_.write("classes.csv", "z:0,m:1\n");
  const tagRunResult r = mine(std::string(50'000'000, 'n') + "\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(r.err.size(), 1000U);
  EXPECT_NE(r.err.find("'" + std::string(200, 'n') + "'...(50000000 bytes)"), std::string::npos)
      << r.err.substr(0, 1000);
}

}  // namespace
