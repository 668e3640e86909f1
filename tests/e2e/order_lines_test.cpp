// Order-line input end to end: a seeded random basket set written as a basket file and as
// order lines in several shapes gives the same output bytes; every bad input has its message;
// compressed order lines are told by their bytes on every input.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

using Transactions = std::vector<std::vector<std::string>>;

// Names with blanks (one at its end), quotes and the bytes that a tab-separated file must quote.
std::string item_name(std::size_t k) {
  // These names take the lowest numbers, which the skewed draw in make_baskets favours, so the
  // awkward ones are also the frequent ones. None holds a comma or is empty, and basket_file
  // relies on both.
  static const char* const kOdd[] = {"whole milk", "cream cheese ", "LETTER \"E\" BLING",
                                     "tab\there",  "semi;colon",    "\xc3\xa9t\xc3\xa9"};
  if (k < std::size(kOdd)) return kOdd[k];
  return "item" + std::to_string(k);
}

// A basket set of 2,500 transactions (three slices), each of its items then at most one class.
struct tagBaskets {
  Transactions items;
  // Runs parallel to items: classes[t] belongs to items[t], and an empty string means that the
  // transaction has no class.
  std::vector<std::string> classes;
};

// Equal seeds give equal baskets within one build, so a test can write the same set in two forms.
// Items may repeat within a transaction, and a transaction may have no items, no class or neither.
tagBaskets make_baskets(unsigned seed) {
  std::mt19937 engine(seed);
  // The chance of number k is 0.12 * 0.88^k, so 0 to 5, the odd names, make up about 54 of 100
  // draws. The rare numbers from 40 up are folded back by the remainder below.
  std::geometric_distribution<std::size_t> skewed(0.12);
  tagBaskets baskets;
  for (int t = 0; t < 2500; ++t) {
    std::vector<std::string> items;
    // The count, 0 to 6, is drawn once before the loop; each item then takes a draw of its own.
    for (auto n = engine() % 7; n > 0; --n) items.push_back(item_name(skewed(engine) % 40));
    baskets.items.push_back(std::move(items));
    // About one transaction in five gets no class, the others c1, c2 or c3. The class c0 is never
    // drawn, though the class list of SetUp names it.
    baskets.classes.push_back(engine() % 5 == 0 ? "" : "c" + std::to_string(1 + engine() % 3));
  }
  return baskets;
}

// Names are joined with commas and written raw, quotes and trailing blanks included. This works
// only while no name holds a comma or a line end.
std::string basket_file(const tagBaskets& baskets) {
  std::string text;
  for (std::size_t t = 0; t < baskets.items.size(); ++t) {
    std::string line;
    // An empty line means that nothing has been written yet, so no comma is due. An empty item
    // name would break this test.
    for (const std::string& item : baskets.items[t]) line += (line.empty() ? "" : ",") + item;
    if (!baskets.classes[t].empty()) line += (line.empty() ? "" : ",") + baskets.classes[t];
    // A transaction with neither items nor class still gets its line, an empty one, so line t + 1
    // stays transaction t.
    text += line + "\n";
  }
  return text;
}

// How a basket set is written as order lines.
struct tagShape {
  char delimiter = ',';
  // The key is then spread over two columns, member and date, which moves the item from column 3
  // to 4 and the country from 4 to 5.
  bool composite_key = false;
  // Rows of a transaction interleaved with others' (each transaction's first row in order).
  bool scattered = false;
  bool crlf = false;
  bool bom = false;
  // Every field quoted, names or not.
  bool quote_all = false;
};

