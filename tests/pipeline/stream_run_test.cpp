// Holds the streaming run to the in-memory mining and to the literal model in tests/reference on
// seeded random datasets written out as text, read back in blocks small enough that block ends
// fall everywhere, on teams of one to four threads.

#include "miner/pipeline/stream_run.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "miner/fold/share_fold.h"
#include "miner/inmemory/rule_mining.h"
#include "tests/reference/rule_mining.h"
#include "tests/testutil/baskets.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Names whose byte order matters (a proper prefix, upper case, digits as text, a blank, a byte
// above 0x7f), "null" (the tree root's spelling) and plain ones.
std::string entity_name(std::size_t k) {
  static const char* const kStems[] = {"a", "ab", "Z", "10", "9", "b c", "\xc3\xa9", "null"};
  if (k < std::size(kStems)) return kStems[k];
  return "e" + std::to_string(k);
}

struct tagShape {
  std::size_t transactions;
  std::size_t max_length;  // items per transaction: 0 to max_length
  std::size_t vocabulary;
  double repeat_rate;  // chance that an item repeats one already in the transaction
  double empty_rate;   // chance that a transaction is empty
};

ARL::TransactionList make_transactions(std::mt19937& engine, const tagShape& shape) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> length(0, shape.max_length);
  std::geometric_distribution<std::size_t> skewed(
      std::min(0.5, 4.0 / static_cast<double>(shape.vocabulary)));
  ARL::TransactionList transactions(shape.transactions);
  for (ARL::ItemList& t : transactions) {
    if (chance(engine) < shape.empty_rate) continue;
    for (std::size_t k = length(engine); k > 0; --k) {
      if (!t.empty() && chance(engine) < shape.repeat_rate) {
        t.push_back(t[std::uniform_int_distribution<std::size_t>(0, t.size() - 1)(engine)]);
      } else {
        t.push_back(entity_name(skewed(engine) % shape.vocabulary));
      }
    }
  }
  return transactions;
}

ARL::ItemList make_classes(std::mt19937& engine, std::size_t vocabulary) {
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary - 1);
  ARL::ItemList classes = {entity_name(pick(engine))};
  for (int i = 0; i < 4; ++i) classes.push_back(entity_name(pick(engine)));
  classes.push_back("never seen");
  classes.push_back(classes[2]);
  return classes;
}

// Writes transactions in the dataset format with random line ends (LF or CR LF) and random runs
// of commas; the last line has a line feed only when final_line_feed says so.
std::string render(const ARL::TransactionList& transactions, std::mt19937& engine,
                   bool final_line_feed) {
  std::uniform_int_distribution<int> die(0, 5);
  std::string text;
  const auto commas = [&](int least) {
    text.append(static_cast<std::size_t>(least + (die(engine) == 0 ? die(engine) : 0)), ',');
  };
  for (std::size_t j = 0; j < transactions.size(); ++j) {
    const ARL::ItemList& t = transactions[j];
    if (die(engine) == 0) commas(1);
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (i > 0) commas(1);
      text += t[i];
    }
    if (die(engine) == 0) commas(1);
    const bool last = j + 1 == transactions.size();
    if (last && !final_line_feed) {
      // A last empty line without a line feed would be no line at all; a comma makes it one.
      if (t.empty()) text += ',';
      break;
    }
    text += die(engine) < 2 ? "\r\n" : "\n";
  }
  return text;
}

// Hands out text in blocks of the buffer's size, the last one short, then nothing.
ARL::BlockReader memory_reader(const std::string& text, std::size_t& at) {
  at = 0;
  return [&text, &at](std::span<char> buffer, std::size_t& got) {
    got = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, got, buffer.data());
    at += got;
    return status_ok();
  };
}

struct tagStreamed {
  std::uint64_t transactions = 0;
  std::vector<ARL::tagFpRule> rules;
};

tagStreamed stream(const std::string& text, const ARL::ItemList& classes, std::size_t block_size,
                   std::size_t threads, char delimiter = ',') {
  std::size_t at = 0;
  ARL::tagStreamResult result;
  ARL::tagStreamOptions options;
  options.block_size = block_size;
  options.threads = threads;
  options.delimiter = delimiter;
  const tagStatus status = ARL::fp_stream_mine(memory_reader(text, at), classes, options, result);
  EXPECT_TRUE(status.ok) << status.message;
  return {result.transaction_count, ARL::fp_fold_rules(result.fold, classes)};
}

