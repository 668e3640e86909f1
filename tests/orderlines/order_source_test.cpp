// Order lines whose names a basket file cannot hold (the delimiter, quotes, line ends) give the
// rules that in-memory mining gives for their transactions, grouped or streamed.

#include "miner/orderlines/order_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "miner/fold/share_fold.h"
#include "miner/inmemory/rule_mining.h"
#include "miner/pipeline/stream_run.h"
#include "tests/testutil/baskets.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Mines the order lines of file as a run does: the source's transactions on the streaming run.
tagStatus mine_order_file(const std::string& file, const ARL::tagOrderColumns& columns,
                          const ARL::ItemList& classes, const ARL::tagStreamOptions& options,
                          ARL::tagStreamResult& result,
                          std::size_t piece_bytes = ARL::kOrderPieceBytes) {
  ARL::tagOrderSource source;
  // A thread count of 0 is raised to 1 for the reader, while options goes on to the mining run as
  // it came.
  const ARL::tagOrderSourceOptions reading{.threads = std::max<std::size_t>(options.threads, 1),
                                           .slice_size = options.mining.slice_size,
                                           .piece_bytes = piece_bytes};
  // A source that does not open ends here with its own status, so a test sees the reader's message
  // and result stays as the caller passed it.
  if (tagStatus opened = ARL::open_order_source(file, columns, reading, source); !opened.ok) {
    return opened;
  }
  return ARL::fp_stream_mine_transactions(source.read, classes, options, result);
}

// Numbers 0 to 5 give the odd names and all others plain ones: name_of(2) holds a line feed,
// name_of(20) is "n20".
std::string name_of(std::size_t k) {
  static const char* const kOdd[] = {"SET OF 3 CAKE TINS, PANTRY DESIGN",
                                     "LETTER \"E\" BLING",
                                     "two\nlines",
                                     "cr\r\nlf",
                                     "\"",
                                     ","};
  if (k < std::size(kOdd)) return kOdd[k];
  return "n" + std::to_string(k);
}

// Writes value as a quoted CSV field with each inner quote doubled: a name of one quote becomes
// four quotes in a row. Line ends and delimiters inside need nothing more than the outer quotes.
std::string quoted_field(const std::string& value) {
  std::string out = "\"";
  for (const char ch : value) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

TEST(OrderRun, NamesWithDelimitersQuotesAndLineEndsGiveTheRulesOfTheirTransactions) {
  std::mt19937 engine(13);
  // Before the remainder, number k comes with chance 0.15 * 0.85^k, so the six odd names are
  // frequent. The standard fixes the engine's numbers but not the distribution's, so the expected
  // rules are computed below, not written out.
  std::geometric_distribution<std::size_t> skewed(0.15);
  ARL::TransactionList transactions(2300);
  const ARL::ItemList classes = {"n20", "SET OF 3 CAKE TINS, PANTRY DESIGN", "two\nlines", ","};
  // Rows in a scattered order that keeps each transaction's first row in order: the key of row
  // r belongs to transaction r / 3 or to one of the few before it that still has rows.
  std::string adjacent = "\xef\xbb\xbfitem,member,day\r\n";
  std::vector<std::vector<std::string>> rows_of(transactions.size());
  for (std::size_t t = 0; t < transactions.size(); ++t) {
    // The count is drawn once, when the loop starts, and is 1 to 6. A transaction without items
    // would have no row in either file, and the count of transactions checked below could not be
    // 2300.
    for (auto n = 1 + engine() % 6; n > 0; --n) {
      transactions[t].push_back(name_of(skewed(engine) % 30));
      // The key takes both columns: transaction 100 is member 11 on day "d 1", and member 11 also
      // has transaction 11 on day "d 0". Reading by member alone would merge them.
      rows_of[t].push_back(quoted_field(transactions[t].back()) + "," + std::to_string(t % 89) +
                           "," + quoted_field("d " + std::to_string(t / 89)) + "\r\n");
      adjacent += rows_of[t].back();
    }
  }
  std::string scattered = "item,member,day\n";
  std::vector<std::size_t> open;
  std::vector<std::size_t> next_row(transactions.size(), 0);
  // A new transaction starts while fewer than 10 are open, else on the toss of a coin; when all
  // have started, the open ones are drained. The pick below is reached only with open not empty,
  // so its remainder is defined.
  for (std::size_t t = 0; t < transactions.size() || !open.empty();) {
    if (t < transactions.size() && (open.size() < 10 || engine() % 2 == 0)) {
      scattered += rows_of[t][next_row[t]++];
      // A transaction of one row is complete at once and must not enter open, where a later pick
      // would read past its rows.
      if (next_row[t] < rows_of[t].size()) open.push_back(t);
      ++t;
      continue;
    }
    const std::size_t pick = engine() % open.size();
    const std::size_t u = open[pick];
    scattered += rows_of[u][next_row[u]++];
    if (next_row[u] == rows_of[u].size())
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  const tagTempDir dir;
  const std::string adjacent_file = dir.write("adjacent.csv", adjacent).string();
  const std::string scattered_file = dir.write("scattered.csv", scattered).string();
  const std::vector<ARL::tagFpRule> want = ARL::fp_growth(as_sets(transactions), classes);
  const auto odd = [](const std::string& name) {
    return name.find_first_of(",\"\n") != std::string::npos;
  };
  // Without a rule that joins two odd names the comparisons below could pass on plain names alone,
  // so the test stops here if the data gives none.
  ASSERT_TRUE(std::any_of(want.begin(), want.end(), [&](const ARL::tagFpRule& rule) {
    return std::count_if(rule.items.begin(), rule.items.end(), odd) > 1;
  }));

  ARL::tagOrderColumns columns;
  columns.item = "item";
  columns.transaction = {"member", "day"};
  for (const bool sorted : {false, true}) {
    for (const std::string& file : {adjacent_file, scattered_file}) {
      // The shortest row takes 13 bytes with its CR LF, so a piece of 5 bytes is smaller than any
      // row, and one of 97 bytes can end inside a row.
      for (const std::size_t piece : {ARL::kOrderPieceBytes, std::size_t{97}, std::size_t{5}}) {
        // With sorted set, a key that returns after its rows ended is an error, so the scattered
        // file is read only without it.
        if (sorted && file == scattered_file) continue;
        SCOPED_TRACE(file + (sorted ? ", --sorted" : "") + ", pieces of " + std::to_string(piece));
        columns.sorted = sorted;
        ARL::tagStreamOptions options;
        options.threads = 2;
        ARL::tagStreamResult result;
        const tagStatus status = mine_order_file(file, columns, classes, options, result, piece);
        ASSERT_TRUE(status.ok) << status.message;
        EXPECT_EQ(result.transaction_count, transactions.size());
        const std::vector<ARL::tagFpRule> got = ARL::fp_fold_rules(result.fold, classes);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i].item, want[i].item);
          EXPECT_EQ(got[i].items, want[i].items);
        }
      }
    }
  }
}

