// The README's recipes for analysts, run as written: R's read.delim and pandas read a table that
// lodeminer wrote, with names that quoting, "NA" or a comment character would change, and leave
// out each rule's own class. R and pandas come with scripts/setup.sh; without them the test is
// skipped, saying why.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Returns the code of the one block fenced as language in the section of readme headed heading,
// or "" when there is not exactly one.
std::string recipe(const std::string& readme, const std::string& heading,
                   const std::string& language) {
  const std::size_t section = readme.find("\n## " + heading + "\n");
  if (section == std::string::npos) return "";
  const std::size_t end = std::min(readme.find("\n## ", section + 1), readme.size());
  const std::string fence = "\n```" + language + "\n";
  const std::size_t open = readme.find(fence, section);
  if (open == std::string::npos || open > end) return "";
  if (const std::size_t again = readme.find(fence, open + 1); again < end) return "";
  const std::size_t code = open + fence.size();
  const std::size_t close = readme.find("\n```\n", code);
  if (close == std::string::npos || close > end) return "";
  return readme.substr(code, close - code + 1);
}

tagRunResult shell(const tagTempDir& dir, const std::string& command) {
  tagRunOptions options;
  options.args = {"-c", command};
  return run_program("/bin/sh", "", dir.path, options);
}

TEST(AnalystRecipes, ReadTheTableExactlyWithoutTheOwnClasses) {
  const std::string readme = read_file(LODE_README);
  const std::string r_code = recipe(readme, "For analysts", "r");
  const std::string python_code = recipe(readme, "For analysts", "python");
  ASSERT_NE(r_code, "");
  ASSERT_NE(python_code, "");

  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,k:2\n");
  // Names to keep as they are, then many ratios of many digits, some of which a reader that does
  // not round correctly gets wrong in the last bit.
  std::string data = "m,NA,it's\nm,NA,\"q\"\nm,cream cheese ,a#b\nm,NA\nk,NA,x\nk,y,it's\nz,NA\n";
  unsigned state = 1;
  const auto draw = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  for (int j = 0; j < 3000; ++j) {
    data += draw(2) == 0 ? "m" : "k";
    data += ",e" + std::to_string(draw(17)) + ",f" + std::to_string(draw(29)) + "\n";
  }
  dir.write("data.csv", data);
  // A support low enough that the names of the first lines stay in the rules.
  const tagRunResult table = shell(
      dir, std::string("'") + LODEMINER_EXE +
               "' --support 0.0001 --slice all --no-class-record --format tsv data.csv >rules.tsv");
  ASSERT_EQ(table.status, 0) << table.err;
  // The records that are not a rule's own class, counted from the table.
  std::size_t others = 0;
  const std::string tsv = dir.read("rules.tsv");
  for (std::size_t at = tsv.find('\n'); at + 1 < tsv.size(); at = tsv.find('\n', at + 1)) {
    const std::size_t tab = tsv.find('\t', at + 1);
    const std::size_t next = tsv.find('\t', tab + 1);
    others += tsv.substr(at + 1, tab - at - 1) != tsv.substr(tab + 1, next - tab - 1);
  }
  ASSERT_GT(others, 4u);
  // The table holds those alone.
  EXPECT_EQ(others + 1, static_cast<std::size_t>(std::count(tsv.begin(), tsv.end(), '\n')));

  struct Case {
    const char* name;
    std::string file;
    std::string code;
    std::string run;
  };
  const std::string n = std::to_string(others);
  const Case cases[] = {
      {"R", "recipe.R",
       r_code + "stopifnot(nrow(rules) == " + n +
           ", all(rules$item != rules$class), c(\"NA\", \"it's\", \"\\\"q\\\"\", \"cream cheese \","
           " \"a#b\") %in% rules$item)\ncat(\"checked \", nrow(rules), \"\\n\", sep = \"\")\n",
       "command -v Rscript >/dev/null || { echo 'no Rscript' >&2; exit 77; }; Rscript recipe.R"},
      // Debian's python3-pandas belongs to the system's interpreter, which another python3
      // earlier on the path may hide.
      {"pandas", "recipe.py",
       python_code +
           "import csv as exact_csv\n"
           "with open(\"rules.tsv\", newline=\"\") as table:\n"
           "    rows = [row for row in exact_csv.DictReader(table, delimiter=\"\\t\",\n"
           "            quoting=exact_csv.QUOTE_NONE) if row[\"item\"] != row[\"class\"]]\n"
           "assert len(rules) == " +
           n +
           "\n"
           "assert list(rules[\"item\"]) == [row[\"item\"] for row in rows]\n"
           "for field in (\"support\", \"confidence\", \"lift\"):\n"
           "    assert list(rules[field]) == [float(row[field]) for row in rows], field\n"
           "print(\"checked\", len(rules))\n",
       "for p in python3 /usr/bin/python3; do if \"$p\" -c 'import pandas' 2>/dev/null; then exec "
       "\"$p\" recipe.py; fi; done; echo 'no python3 with pandas' >&2; exit 77"},
  };
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.file, c.code);
    const tagRunResult r = shell(dir, c.run);
    if (r.status == 77) {
      missing += r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("checked " + n + "\n"), std::string::npos) << r.out;
  }
  if (!missing.empty()) GTEST_SKIP() << missing;
}

}  // namespace