void expect_same_rules(const std::vector<ARL::tagFpRule>& got,
                       const std::vector<ARL::tagFpRule>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].item, want[i].item) << "rule " << i;
    EXPECT_EQ(got[i].items, want[i].items) << "rule " << i;
  }
}

struct Case {
  const char* name;
  unsigned seed;
  tagShape shape;
  bool final_line_feed;
};

// Around every slice boundary that changes how a run goes: no data, one slice, exactly one and
// just over one, exactly two, and a short last slice after several.
const Case kCases[] = {
    {"no transaction",
     1,
     {.transactions = 0, .max_length = 4, .vocabulary = 5, .repeat_rate = 0.0, .empty_rate = 0.0},
     true},
    {"one empty transaction",
     2,
     {.transactions = 1, .max_length = 4, .vocabulary = 5, .repeat_rate = 0.0, .empty_rate = 1.0},
     false},
    {"under one slice",
     3,
     {.transactions = 300,
      .max_length = 8,
      .vocabulary = 20,
      .repeat_rate = 0.1,
      .empty_rate = 0.05},
     false},
    {"one whole slice",
     4,
     {.transactions = 1000,
      .max_length = 6,
      .vocabulary = 30,
      .repeat_rate = 0.05,
      .empty_rate = 0.05},
     true},
    {"one slice and one line",
     5,
     {.transactions = 1001,
      .max_length = 6,
      .vocabulary = 30,
      .repeat_rate = 0.05,
      .empty_rate = 0.05},
     false},
    {"two whole slices",
     6,
     {.transactions = 2000,
      .max_length = 5,
      .vocabulary = 40,
      .repeat_rate = 0.05,
      .empty_rate = 0.1},
     true},
    {"several slices and a short one",
     7,
     {.transactions = 4321,
      .max_length = 7,
      .vocabulary = 60,
      .repeat_rate = 0.1,
      .empty_rate = 0.05},
     false},
};

// Every case at every block size and thread count, and read with another delimiter than the
// comma on three threads.
TEST(StreamRun, RandomDatasetsGiveTheRulesOfInMemoryMiningAtEveryBlockSizeAndThreadCount) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 engine(c.seed);
    const ARL::TransactionList transactions = make_transactions(engine, c.shape);
    const ARL::ItemList classes = make_classes(engine, c.shape.vocabulary);
    const std::string text = render(transactions, engine, c.final_line_feed);
    const std::vector<ARL::tagFpRule> want = ARL::fp_growth(as_sets(transactions), classes);
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                    std::size_t{250}, std::size_t{4096}, ARL::kStreamBlockSize}) {
      for (std::size_t threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
        const tagStreamed got = stream(text, classes, block, threads);
        EXPECT_EQ(got.transactions, transactions.size());
        expect_same_rules(got.rules, want);
      }
    }
    // Written with another delimiter (no name holds it), the run told of it gives the same.
    std::string other = text;
    std::replace(other.begin(), other.end(), ',', '|');
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE("delimiter '|', block " + std::to_string(block));
      const tagStreamed got = stream(other, classes, block, 3, '|');
      EXPECT_EQ(got.transactions, transactions.size());
      expect_same_rules(got.rules, want);
    }
  }
}

// Hands out transactions already split into items, as many as asked while they last.
ARL::TransactionReader split_reader(const ARL::TransactionList& transactions, std::size_t& at) {
  at = 0;
  return [&transactions, &at](std::size_t max_transactions, ARL::tagSplitItems& batch) {
    for (; at < transactions.size() && batch.transaction_count() < max_transactions; ++at) {
      for (const std::string& item : transactions[at]) ARL::split_add_item(batch, item);
      ARL::split_end_transaction(batch);
    }
    return status_ok();
  };
}