// Quotes a value only if it holds a quote, a line end or the delimiter of this shape, and doubles
// its inner quotes: LETTER "E" BLING becomes "LETTER ""E"" BLING". The name semi;colon is quoted
// with semicolons but stays bare with commas. Blanks at the end of a name do not call for quotes.
std::string field(const std::string& value, const tagShape& shape) {
  const bool needs = shape.quote_all || value.find_first_of("\"\r\n") != std::string::npos ||
                     value.find(shape.delimiter) != std::string::npos;
  if (!needs) return value;
  std::string quoted = "\"";
  for (const char ch : value) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

// Rows "qty, key..., item, country": the class goes into the country column of every row of its
// transaction but one in three; a transaction without items is one row with an empty item.
std::string order_file(const tagBaskets& baskets, const tagShape& shape, unsigned seed) {
  // One engine serves the quantities and then the interleaving, so equal baskets, shape and seed
  // give the same bytes again.
  std::mt19937 engine(seed);
  const std::string d(1, shape.delimiter);
  const std::string end = shape.crlf ? "\r\n" : "\n";
  std::vector<std::vector<std::string>> rows_of(baskets.items.size());
  for (std::size_t t = 0; t < baskets.items.size(); ++t) {
    // Neither half of the composite key is enough alone: transactions 3 and 100 are both member 3,
    // with dates 2015-0 and 2015-1. The delimiter is already inside the key, so the key must not
    // go through field(), which would quote the two columns into one.
    const std::string key = shape.composite_key
                                ? std::to_string(t % 97) + d + "2015-" + std::to_string(t / 97)
                                : "T" + std::to_string(t);
    std::vector<std::string> items = baskets.items[t];
    // Without this row a transaction with no items would be missing from the order lines while the
    // basket file has a line for it. It also guarantees that rows_of[t][0] exists for the
    // scattering below.
    if (items.empty()) items.emplace_back();
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Row 0 carries the class, so even a one-row transaction keeps it. With six items, rows 0,
      // 2, 3 and 5 name the class and rows 1 and 4 leave it blank, so the reader meets both
      // repeated and missing values.
      const std::string country = i % 3 == 1 ? "" : baskets.classes[t];
      // The quantity, 1 to 4, is a column that no option names in these tests; it has to be passed
      // over.
      rows_of[t].push_back(field(std::to_string(1 + engine() % 4), shape) + d + key + d +
                           field(items[i], shape) + d + field(country, shape) + end);
    }
  }
  std::string text = shape.bom ? "\xef\xbb\xbf" : "";
  const std::string header = shape.composite_key
                                 ? "qty" + d + "member" + d + "date" + d + "item" + d + "country"
                                 : "qty" + d + "id" + d + "item" + d + "country";
  text += header + end;
  // Rows of a transaction stay adjacent here, which is what the cases with --sorted need.
  if (!shape.scattered) {
    for (const auto& rows : rows_of) {
      for (const std::string& row : rows) text += row;
    }
    return text;
  }
  // A window of open transactions: the next one opens with its first row, and each step writes
  // the next row of a random open one.
  std::vector<std::pair<std::size_t, std::size_t>> open;
  // Transactions below next have had their first row written. An entry of open holds a transaction
  // and the index of its next row.
  std::size_t next = 0;
  while (next < rows_of.size() || !open.empty()) {
    // While fewer than 40 are open a new one is opened without a draw; from 40 on this happens one
    // time in three, so the window can grow past 40. Opening goes strictly by number, which keeps
    // the first rows in the order of the basket file.
    if (next < rows_of.size() && (open.size() < 40 || engine() % 3 == 0)) {
      text += rows_of[next][0];
      // A transaction of one row is complete already and must not enter the window, where its
      // index would lie past its end.
      if (rows_of[next].size() > 1) open.emplace_back(next, 1);
      ++next;
      continue;
    }
    // The window cannot be empty here: either it holds at least 40 entries, or all transactions
    // are opened and the loop condition found one still open.
    const std::size_t pick = engine() % open.size();
    // These are references into open, so raising row updates the entry itself. The erase below
    // invalidates them, so neither may be used after it.
    auto& [t, row] = open[pick];
    text += rows_of[t][row++];
    if (row == rows_of[t].size()) open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return text;
}

// The program's own pieces, and pieces of a few bytes, parsed side by side.
const std::vector<std::vector<std::string>> kPieceSizes = {
    {}, {"LODE_TEST_ORDER_PIECE_BYTES=1"}, {"LODE_TEST_ORDER_PIECE_BYTES=61"}};

class OrderLinesTest : public ::testing::Test {
 protected:
  // No command in these tests names a class list, so it must lie in the working folder before the
  // program runs. Tests that need other classes overwrite it.
  void SetUp() override { dir_.write("classes.csv", "c0:0,c1:1,c2:2,c3:3\n"); }

  tagRunResult mine(const std::vector<std::string>& args, const std::string& input = "",
                    const std::vector<std::string>& env = {}) {
    tagRunOptions options;
    options.args = args;
    options.env = env;
    // Any environment setting selects the executable with the test seams. With an empty env the
    // ordinary program runs, so the first entry of kPieceSizes covers that one.
    return run_program(env.empty() ? LODEMINER_EXE : LODEMINER_SEAMS_EXE, input, dir_.path,
                       options);
  }

  // The script runs in the test's folder and reaches the program as "$LODEMINER", so a path with
  // blanks does not split.
  tagRunResult shell(const std::string& script) {
    tagRunOptions options;
    options.args = {"-c", script};
    options.env = {std::string("LODEMINER=") + LODEMINER_EXE};
    return run_program("/bin/sh", "", dir_.path, options);
  }

  tagTempDir dir_;
};

TEST_F(OrderLinesTest, OrderLinesGiveTheRulesOfTheirBasketFile) {
  const tagBaskets baskets = make_baskets(5);
  dir_.write("baskets.csv", basket_file(baskets));
  struct Case {
    const char* name;
    tagShape shape;
    std::vector<std::string> args;
  };
  const std::vector<std::string> one_key = {
      "--item-column", "item", "--transaction-column", "id", "--class-column", "country"};
  // Mixes numbers and names on purpose. Columns count from 1: qty 1, member 2, date 3, item 4,
  // country 5.
  const std::vector<std::string> two_keys = {
      "--item-column", "4", "--transaction-column", "member,date", "--class-column", "5"};
  const Case cases[] = {
      {"adjacent rows", {}, one_key},
      {"adjacent rows, --sorted",
       {},
       [&] {
         auto args = one_key;
         args.push_back("--sorted");
         return args;
       }()},
      {"scattered rows, composite key, CR LF, byte order mark",
       {.composite_key = true, .scattered = true, .crlf = true, .bom = true},
       two_keys},
      {"tab-separated, every field quoted",
       {.delimiter = '\t', .scattered = true, .quote_all = true},
       [&] {
         auto args = one_key;
         args.insert(args.end(), {"--delimiter", "tab"});
         return args;
       }()},
      {"semicolons, composite key, --sorted",
       {.delimiter = ';', .composite_key = true, .crlf = true},
       [&] {
         auto args = two_keys;
         args.insert(args.end(), {"--delimiter", ";", "--sorted"});
         return args;
       }()},
  };
  for (const char* format : {"text", "tsv", "jsonl"}) {
    const tagRunResult want = mine({"--format", format, "baskets.csv"});
    ASSERT_EQ(want.status, 0) << want.err;
    // Makes sure that rules for a class are printed at all, since two outputs without rules would
    // compare equal and prove nothing.
    ASSERT_NE(want.out.find("c3"), std::string::npos);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + format);
      // The seed is fixed, so a case reads the same file in all three formats.
      dir_.write("orders.csv", order_file(baskets, c.shape, 9));
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--format", format, "orders.csv"});
      // Whole, and cut into pieces of a few bytes that are parsed side by side.
      for (const std::vector<std::string>& env : {kPieceSizes.front(), kPieceSizes.back()}) {
        const tagRunResult got = mine(args, "", env);
        EXPECT_EQ(got.out, want.out) << testing::PrintToString(env);
        EXPECT_EQ(got.err, want.err) << testing::PrintToString(env);
        EXPECT_EQ(got.status, 0) << testing::PrintToString(env);
      }
    }
  }
}

