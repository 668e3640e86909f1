// What lodeminer says where a first run goes wrong: a missing default class list names the
// options that give the classes otherwise, and order lines with a header mined as baskets point
// to --item-column. --quiet silences both; neither changes standard output.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Runs the program in the temporary directory with input on its standard input. With an empty args
// the program starts its dialogue instead and takes the dataset's name from input, so both ways of
// starting it share this one helper.
tagRunResult mine(const tagTempDir& dir, std::vector<std::string> args,
                  const std::string& input = "") {
  tagRunOptions options;
  options.args = std::move(args);
  return run_program(LODEMINER_EXE, input, dir.path, options);
}

// Compared whole with standard error, so its wording must follow the program's to the letter.
// Under --quiet only the part up to the system's reason is expected, without the parenthesis and
// the two options.
const char* const kMissing =
    "lodeminer: cannot read 'classes.csv': No such file or directory (the default class list): "
    "give one with --classes FILE, or name the classes with --class-names LIST\n";

TEST(FirstRunHints, MissingDefaultClassListNamesTheOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
    // The exit status: 1 where the class list cannot be read, 0 where --class-names makes the file
    // unnecessary.
    int status;
  };
  const Case cases[] = {
      {"the default class list", {"data.csv"}, "", kMissing, 1},
      {"in the dialogue", {}, "data.csv\n\n", kMissing, 1},
      {"quiet",
       {"--quiet", "data.csv"},
       "",
       "lodeminer: cannot read 'classes.csv': No such file or directory\n",
       1},
      // A list the user named is no default to explain.
      {"a list named by --classes",
       {"--classes", "classes.csv", "data.csv"},
       "",
       "lodeminer: cannot read 'classes.csv': No such file or directory\n",
       1},
      {"another list named by --classes",
       {"--classes", "mine.csv", "data.csv"},
       "",
       "lodeminer: cannot read 'mine.csv': No such file or directory\n",
       1},
      {"classes named inline", {"--class-names", "m", "data.csv"}, "", "", 0},
  };
  // No case writes classes.csv or mine.csv here, so every list looked for is missing. Adding
  // either file before the loop would defeat the cases.
  tagTempDir dir;
  dir.write("data.csv", "m,a\nm,b\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagRunResult r = mine(dir, c.args, c.input);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // Standard output need not be empty on failure, since the dialogue prints its prompts there,
    // so a failed run is only checked for having written no rule.
    if (c.status != 0) {
      EXPECT_EQ(r.out.find("=>"), std::string::npos) << r.out;
    }
  }
  // Only a missing file is explained: one that is there and cannot be read keeps its reason.
  std::filesystem::create_directory(dir.path / "classes.csv");
  // The directory takes the very name the cases above need absent, so this run has to come after
  // the loop.
  const tagRunResult folder = mine(dir, {"data.csv"});
  EXPECT_EQ(folder.err, "lodeminer: cannot read 'classes.csv': Is a directory\n");
  EXPECT_EQ(folder.status, 1);
}

const char* const kOrderLines =
    "Member_number,Date,itemDescription\n"
    "1808,21-07-2015,tropical fruit\n"
    "2552,05-01-2015,whole milk\n"
    "2300,19-09-2015,pip fruit\n"
    "1808,21-07-2015,whole milk\n";

const char* const kOrderLinesWarning =
    "lodeminer: warning: this looks like order lines with a header (columns: 'Member_number', "
    "'Date', 'itemDescription'): see --item-column\n";