// Data cut into pieces of every small size, so that cuts fall next to quoted line ends, CR-only
// line ends and bad quoting, gives the transactions and the first failure of one whole reading.
TEST(OrderRun, PiecesGiveTheRowsAndTheFirstFailureOfOneReading) {
  const struct {
    const char* name;
    std::string data;
    bool sorted;
    std::string message;
  } kCases[] = {
      {"quoted line ends",
       "id,item\r\n1,\"x\r\ny\"\r\n1,z\r\n2,\"\"\"q\"\"\"\r\n2,\"a,\nb\"\n3,y\n", true, ""},
      {"CR-only line ends", "\xef\xbb\xbfid,item\r1,a\r1,b\r2,c\r2,\"d\re\"\r3,a\r", true, ""},
      {"scattered keys", "id,item\n1,a\n2,b\n1,c\n3,\"d\ne\"\n2,f\n1,a\n", false, ""},
      {"a stray quote, then pieces cut inside quotes",
       "id,item\n1,a\n1,\"b\nc\"\n2,b\"c\n2,\"x\n3,y\n4,\"z\n5,\"\n", true,
       "line 5: a quote inside a field that is not quoted whole, or a byte after its closing "
       "quote"},
      {"a quoted field not closed", "id,item\n1,a\n2,\"b\nc\"\n2,\"open\n3,b\n4,c\n", false,
       "line 5: a quoted field is not closed"},
      {"a row without the column after quoted line ends", "id,item\n1,\"a\nb\"\n2,c\n\n3\n4,\"\n",
       false, "line 6: no column 'item' (the row has 1 field)"},
      {"a row without the column, CR-only", "id,item\r1,a\r2\r3,\"", false,
       "line 3: no column 'item' (the row has 1 field)"},
      {"--sorted broken", "id,item\n1,a\n2,\"x\ny\"\n2,z\n1,b\n3,\"\n", true,
       "line 6: key '1' comes again after its rows ended; rows of a transaction must be adjacent "
       "with --sorted"},
  };
  const ARL::ItemList classes = {"a", "b", "c", "y"};
  const tagTempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.write("rows.csv", c.data).string();
    ARL::tagOrderColumns columns;
    columns.item = "item";
    columns.transaction = {"id"};
    columns.sorted = c.sorted;
    ARL::tagStreamOptions options;
    options.threads = 3;
    options.mining.support_ratio = 0.01;
    const auto mine = [&](std::size_t piece, ARL::tagStreamResult& result) {
      return mine_order_file(file, columns, classes, options, result, piece);
    };
    ARL::tagStreamResult whole;
    // A piece of 1 MiB is larger than each case's data, so this is the reading in one go that the
    // small pieces are held against.
    const tagStatus want = mine(std::size_t{1} << 20, whole);
    EXPECT_EQ(want.ok, c.message.empty());
    EXPECT_EQ(want.message, c.message);
    const std::vector<ARL::tagFpRule> want_rules = ARL::fp_fold_rules(whole.fold, classes);
    for (std::size_t piece = 1; piece <= 24; ++piece) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      ARL::tagStreamResult result;
      const tagStatus got = mine(piece, result);
      EXPECT_EQ(got.message, want.message);
      if (!got.ok || !want.ok) continue;
      EXPECT_EQ(result.transaction_count, whole.transaction_count);
      const std::vector<ARL::tagFpRule> rules = ARL::fp_fold_rules(result.fold, classes);
      ASSERT_EQ(rules.size(), want_rules.size());
      for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].item, want_rules[i].item);
        EXPECT_EQ(rules[i].items, want_rules[i].items);
      }
    }
  }
}

TEST(OrderRun, AMissingFileFailsAsBasketFilesDo) {
  ARL::tagOrderColumns columns;
  columns.item = "1";
  ARL::tagStreamResult result;
  // The message is compared whole, with the system's own text for a missing file, and the relative
  // path must not exist in the directory the test runs in.
  const tagStatus status = mine_order_file("no-such.csv", columns, {"a", "b"}, {}, result);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cannot read 'no-such.csv': No such file or directory");
}

}  // namespace