// Rows gathered by key give the basket file's rules at every slice size, on one thread and on
// several: the transactions come in the same order, so the slices are the same.
TEST_F(OrderLinesTest, ScatteredRowsGiveTheBasketFilesRulesAtEverySliceAndThreadCount) {
  const tagBaskets baskets = make_baskets(5);
  dir_.write("baskets.csv", basket_file(baskets));
  dir_.write("orders.csv", order_file(baskets, {.scattered = true, .crlf = true, .bom = true}, 9));
  for (const char* threads : {"1", "4"}) {
    for (const std::vector<std::string>& slice :
         {std::vector<std::string>{}, {"--slice", "7"}, {"--slice", "all"}}) {
      std::vector<std::string> args = {"--threads", threads, "--format", "tsv"};
      args.insert(args.end(), slice.begin(), slice.end());
      SCOPED_TRACE(testing::PrintToString(args));
      // The copy must be taken before the column options are added to args, because the basket run
      // has to stay free of them.
      std::vector<std::string> basket_args = args;
      basket_args.push_back("baskets.csv");
      const tagRunResult want = mine(basket_args);
      ASSERT_EQ(want.status, 0) << want.err;
      args.insert(args.end(), {"--item-column", "item", "--transaction-column", "id",
                               "--class-column", "country", "orders.csv"});
      for (const std::vector<std::string>& env : kPieceSizes) {
        const tagRunResult got = mine(args, "", env);
        EXPECT_EQ(got.out, want.out) << testing::PrintToString(env);
        EXPECT_EQ(got.err, want.err) << testing::PrintToString(env);
        EXPECT_EQ(got.status, 0) << testing::PrintToString(env);
      }
    }
  }
}