// Transactions given split need no line rule: names that hold commas, line ends and quotes
// are items like any other, and the slices, the measures and the rules are those of the lines.
TEST(StreamRun, SplitTransactionsGiveTheRulesOfTheirItems) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 engine(c.seed);
    ARL::TransactionList transactions = make_transactions(engine, c.shape);
    ARL::ItemList classes = make_classes(engine, c.shape.vocabulary);
    const std::string text = render(transactions, engine, c.final_line_feed);
    const auto odd = [](std::string& name) {
      if (name == "b c") name = "b,c\r\n\"q\"";
    };
    std::size_t at = 0;
    ARL::tagStreamOptions options;
    options.measures = true;
    ARL::tagStreamResult lines;
    ASSERT_TRUE(ARL::fp_stream_mine(memory_reader(text, at), classes, options, lines).ok);
    for (ARL::ItemList& t : transactions) std::for_each(t.begin(), t.end(), odd);
    std::for_each(classes.begin(), classes.end(), odd);
    const std::vector<ARL::tagFpRule> want = ARL::fp_growth(as_sets(transactions), classes);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      options.threads = threads;
      ARL::tagStreamResult split;
      ASSERT_TRUE(
          ARL::fp_stream_mine_transactions(split_reader(transactions, at), classes, options, split)
              .ok);
      EXPECT_EQ(split.transaction_count, transactions.size());
      EXPECT_EQ(split.slice_count, lines.slice_count);
      expect_same_rules(ARL::fp_fold_rules(split.fold, classes), want);
      EXPECT_EQ(split.measures.transactions, lines.measures.transactions);
    }
  }
}

// The size hint only caps the pipeline's threads: a right one, one far too small and one far too
// large give the same rules.
TEST(StreamRun, SizeHintLeavesTheRulesAlone) {
  std::mt19937 engine(19);
  const ARL::TransactionList transactions = make_transactions(engine, {.transactions = 5200,
                                                                       .max_length = 6,
                                                                       .vocabulary = 40,
                                                                       .repeat_rate = 0.05,
                                                                       .empty_rate = 0.05});
  const ARL::ItemList classes = make_classes(engine, 40);
  const std::string text = render(transactions, engine, true);
  const std::vector<ARL::tagFpRule> want = ARL::fp_growth(as_sets(transactions), classes);
  for (const std::uint64_t hint :
       {std::uint64_t{1}, std::uint64_t{text.size()}, std::uint64_t{text.size()} * 100}) {
    SCOPED_TRACE("hint " + std::to_string(hint));
    std::size_t at = 0;
    ARL::tagStreamOptions options;
    options.threads = 4;
    options.expected_bytes = hint;
    ARL::tagStreamResult result;
    ASSERT_TRUE(ARL::fp_stream_mine(memory_reader(text, at), classes, options, result).ok);
    EXPECT_EQ(result.transaction_count, transactions.size());
    expect_same_rules(ARL::fp_fold_rules(result.fold, classes), want);
  }
}

// The reference is slow on full slices, so it is run once per dataset.
TEST(StreamRun, SlicedDatasetsGiveTheRulesOfTheModel) {
  const Case cases[] = {
      {"just over one slice",
       21,
       {.transactions = 1001,
        .max_length = 6,
        .vocabulary = 30,
        .repeat_rate = 0.05,
        .empty_rate = 0.03},
       true},
      {"two and a half slices",
       23,
       {.transactions = 2500,
        .max_length = 5,
        .vocabulary = 40,
        .repeat_rate = 0.1,
        .empty_rate = 0.05},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 engine(c.seed);
    const ARL::TransactionList transactions = make_transactions(engine, c.shape);
    const ARL::ItemList classes = make_classes(engine, c.shape.vocabulary);
    const std::string text = render(transactions, engine, c.final_line_feed);
    const std::vector<ARL::tagFpRule> model =
        reference::ARL::fp_growth(as_sets(transactions), classes);
    for (const std::size_t block : {std::size_t{3}, std::size_t{1000}, ARL::kStreamBlockSize}) {
      for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
        expect_same_rules(stream(text, classes, block, threads).rules, model);
      }
    }
  }
}