TEST(FirstRunHints, OrderLinesWithAHeaderPointToTheItemColumn) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> args;
    // Empty where no such warning may appear; otherwise the whole of standard error.
    std::string warning;
  };
  // A header of 15 columns: k, c1 to c13 and item.
  std::string wide = "k";
  // The row is 1,1,2 and so on up to 13, then whole milk: 1 + 13 + 1 = 15 fields, as many as the
  // header has. Ten names are listed, which leaves the "5 more" of the expected text.
  std::string wide_row = "1";
  for (int c = 1; c <= 13; ++c) {
    wide += ",c" + std::to_string(c);
    wide_row += "," + std::to_string(c);
  }
  wide += ",item\n";
  wide_row += ",whole milk\n";
  // In the escaped case the header holds it\em with one backslash and the warning shows two. With
  // ; as the delimiter, the comma in 1,25 separates nothing, so three columns are named.
  const Case cases[] = {
      {"order lines", kOrderLines, {}, kOrderLinesWarning},
      {"read from standard input", kOrderLines, {"-"}, kOrderLinesWarning},
      {"slices of one line", kOrderLines, {"--slice", "1"}, kOrderLinesWarning},
      {"the whole dataset as one slice", kOrderLines, {"--slice", "all"}, kOrderLinesWarning},
      {"another delimiter",
       "order;product;price\n1;whole milk;1,25\n1;bread;2,5\n2;whole milk;1,25\n",
       {"--delimiter", ";"},
       "lodeminer: warning: this looks like order lines with a header (columns: 'order', "
       "'product', 'price'): see --item-column\n"},
      {"at most ten names",
       wide + wide_row + wide_row,
       {},
       "lodeminer: warning: this looks like order lines with a header (columns: 'k', 'c1', 'c2', "
       "'c3', 'c4', 'c5', 'c6', 'c7', 'c8', 'c9', and 5 more): see --item-column\n"},
      {"names shown escaped",
       "id,it\\em\n1,whole milk\n2,b\n",
       {},
       "lodeminer: warning: this looks like order lines with a header (columns: 'id', "
       "'it\\\\em'): see --item-column\n"},
      // Read as order lines, they are what --item-column asks for.
      {"read with --item-column",
       kOrderLines,
       {"--item-column", "itemDescription", "--transaction-column", "Member_number,Date"},
       ""},
      // Basket files that are not order lines.
      {"baskets", "whole milk,a\nwhole milk,b\na\n", {}, ""},
      {"dense numbers", "1,3,5\n1,3,6\n2,4,6\n", {}, ""},
      {"dense names", "whole milk,odor=none\ncap=flat,odor=foul\ncap=bell,odor=foul\n", {}, ""},
      {"a wide table padded with empty fields",
       "Item(s),Item 1,Item 2,Item 3\n2,whole milk,"
       "bread,\n1,soda,,\n3,a,b,\n",
       {},
       ""},
  };
  tagTempDir dir;
  dir.write("classes.csv", "z:0,whole milk:1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("data.csv", c.data);
    std::vector<std::string> args = c.args;
    std::string input;
    // A "-" must be the last argument for the data to go in by standard input; any other case gets
    // the file name appended. The test for empty comes first because back() on an empty vector is
    // undefined.
    if (args.empty() || args.back() != "-") {
      args.push_back("data.csv");
    } else {
      input = c.data;
    }
    const tagRunResult loud = mine(dir, args, input);
    // Put in front so that the dataset stays the last argument. The two runs differ in nothing
    // else, so their outputs can be compared directly.
    args.insert(args.begin(), "--quiet");
    const tagRunResult quiet = mine(dir, args, input);
    // Without an expected warning only its key phrase is ruled out, so another message on standard
    // error would not fail the case.
    if (c.warning.empty()) {
      EXPECT_EQ(loud.err.find("order lines with a header"), std::string::npos) << loud.err;
    } else {
      EXPECT_EQ(loud.err, c.warning);
    }
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(loud.out, quiet.out);
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(quiet.status, 0);
  }
  // The dialogue warns the same, after the counts.
  dir.write("data.csv", kOrderLines);
  // The file is written again first because the loop leaves its last case's data there, which
  // draws no warning.
  const tagRunResult dialogue = mine(dir, {}, "data.csv\n\n");
  EXPECT_EQ(dialogue.err, kOrderLinesWarning);
  EXPECT_EQ(dialogue.status, 0);
}

}  // namespace