// Without a transaction column each row is a transaction. The basket file of one item per line
// with blanks in its names draws the warning about another separator; order lines do not.
TEST_F(OrderLinesTest, EachRowItsOwnTransactionWithoutTheLinesWarning) {
  std::string baskets;
  std::string orders = "item,qty\n";
  std::mt19937 engine(3);
  for (int t = 0; t < 1500; ++t) {
    // There is no class column here: the class c1 stands in the item column of every fourth row,
    // as it stands alone on its line in the basket file. The other rows use only the first three
    // odd names.
    const std::string item = t % 4 == 0 ? "c1" : item_name(engine() % 3);
    baskets += item + "\n";
    // Of the names used here only LETTER "E" BLING holds quotes, so one fixed quoted form is
    // enough.
    orders += (item.find('"') != std::string::npos ? "\"LETTER \"\"E\"\" BLING\"" : item) + ",1\n";
  }
  dir_.write("classes.csv", "c0:0,c1:1\n");
  dir_.write("baskets.csv", baskets);
  dir_.write("orders.csv", orders);
  const tagRunResult want = mine({"baskets.csv"});
  ASSERT_EQ(want.status, 0);
  // The basket run must really warn, or the empty error output expected of the order lines would
  // show no difference.
  ASSERT_NE(want.err.find("is the file separated by"), std::string::npos);
  const tagRunResult got = mine({"--item-column", "item", "orders.csv"});
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);
}

TEST_F(OrderLinesTest, BadInputIsAnErrorWithItsLine) {
  struct Case {
    const char* name;
    const char* data;
    std::vector<std::string> args;
    const char* err;
  };
  const std::vector<std::string> grouped = {"--item-column", "item", "--transaction-column", "id"};
  const std::vector<std::string> sorted = {"--item-column", "item", "--transaction-column", "id",
                                           "--sorted"};
  const Case cases[] = {
      {"a quoted field not closed", "id,item\n1,a\n1,\"open\n\n2,b\n", grouped,
       "lodeminer: line 3: a quoted field is not closed\n"},
      {"a stray quote", "id,item\n1,a\n2,b\"c\n", grouped,
       "lodeminer: line 3: a quote inside a field that is not quoted whole, or a byte after its "
       "closing quote\n"},
      {"a row without the column", "id,item\n1,a\n2\n", grouped,
       "lodeminer: line 3: no column 'item' (the row has 1 field)\n"},
      {"a row without a numbered column",
       "1,a,x\n2\n",
       {"--item-column", "3", "--no-header"},
       "lodeminer: line 2: no column 3 (the row has 1 field)\n"},
      {"a row of more fields than the header", "id,item\n1,\"a\nb\",x\n", grouped,
       "lodeminer: line 2: the row has 3 fields, the header 2\n"},
      {"a header without the column",
       "id,item,qty\n1,a,1\n",
       {"--item-column", "Item", "--transaction-column", "id"},
       "lodeminer: no column 'Item' in the header; its columns are 'id', 'item', 'qty'\n"},
      {"a column number beyond the header",
       "id,item\n1,a\n",
       {"--item-column", "3"},
       "lodeminer: column 3 is beyond the header's 2 columns\n"},
      {"a name and a number of one column",
       "id,item\n1,a\n",
       {"--item-column", "item", "--transaction-column", "2"},
       "lodeminer: columns 'item' and 2 are the same column\n"},
      {"--sorted broken", "id,item\n1,a\n1,b\n2,c\n1,d\n", sorted,
       "lodeminer: line 5: key '1' comes again after its rows ended; rows of a transaction must "
       "be adjacent with --sorted\n"},
  };
  // A line ends at LF, CR LF or a lone CR, inside quotes too, and every kind counts one line.
  for (const char* line_end : {"\n", "\r\n", "\r"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", line end " + testing::PrintToString(line_end));
      std::string data;
      // Replaces each line end of the case, those inside quoted fields too. The expected message
      // stays the same, so its line number may not depend on the kind of line end.
      for (const char* at = c.data; *at != '\0'; ++at) {
        if (*at == '\n') {
          data += line_end;
        } else {
          data += *at;
        }
      }
      dir_.write("bad.csv", data);
      std::vector<std::string> args = c.args;
      args.push_back("bad.csv");
      for (const std::vector<std::string>& env : kPieceSizes) {
        const tagRunResult r = mine(args, "", env);
        // Nothing may be printed before the error, even when good rows come first. Bad data ends
        // with status 1, wrong options with status 2.
        EXPECT_EQ(r.out, "") << testing::PrintToString(env);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(env);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(env);
      }
    }
  }
  dir_.write("mixed.csv", "id,item\r\n1,a\r1,b\n\r\n2,b\"c\n");
  for (const std::vector<std::string>& env : kPieceSizes) {
    const tagRunResult r = mine({"--item-column", "item", "mixed.csv"}, "", env);
    EXPECT_EQ(r.err,
              "lodeminer: line 5: a quote inside a field that is not quoted whole, or a byte after "
              "its closing quote\n")
        << testing::PrintToString(env);
  }
}