// Every line ends in CR LF and a block ends between the carriage return and the line feed: the
// carriage return must still be taken for part of the line end, not for part of an item.
TEST(StreamRun, BlockEndInsideCarriageReturnLineFeed) {
  std::mt19937 engine(41);
  const ARL::TransactionList transactions = make_transactions(engine, {.transactions = 2100,
                                                                       .max_length = 6,
                                                                       .vocabulary = 25,
                                                                       .repeat_rate = 0.0,
                                                                       .empty_rate = 0.0});
  const ARL::ItemList classes = make_classes(engine, 25);
  std::string lf;
  for (const ARL::ItemList& t : transactions) {
    for (std::size_t i = 0; i < t.size(); ++i) lf += (i > 0 ? "," : "") + t[i];
    lf += '\n';
  }
  std::string crlf;
  for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const std::size_t block = crlf.find('\r') + 1;
  ASSERT_EQ(crlf[block], '\n');
  const tagStreamed want = stream(lf, classes, ARL::kStreamBlockSize, 2);
  const tagStreamed got = stream(crlf, classes, block, 2);
  EXPECT_EQ(got.transactions, transactions.size());
  expect_same_rules(got.rules, want.rules);
  expect_same_rules(got.rules, ARL::fp_growth(as_sets(transactions), classes));
}

// The head kept is the data's first head_bytes bytes, across blocks and slices of any size, on
// one slice or on the pipeline; all of a shorter dataset; none of split transactions.
TEST(StreamRun, KeepsTheDataHead) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "m,i" + std::to_string(i % 17) + "\n";
  const ARL::ItemList classes = {"z", "m"};
  struct HeadCase {
    const char* name;
    std::size_t block_size;
    std::size_t slice_size;
    std::size_t head_bytes;
    std::string head;
  };
  const HeadCase cases[] = {
      {"none asked for", 7, 1000, 0, ""},
      {"inside the first block", 4096, 1000, 10, text.substr(0, 10)},
      {"over many blocks of the pipeline", 7, 100, 1000, text.substr(0, 1000)},
      {"over many blocks of one slice", 7, ARL::kWholeDataset, 1000, text.substr(0, 1000)},
      {"more than the data", 4096, 1000, text.size() + 1, text},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t at = 0;
    ARL::tagStreamOptions options;
    options.block_size = c.block_size;
    options.threads = 2;
    options.mining.slice_size = c.slice_size;
    options.head_bytes = c.head_bytes;
    ARL::tagStreamResult result;
    ASSERT_TRUE(ARL::fp_stream_mine(memory_reader(text, at), classes, options, result).ok);
    EXPECT_EQ(result.head, c.head);
    EXPECT_EQ(result.transaction_count, 3000u);
  }
  const ARL::TransactionList split = {{"m", "a"}, {"m", "b"}};
  std::size_t at = 0;
  ARL::tagStreamOptions options;
  options.head_bytes = 100;
  ARL::tagStreamResult result;
  ASSERT_TRUE(
      ARL::fp_stream_mine_transactions(split_reader(split, at), classes, options, result).ok);
  EXPECT_EQ(result.head, "");
}

// One line of many blocks among ordinary ones.
TEST(StreamRun, LineLongerThanManyBlocks) {
  std::mt19937 engine(43);
  ARL::TransactionList transactions = make_transactions(engine, {.transactions = 1500,
                                                                 .max_length = 6,
                                                                 .vocabulary = 30,
                                                                 .repeat_rate = 0.05,
                                                                 .empty_rate = 0.05});
  ARL::ItemList& long_one = transactions[1200];
  for (std::size_t k = 0; k < 20000; ++k) long_one.push_back(entity_name(k % 5000));
  const ARL::ItemList classes = make_classes(engine, 30);
  const std::string text = render(transactions, engine, true);
  ASSERT_GT(text.size(), 16 * std::size_t{4096});
  const tagStreamed got = stream(text, classes, 4096, 3);
  EXPECT_EQ(got.transactions, transactions.size());
  expect_same_rules(got.rules, ARL::fp_growth(as_sets(transactions), classes));
}