TEST_F(OrderLinesTest, OptionsThatDoNotFitAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* first_line;
  };
  // No d.csv is written, so these complaints have to come from the options alone. That is why 2
  // and 02 clash here, while a name and a number for one column can only be matched against a
  // header and fail with status 1 in the test above.
  const Case cases[] = {
      {{"--sorted", "d.csv"},
       "lodeminer: option '--sorted' is for order lines and needs --item-column"},
      {{"--transaction-column", "id", "d.csv"},
       "lodeminer: option '--transaction-column' is for order lines and needs --item-column"},
      {{"--item-column", "item", "--transaction-column", "id,item", "d.csv"},
       "lodeminer: column 'item' is named twice among --item-column, --transaction-column and "
       "--class-column"},
      {{"--item-column", "2", "--class-column", "02", "d.csv"},
       "lodeminer: column '02' is named twice among --item-column, --transaction-column and "
       "--class-column"},
      {{"--item-column", "item", "--no-header", "d.csv"},
       "lodeminer: column 'item' is a name, and --no-header gives none: name columns by number "
       "(from 1)"},
      {{"--item-column", "2", "--transaction-column", "1,", "d.csv"},
       "lodeminer: invalid value '1,' for --transaction-column: a column name or number (from 1) "
       "is needed"},
      {{"--item-column=", "d.csv"},
       "lodeminer: invalid value '' for --item-column: a column name or number (from 1) is "
       "needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const tagRunResult r = mine(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.first_line) + "\nTry 'lodeminer --help'.\n");
    EXPECT_EQ(r.status, 2);
  }
  const tagRunResult help = mine({"--help"});
  EXPECT_NE(help.out.find("--item-column COL"), std::string::npos);
  EXPECT_NE(help.out.find("memory, which grows with the data"), std::string::npos);
}