// A read that fails stops the run with the reader's status, whether it comes before the first
// slice is complete or while the pipeline runs.
TEST(StreamRun, FailedReadStopsTheRunWithItsStatus) {
  std::string lines;
  for (int j = 0; j < 5000; ++j) lines += "a,b\n";
  for (const std::size_t failing_block : {std::size_t{0}, std::size_t{3}, std::size_t{40}}) {
    SCOPED_TRACE("failing block " + std::to_string(failing_block));
    std::size_t blocks = 0;
    std::size_t at = 0;
    const ARL::BlockReader reader = [&](std::span<char> buffer, std::size_t& got) {
      if (blocks++ == failing_block) {
        got = 0;
        return status_error(StatusKind::io, "cannot read 'd.csv': Input/output error");
      }
      got = std::min(buffer.size(), lines.size() - at);
      std::copy_n(lines.data() + at, got, buffer.data());
      at += got;
      return status_ok();
    };
    ARL::tagStreamOptions options;
    options.block_size = 256;
    options.threads = 2;
    ARL::tagStreamResult result;
    const tagStatus status = ARL::fp_stream_mine(reader, {"a", "b"}, options, result);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.kind, StatusKind::io);
    EXPECT_EQ(status.message, "cannot read 'd.csv': Input/output error");
  }
}

// A run told to stop reads nothing more, lines or split transactions, and ends with
// status_stopped().
TEST(StreamRun, StopFlagEndsTheRunBeforeTheNextRead) {
  std::string lines;
  for (int j = 0; j < 5000; ++j) lines += "a,b\n";
  for (const std::size_t stop_after : {std::size_t{1}, std::size_t{4}}) {
    SCOPED_TRACE("stop after " + std::to_string(stop_after));
    std::atomic<bool> stop{false};
    std::size_t reads = 0;
    std::size_t at = 0;
    const ARL::BlockReader read_block = [&](std::span<char> buffer, std::size_t& got) {
      if (++reads == stop_after) stop = true;
      got = std::min(buffer.size(), lines.size() - at);
      std::copy_n(lines.data() + at, got, buffer.data());
      at += got;
      return status_ok();
    };
    const ARL::TransactionReader read_batch = [&](std::size_t most, ARL::tagSplitItems& batch) {
      if (++reads == stop_after) stop = true;
      for (std::size_t i = 0; i < most; ++i) {
        ARL::split_add_item(batch, "a");
        ARL::split_end_transaction(batch);
      }
      return status_ok();
    };
    ARL::tagStreamOptions options;
    options.block_size = 256;
    options.threads = 2;
    options.mining.slice_size = 100;
    options.stop = &stop;
    ARL::tagStreamResult result;
    for (const bool split : {false, true}) {
      reads = 0;
      stop = false;
      const tagStatus status =
          split ? ARL::fp_stream_mine_transactions(read_batch, {"a", "b"}, options, result)
                : ARL::fp_stream_mine(read_block, {"a", "b"}, options, result);
      EXPECT_FALSE(status.ok);
      EXPECT_EQ(status.kind, StatusKind::stopped);
      EXPECT_EQ(status.message, kStopped);
      EXPECT_EQ(reads, stop_after);
    }
  }
}

// The run leaves the calling thread's OpenMP team size as it found it, single slice or several.
TEST(StreamRun, LeavesTheCallersTeamSizeAlone) {
  const int before = omp_get_max_threads();
  std::string several;
  for (int j = 0; j < 3000; ++j) several += "a,b\n";
  for (const std::string& text : {std::string("a,b\n"), several}) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
      stream(text, {"a", "b"}, 512, threads);
      EXPECT_EQ(omp_get_max_threads(), before);
    }
  }
}

TEST(StreamRun, FileRunMatchesTheRunFromMemory) {
  std::mt19937 engine(47);
  const ARL::TransactionList transactions = make_transactions(engine, {.transactions = 3100,
                                                                       .max_length = 6,
                                                                       .vocabulary = 40,
                                                                       .repeat_rate = 0.05,
                                                                       .empty_rate = 0.05});
  const ARL::ItemList classes = make_classes(engine, 40);
  const std::string text = render(transactions, engine, false);
  const tagTempDir dir;
  const std::string path = dir.write("data.csv", text).string();
  ARL::tagStreamResult result;
  const tagStatus status = ARL::fp_stream_mine_file(path, classes, {}, result);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(result.transaction_count, transactions.size());
  expect_same_rules(ARL::fp_fold_rules(result.fold, classes),
                    ARL::fp_growth(as_sets(transactions), classes));

  const tagStatus missing = ARL::fp_stream_mine_file(path + ".missing", classes, {}, result);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.kind, StatusKind::io);
  EXPECT_EQ(missing.message, "cannot read '" + path + ".missing': No such file or directory");
}

}  // namespace