// Compressed order lines are told by their first bytes under any name and on standard input;
// truncated ones fail as basket files do.
TEST_F(OrderLinesTest, CompressedOrderLinesAreReadByTheirBytes) {
  const tagBaskets baskets = make_baskets(7);
  dir_.write("baskets.csv", basket_file(baskets));
  dir_.write("orders.csv", order_file(baskets, {.scattered = true}, 2));
  // The blanks at both ends let the string be pasted between the program and its input file in the
  // scripts below.
  const std::string args = " --item-column item --transaction-column id --class-column country ";
  const tagRunResult want = mine({"baskets.csv"});
  ASSERT_EQ(want.status, 0);
  struct Case {
    const char* name;
    std::string script;
    const char* err;
  };
  // With exec the program replaces the shell, so the status checked is its own. The truncated
  // cases count on compressed data longer than 2,000 bytes, so that head really cuts off its end.
  const Case cases[] = {
      {"gzip without its name", "gzip -c orders.csv > o && exec \"$LODEMINER\"" + args + "o", ""},
      {"zstd on standard input", "zstd -q -c orders.csv | exec \"$LODEMINER\"" + args + "-", ""},
      {"xz under a plain name", "xz -c orders.csv > o.csv && exec \"$LODEMINER\"" + args + "o.csv",
       ""},
      {"bzip2 from a file on standard input",
       "bzip2 -c orders.csv > o.bz2 && exec \"$LODEMINER\"" + args + "- < o.bz2", ""},
      {"xz truncated",
       "xz -c orders.csv > f && head -c 2000 f > t.csv && exec \"$LODEMINER\"" + args + "t.csv",
       "lodeminer: cannot read 't.csv': unexpected end of xz data\n"},
      {"bzip2 truncated",
       "bzip2 -c orders.csv > f && head -c 2000 f > t.csv && exec \"$LODEMINER\"" + args + "t.csv",
       "lodeminer: cannot read 't.csv': unexpected end of bzip2 data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagRunResult r = shell(c.script);
    EXPECT_EQ(r.err, c.err);
    // An empty expected message marks a case that must succeed with the rules of the basket file;
    // otherwise no output and status 1 are expected.
    EXPECT_EQ(r.out, *c.err == '\0' ? want.out : "");
    EXPECT_EQ(r.status, *c.err == '\0' ? 0 : 1);
  }
}

// On a terminal the progress line counts the transactions read, as for basket files, and is
// erased before the rules; the rules are the same as without it.
TEST_F(OrderLinesTest, ProgressLineCountsTransactions) {
  const tagBaskets baskets = make_baskets(11);
  dir_.write("orders.csv", order_file(baskets, {}, 4));
  const std::vector<std::string> grouped = {
      "--item-column", "item",      "--transaction-column", "id", "--class-column",
      "country",       "orders.csv"};
  std::vector<std::string> sorted = grouped;
  // Put in front so that args.front(), used for the trace, tells the two runs apart. The rows are
  // written adjacent, so both ways of reading fit the same file.
  sorted.insert(sorted.begin(), "--sorted");
  for (const auto& args : {grouped, sorted}) {
    SCOPED_TRACE(args.front());
    tagRunOptions options;
    options.args = args;
    // Without a delay the progress line shows even in a short run. The setting goes to the
    // executable with the seams, which is called directly because mine() cannot ask for a
    // terminal.
    options.env = {"LODE_TEST_PROGRESS_DELAY_MS=0"};
    options.stderr_on_terminal = true;
    const tagRunResult shown = run_program(LODEMINER_SEAMS_EXE, "", dir_.path, options);
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.err.starts_with("\rlodeminer: ")) << shown.err;
    EXPECT_NE(shown.err.find(" transactions"), std::string::npos) << shown.err;
    // The last bytes return to the start of the line and erase it to its end, so nothing of the
    // progress line stays on the screen.
    EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err;
    // Only the terminal is taken away and the rest stays equal, so a difference in the output
    // could come from nothing else.
    options.stderr_on_terminal = false;
    const tagRunResult piped = run_program(LODEMINER_SEAMS_EXE, "", dir_.path, options);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(shown.out, piped.out);
  }
}

// The README's example, run as written: its file, its command and its rules.
TEST_F(OrderLinesTest, TheReadmeExampleGivesItsRules) {
  const std::string readme = read_file(LODE_README);
  const std::size_t section = readme.find("\n## Order lines and other shapes\n");
  ASSERT_NE(section, std::string::npos);
  // The block fenced as fence after at, moving at past it.
  std::size_t at = section;
  const auto block = [&](const std::string& fence) {
    const std::size_t open = readme.find("\n```" + fence + "\n", at);
    // The opening mark is a line end, three backquotes, the fence word and a line end: 5 bytes
    // more than the word. For "sh" the code starts 7 bytes after open.
    const std::size_t code = open + fence.size() + 5;
    const std::size_t close = readme.find("\n```\n", code);
    // Stops on the line end after the closing backquotes. A later search can then use that line
    // end as the start of its own mark, and a search for a plain fence does not take this closing
    // one for an opening.
    at = close + 4;
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : readme.substr(code, close - code + 1);
  };
  // The calls of block must follow the order in the README, csv, sh, then the plain fence, because
  // each goes on from where the last one stopped.
  dir_.write("orders.csv", block("csv"));
  dir_.write("classes.csv", "everyday:0,UK:1,FR:2\n");
  const std::string command = block("sh");
  const std::string want = block("");
  // An empty or wrong block is caught here, before an empty expectation could match an empty
  // output.
  ASSERT_NE(want.find("UK => [ SET OF 3 CAKE TINS, PANTRY DESIGN"), std::string::npos);
  const std::string exe = LODEMINER_EXE;
  tagRunOptions options;
  options.args = {"-c", command};
  // The folder of this build comes first, so a command that calls the program by its bare name
  // runs this one and not an installed copy.
  options.env = {"PATH=" + exe.substr(0, exe.rfind('/')) + ":/usr/bin:/bin"};
  const tagRunResult r = run_program("/bin/sh", "", dir_.path, options);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
