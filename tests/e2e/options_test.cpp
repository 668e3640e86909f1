// The command line of lodeminer: options, the command-line mode next to the dialogue, usage
// errors, the formats as whole files, and the warnings; --help and --version of both programs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// Runs the built programs as child processes in a temporary directory and compares their standard
// output, standard error and exit status with exact text. The mine and shell helpers start
// lodeminer, directly or through sh, after the test has written the class list and dataset that
// the run reads by relative name. Larger tests derive the expected text from another run, so they
// check that two ways of asking agree. Pictures are checked through outside tools, and the PNG
// they render is decoded here, starting with this big-endian read; its unsigned cast keeps bytes
// from 0x80 up from being sign-extended into the higher bits.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
  return v;
}

// Returns the number of distinct pixel values of an 8-bit RGB or RGBA, non-interlaced PNG (what
// rsvg-convert writes), or 0 when png is not one.
std::size_t png_colours(const std::string& png) {
  // A PNG opens with 8 signature bytes and a 25-byte IHDR chunk, 33 in all, so the size check
  // makes every fixed offset read below valid. The comparison starts at 1 because the first
  // signature byte is not a letter.
  if (png.size() < 33 || png.compare(1, 3, "PNG") != 0) return 0;
  // The IHDR data starts at 16, after the signature, the chunk's length and its type: width at 16,
  // height at 20, bit depth at 24, colour type at 25 and the interlace method at 28.
  const std::uint32_t width = be32(png, 16);
  const std::uint32_t height = be32(png, 20);
  const int depth = png[24];
  const int type = png[25];
  // Colour type 2 is RGB and 6 is RGBA. At 8 bits a channel is one byte, which the byte arithmetic
  // below relies on, and without interlacing the rows come in plain order from the top.
  if (depth != 8 || (type != 2 && type != 6) || png[28] != 0) return 0;
  const std::size_t channels = type == 6 ? 4 : 3;
  std::string packed;
  // Walks the chunks from just after the signature. The bound leaves room for a chunk's length and
  // type before either is read.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    // The compressed stream may be cut across several IDAT chunks at any byte, so their data is
    // joined before it is inflated. A chunk cannot be inflated on its own.
    if (png.compare(at + 4, 4, "IDAT") == 0) packed += png.substr(at + 8, length);
    // The length field counts the data alone; length, type and checksum add 4 bytes each. A chunk
    // with 13 bytes of data thus takes 25 in the file.
    at += 12 + length;
  }
  const std::size_t stride = width * channels;
  // Each row is stored with one filter byte ahead of its pixels. An RGBA picture 10 wide has a
  // stride of 40 and 41 stored bytes a row.
  std::vector<unsigned char> raw((stride + 1) * height);
  // Holds the buffer's capacity going in, and uncompress replaces it with the number of bytes
  // written. A stream that inflates to more than the header's size promises gives an error, and so
  // 0 colours.
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK) {
    return 0;
  }
  // The filters of the first row refer to a row above it, which the PNG format defines as zeros.
  std::vector<unsigned char> previous(stride, 0);
  std::vector<unsigned char> row(stride);
  std::set<std::string> colours;
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* line = raw.data() + y * (stride + 1);
    const int filter = line[0];
    for (std::size_t x = 0; x < stride; ++x) {
      // The three neighbours are a to the left, b above and c above left. Left means one whole
      // pixel back, so that red is predicted from red; in the first pixel of a row a and c are 0.
      // They come from row and previous, which hold bytes already restored, not from the filtered
      // line.
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = previous[x];
      const int c = x >= channels ? previous[x - channels] : 0;
      int predictor = 0;
      if (filter == 1) predictor = a;
      if (filter == 2) predictor = b;
      // The sum is taken in int, so it does not wrap at 255: 200 and 100 give 150. Filter 0
      // matches none of these tests and leaves the predictor at 0.
      if (filter == 3) predictor = (a + b) / 2;
      // The Paeth filter picks the neighbour nearest to a + b - c, with ties going to a, then b.
      // For a = 10, b = 20 and c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is
      // taken.
      if (filter == 4) {
        const int p = a + b - c;
        const int pa = std::abs(p - a);
        const int pb = std::abs(p - b);
        const int pc = std::abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      // The cast keeps the sum modulo 256, as the format requires: a stored 250 with a predictor
      // of 10 restores to 4.
      row[x] = static_cast<unsigned char>(line[1 + x] + predictor);
    }
    for (std::size_t x = 0; x < stride; x += channels) {
      // A pixel is kept as its raw bytes, so in RGBA two pixels that differ only in alpha count as
      // two colours.
      colours.insert(std::string(reinterpret_cast<const char*>(row.data() + x), channels));
    }
    previous = row;
  }
  return colours.size();
}

// What the dialogue prints up to its first question. The prompt ends without a line feed, and as
// piped input is not echoed, the next output follows it directly; expected texts therefore go on
// with a line feed of their own.
const std::string kHead =
    "lodeminer - class-centred association rule miner\n"
    "================================================\n\n"
    "\n  Enter dataset filename (*.csv): ";

// Four transactions: m is in three, a in three and b in one, while m and a meet twice and m and b
// once. The last line holds a without m, which makes the confidence of a (2/3) differ from its
// overall share (3/4). The expected tables below rest on these counts, so a changed line changes
// them all.
const char* const kExampleData = "m,a\nm,a\nm,b\na\n";

// Runs lodeminer with dir as its working directory, so that names such as data.csv are found
// there. The input is what the dialogue reads when the arguments name no dataset.
tagRunResult mine(const tagTempDir& dir, std::vector<std::string> args,
                  const std::string& input = "") {
  tagRunOptions options;
  options.args = std::move(args);
  return run_program(LODEMINER_EXE, input, dir.path, options);
}

// Runs command in sh in dir, with LODEMINER set to the program.
tagRunResult shell(const tagTempDir& dir, const std::string& command) {
  tagRunOptions options;
  options.args = {"-c", command};
  // The path travels in the environment, so commands can write it as a quoted variable and it
  // needs no escaping inside the command text.
  options.env = {std::string("LODEMINER=") + LODEMINER_EXE};
  return run_program("/bin/sh", "", dir.path, options);
}

TEST(Options, HelpAndVersionAnswerWithoutTheDialogue) {
  struct Case {
    const char* program;
    std::string exe;
    std::vector<std::string> args;
    std::string starts_with;
  };
  const Case cases[] = {
      {"lodeminer", LODEMINER_EXE, {"--version"}, "lodeminer " LODE_VERSION "\n"},
      {"lodeminer", LODEMINER_EXE, {"--help"}, "Usage: lodeminer [options] [DATASET]\n"},
      {"lodeminer", LODEMINER_EXE, {"other", "--help"}, "Usage: lodeminer"},
      {"lodeforge", LODEFORGE_EXE, {"--version"}, "lodeforge " LODE_VERSION "\n"},
      {"lodeforge",
       LODEFORGE_EXE,
       {"--help"},
       "Usage: lodeforge [--seed N] [--classes FILE] [--entities FILE] [SIZE OUTPUT]\n"},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.back());
    tagRunOptions options;
    options.args = c.args;
    const tagRunResult r = run_program(c.exe, "", dir.path, options);
    EXPECT_TRUE(r.out.starts_with(c.starts_with)) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Help is compared only by its first line, so its wording can grow without breaking the test,
    // while the version output must match to the last byte. The option is the last argument in
    // each case, also where a dataset name comes before it.
    if (c.args.back() == "--version") {
      EXPECT_EQ(r.out, c.starts_with);
    }
  }
}

TEST(Options, HelpAndVersionThatCannotBeWrittenFail) {
  tagTempDir dir;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Every write to /dev/full fails with a full-device error, so the run has to notice the
    // failure and turn it into status 1. With exec the program replaces the shell, and the status
    // seen is its own.
    const tagRunResult r = shell(dir, std::string("exec \"$LODEMINER\" ") + option + " >/dev/full");
    EXPECT_EQ(r.err, "lodeminer: cannot write standard output: No space left on device\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Options, UsageErrorsExitTwoWithNothingOnStandardOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"unknown option", {"--bogus", "data.csv"}, "unknown option '--bogus'"},
      {"bad support",
       {"--support", "7", "data.csv"},
       "invalid value '7' for --support: a share above 0 and at most 1 is needed, such as 0.06 "
       "or 6%"},
      {"bad slice",
       {"--slice", "0"},
       "invalid value '0' for --slice: a whole number of at least 1, or all, is needed"},
      {"missing value", {"data.csv", "--format"}, "option '--format' needs a value"},
      {"two datasets",
       {"data.csv", "data.csv"},
       "unexpected argument 'data.csv': one dataset at a time"},
      {"an argument that drives a terminal", {"--\x1b]0;x\a"}, "unknown option '--\\033]0;x\\007'"},
  };
  tagTempDir dir;
  // The class list and the dataset are valid and present, so the arguments alone can be the reason
  // for a failure.
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", kExampleData);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input would satisfy the dialogue. Without it, an option error that went unnoticed in a
    // case without a dataset, such as --slice 0, could not show up as mined rules on standard
    // output.
    const tagRunResult r = mine(dir, c.args, "data.csv\n\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lodeminer: " + c.message + "\nTry 'lodeminer --help'.\n");
    EXPECT_EQ(r.status, 2);
  }
}

TEST(Options, CommandLineWritesTheDialoguesRulesAlone) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", kExampleData);
  const tagRunResult r = mine(dir, {"data.csv"});
  // The text format puts a blank after each item and another before the bracket, hence the two at
  // the end.
  EXPECT_EQ(r.out, "m => [ a b m  ]\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  // The argument - stands for standard input, and must give the same bytes as the named file.
  const tagRunResult piped = shell(dir, "\"$LODEMINER\" - <data.csv");
  EXPECT_EQ(piped.out, r.out);
  EXPECT_EQ(piped.status, 0);

  const tagRunResult missing = mine(dir, {"nowhere.csv"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "lodeminer: cannot read 'nowhere.csv': No such file or directory\n");
  // A file that cannot be read gives 1, while a mistake in the arguments gives 2.
  EXPECT_EQ(missing.status, 1);
}

// Writes into dir a class list of base and c1 to c5 and data.csv: 5000 generated lines, each
// of one class, four items e0 to e49 and base.
void write_generated(const tagTempDir& dir) {
  std::string classes = "base:0";
  for (int k = 1; k < 6; ++k) classes += ",c" + std::to_string(k) + ":" + std::to_string(k);
  dir.write("classes.csv", classes + "\n");
  std::string data;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same data on each
  // run. Tests choose thresholds that fit this data, so a new seed or multiplier could make them
  // drop nothing.
  unsigned state = 12345;
  for (int j = 0; j < 5000; ++j) {
    state = state * 1103515245u + 12345u;
    // The letter goes in on its own: GCC 12 at -O3 wrongly warns (-Wrestrict) of an overlapping
    // copy in "c" + std::string.
    data += 'c';
    // The low bits of such a generator repeat after short periods, so the number is taken from the
    // bits above the lowest 16.
    data += std::to_string(1 + (state >> 16) % 5);
    for (int i = 0; i < 4; ++i) {
      state = state * 1103515245u + 12345u;
      // The range grows with the position: 20, 30, 40 and 50 items. Items e0 to e19 can come from
      // all four draws and e40 to e49 only from the last, which makes some items common and others
      // rare. A line may hold the same item twice.
      data += ",e" + std::to_string((state >> 16) % (20u + 10u * static_cast<unsigned>(i)));
    }
    data += ",base\n";
  }
  dir.write("data.csv", data);
}

// Generated data over many slices: the command line and the dialogue agree under every option.
TEST(Options, CommandLineAndDialogueGiveTheSameRules) {
  tagTempDir dir;
  write_generated(dir);
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"--support", "3%"}, {"--slice", "700"}, {"--slice", "all"}, {"--support", "0.2"}};
  for (const auto& set : option_sets) {
    SCOPED_TRACE(set.empty() ? "defaults" : set[0] + " " + set[1]);
    std::vector<std::string> args = set;
    args.push_back("data.csv");
    const tagRunResult direct = mine(dir, args);
    // The same options without a dataset start the dialogue, which takes the file name from
    // standard input.
    const tagRunResult dialogue = mine(dir, set, "data.csv\n\n");
    ASSERT_EQ(direct.status, 0);
    ASSERT_EQ(dialogue.status, 0);
    // Two runs that both printed nothing would agree as well, so the rules must be there.
    EXPECT_FALSE(direct.out.empty());
    EXPECT_EQ(dialogue.out,
              kHead + "\n  Classes: 6 items\n  Transactions: 5000 items\n\n" + direct.out + "*\n");
  }
  // The thresholds change the rules.
  EXPECT_NE(mine(dir, {"data.csv"}).out, mine(dir, {"--support", "0.01", "data.csv"}).out);
}

// With a format that a machine reads, the dialogue talks on standard error, so that standard
// output holds exactly what the command line's run writes; the text format keeps its dialogue on
// standard output (above).
TEST(Options, DialogueOfAMachineFormatTalksOnStandardError) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,a:2\n");
  dir.write("data.csv", kExampleData);
  for (const char* format : {"tsv", "jsonl", "svg", "html"}) {
    SCOPED_TRACE(format);
    const tagRunResult direct = mine(dir, {"--format", format, "data.csv"});
    const tagRunResult dialogue = mine(dir, {"--format", format}, "data.csv\n\n");
    ASSERT_EQ(direct.status, 0);
    ASSERT_EQ(dialogue.status, 0);
    EXPECT_EQ(dialogue.out, direct.out);
    EXPECT_EQ(dialogue.err, kHead + "\n  Classes: 3 items\n  Transactions: 4 items\n\n*\n");
  }
}

TEST(Options, WholeDatasetRulesDoNotDependOnAnyOrder) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,k:2,n:3\n");
  // The same two baskets written in two orders of their items gave two rules once.
  dir.write("an.csv", "a,n\na,n,m\n");
  dir.write("na.csv", "n,a\na,m,n\n");
  EXPECT_EQ(mine(dir, {"--slice", "all", "an.csv"}).out,
            mine(dir, {"--slice", "all", "na.csv"}).out);

  // Ties everywhere: few items in many orders, so that a tree built in file order or in the
  // order of the items as written would pick its strongest nodes by position.
  std::mt19937 engine(29);
  const std::vector<std::string> vocabulary = {"m", "k", "n", "a", "b", "c", "d"};
  std::vector<std::vector<std::string>> baskets;
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> basket;
    for (const std::string& item : vocabulary) {
      if (engine() % 3 == 0) basket.push_back(item);
    }
    if (basket.empty()) basket.push_back("a");
    baskets.push_back(basket);
  }
  const auto basket_file = [&](const std::vector<std::vector<std::string>>& in_order) {
    std::string text;
    for (const auto& basket : in_order) {
      for (std::size_t k = 0; k < basket.size(); ++k) text += (k ? "," : "") + basket[k];
      text += "\n";
    }
    return text;
  };
  dir.write("data.csv", basket_file(baskets));
  const std::vector<std::string> formats = {"text", "tsv"};
  std::vector<std::string> want;
  for (const std::string& format : formats) {
    want.push_back(mine(dir, {"--slice", "all", "--format", format, "data.csv"}).out);
    EXPECT_FALSE(want.back().empty());
  }
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // The lines in another order, the items of each line in another order, and the same baskets
    // as order lines whose rows are shuffled within and across the baskets.
    std::vector<std::vector<std::string>> shuffled = baskets;
    std::shuffle(shuffled.begin(), shuffled.end(), engine);
    std::vector<std::string> rows;
    for (std::size_t j = 0; j < shuffled.size(); ++j) {
      std::shuffle(shuffled[j].begin(), shuffled[j].end(), engine);
      for (const std::string& item : shuffled[j]) rows.push_back(std::to_string(j) + "," + item);
    }
    std::shuffle(rows.begin(), rows.end(), engine);
    std::string order_lines = "basket,product\n";
    for (const std::string& row : rows) order_lines += row + "\n";
    dir.write("shuffled.csv", basket_file(shuffled));
    dir.write("orders.csv", order_lines);
    for (std::size_t f = 0; f < formats.size(); ++f) {
      SCOPED_TRACE(formats[f]);
      EXPECT_EQ(mine(dir, {"--slice", "all", "--format", formats[f], "shuffled.csv"}).out, want[f]);
      EXPECT_EQ(mine(dir, {"--slice", "all", "--format", formats[f], "--transaction-column",
                           "basket", "--item-column", "product", "orders.csv"})
                    .out,
                want[f]);
    }
  }
}

TEST(Options, ClassesFromAnotherFile) {
  tagTempDir dir;
  // No classes.csv is written, so the run can succeed only by reading the file the option names.
  // With a as the class, m joins its rule through the two lines they share, and b, which is in no
  // line with a, stays out.
  dir.write("other.csv", "z:0,a:1\n");
  dir.write("data.csv", kExampleData);
  const tagRunResult r = mine(dir, {"--classes", "other.csv", "data.csv"});
  EXPECT_EQ(r.out, "a => [ a m  ]\n");
  EXPECT_EQ(r.status, 0);
  const tagRunResult missing = mine(dir, {"--classes=gone\x1b.csv", "data.csv"});
  EXPECT_EQ(missing.err, "lodeminer: cannot read 'gone\\033.csv': No such file or directory\n");
  EXPECT_EQ(missing.status, 1);
}

// A UTF-8 byte order mark before the class list, as editors write one, is no part of the base
// class's name: the run is the run of the list without it, from a file, the dialogue or a pipe.
TEST(Options, AByteOrderMarkBeforeTheClassListIsDropped) {
  tagTempDir dir;
  dir.write("data.csv", "z,a,b\nUK,a,b\nz,b\nUK,a\nFR,c,z\n");
  dir.write("plain.csv", "z:0,UK:1,FR:2\n");
  dir.write("marked.csv", "\xef\xbb\xbfz:0,UK:1,FR:2\n");
  const tagRunResult want = mine(dir, {"--classes", "plain.csv", "--format", "tsv", "data.csv"});
  ASSERT_EQ(want.status, 0);
  ASSERT_EQ(want.err, "");
  const tagRunResult marked = mine(dir, {"--classes", "marked.csv", "--format", "tsv", "data.csv"});
  EXPECT_EQ(marked.out, want.out);
  EXPECT_EQ(marked.err, "");
  EXPECT_EQ(marked.status, 0);
  dir.write("classes.csv", "\xef\xbb\xbfz:0,UK:1,FR:2\n");
  const tagRunResult dialogue = mine(dir, {}, "data.csv\n\n");
  dir.write("classes.csv", "z:0,UK:1,FR:2\n");
  EXPECT_EQ(dialogue.out, mine(dir, {}, "data.csv\n\n").out);
  EXPECT_EQ(dialogue.err, "");
  tagRunOptions options;
  options.args = {"-c", std::string("'") + LODEMINER_EXE +
                            "' --classes <(cat marked.csv) --format tsv data.csv"};
  const tagRunResult piped = run_program("/bin/bash", "", dir.path, options);
  EXPECT_EQ(piped.out, want.out);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.status, 0);
}

// The classes named on the command line, or read through a pipe: every named class gets a rule,
// as after a base class that occurs nowhere.
TEST(Options, ClassesNamedInlineOrThroughAPipe) {
  tagTempDir dir;
  dir.write("data.csv", "UK,a,b\nFR,b\nUK,a\nDE,c\n");
  dir.write("based.csv", "nowhere:0,UK:1,FR:2,ES:3\n");
  const tagRunResult want = mine(dir, {"--classes", "based.csv", "--format", "tsv", "data.csv"});
  ASSERT_EQ(want.status, 0);
  EXPECT_NE(want.out.find("\nUK\ta\t"), std::string::npos);
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"--class-names", "UK,FR,ES"},
        std::vector<std::string>{"--class-names=UK:7,FR,ES:2"}}) {
    std::vector<std::string> args = names;
    args.insert(args.end(), {"--format", "tsv", "data.csv"});
    const tagRunResult named = mine(dir, args);
    EXPECT_EQ(named.out, want.out);
    EXPECT_EQ(named.err, "lodeminer: warning: class 'ES' occurs in no transaction\n");
    EXPECT_EQ(named.status, 0);
  }
  tagRunOptions options;
  options.args = {"-c", std::string("'") + LODEMINER_EXE +
                            "' --classes <(printf 'nowhere:0,UK:1,FR:2,ES:3\\n') --format tsv -q "
                            "data.csv"};
  const tagRunResult piped = run_program("/bin/bash", "", dir.path, options);
  EXPECT_EQ(piped.out, want.out);
  EXPECT_EQ(piped.status, 0) << piped.err;
  const tagRunResult both =
      mine(dir, {"--classes", "based.csv", "--class-names", "UK", "data.csv"});
  EXPECT_EQ(both.err,
            "lodeminer: --classes and --class-names both name the classes: give one of them\n"
            "Try 'lodeminer --help'.\n");
  EXPECT_EQ(both.status, 2);
}

TEST(Options, TablesHoldOneRecordPerRuleItem) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", kExampleData);
  const tagRunResult tsv = mine(dir, {"--format", "tsv", "data.csv"});
  // The leverages and convictions by hand: (2 * 4 - 3 * 3) / 16, 3 * (4 - 3) / (4 * (3 - 2));
  // (4 - 3) / 16, 3 * 3 / (4 * 2); (12 - 9) / 16, and infinite for the class itself.
  EXPECT_EQ(tsv.out,
            "class\titem\tcount\tsupport\tconfidence\tlift\tslices\tslice_count\tclass_count\t"
            "item_count\tclass_given_item\tleverage\tconviction\n"
            "m\ta\t2\t0.5\t0.6666666666666666\t0.8888888888888888\t1\t1\t3\t3\t0.6666666666666666\t"
            "-0.0625\t0.75\n"
            "m\tb\t1\t0.25\t0.3333333333333333\t1.3333333333333333\t1\t1\t3\t1\t1\t0.0625\t1.125\n"
            "m\tm\t3\t0.75\t1\t1.3333333333333333\t1\t1\t3\t3\t1\t0.1875\tinf\n");
  EXPECT_EQ(tsv.status, 0);
  const tagRunResult jsonl = mine(dir, {"--format=jsonl", "data.csv"});
  EXPECT_EQ(jsonl.out,
            "{\"class\":\"m\",\"item\":\"a\",\"count\":2,\"support\":0.5,\"confidence\":"
            "0.6666666666666666,\"lift\":0.8888888888888888,\"slices\":1,\"slice_count\":1,"
            "\"class_count\":3,\"item_count\":3,\"class_given_item\":0.6666666666666666,"
            "\"leverage\":-0.0625,\"conviction\":0.75}\n"
            "{\"class\":\"m\",\"item\":\"b\",\"count\":1,\"support\":0.25,\"confidence\":"
            "0.3333333333333333,\"lift\":1.3333333333333333,\"slices\":1,\"slice_count\":1,"
            "\"class_count\":3,\"item_count\":1,\"class_given_item\":1.0,\"leverage\":0.0625,"
            "\"conviction\":1.125}\n"
            "{\"class\":\"m\",\"item\":\"m\",\"count\":3,\"support\":0.75,\"confidence\":1.0,"
            "\"lift\":1.3333333333333333,\"slices\":1,\"slice_count\":1,\"class_count\":3,"
            "\"item_count\":3,\"class_given_item\":1.0,\"leverage\":0.1875,\"conviction\":null}\n");
  EXPECT_EQ(jsonl.status, 0);
  // Without the class's own record, the tables hold the items alone; the rule lines keep the
  // class.
  EXPECT_EQ(mine(dir, {"--no-class-record", "--format", "tsv", "data.csv"}).out,
            tsv.out.substr(0, tsv.out.rfind("m\tm\t")));
  const std::string jsonl_items =
      jsonl.out.substr(0, jsonl.out.rfind("{\"class\":\"m\",\"item\":\"m\""));
  EXPECT_EQ(mine(dir, {"--no-class-record", "--format=jsonl", "data.csv"}).out, jsonl_items);
  EXPECT_EQ(mine(dir, {"--no-class-record", "data.csv"}).out, mine(dir, {"data.csv"}).out);
}

TEST(Options, FiltersCutTheRulesInEveryFormat) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err = "";
  };
  const std::string header =
      "class\titem\tcount\tsupport\tconfidence\tlift\tslices\tslice_count\tclass_count\t"
      "item_count\tclass_given_item\tleverage\tconviction\n";
  const std::string row_a =
      "m\ta\t2\t0.5\t0.6666666666666666\t0.8888888888888888\t1\t1\t3\t3\t0.6666666666666666\t"
      "-0.0625\t0.75\n";
  const std::string row_m = "m\tm\t3\t0.75\t1\t1.3333333333333333\t1\t1\t3\t3\t1\t0.1875\tinf\n";
  // The example's rule m => [ a b m ]: a of lift 8/9 and count 2, b of lift 4/3 and count 1,
  // both in the one slice, and the class itself.
  const Case cases[] = {
      {"lift", {"--min-lift", "1"}, "m => [ b m  ]\n"},
      {"lift, the bound itself kept", {"--min-lift", "0.8888888888888888"}, "m => [ a b m  ]\n"},
      {"confidence", {"--min-confidence=50%"}, "m => [ a m  ]\n"},
      {"count", {"--min-count", "2"}, "m => [ a m  ]\n"},
      {"slices: the class alone",
       {"--min-slices", "2"},
       "m => [ m  ]\n",
       "lodeminer: warning: the filters (--min-slices 2) left no rule an item besides its "
       "class\n"},
      {"lift above every item: the class alone",
       {"--min-lift", "100", "--top", "2"},
       "m => [ m  ]\n",
       "lodeminer: warning: the filters (--min-lift 100, --top 2) left no rule an item besides "
       "its class\n"},
      {"top, the class not counted", {"-q", "--top", "1"}, "m => [ b m  ]\n"},
      // a holds more transactions with m (2 against 1); b has the higher leverage (1/16 against
      // -1/16), conviction (1.125 against 0.75) and share of its transactions with m (1 against
      // 2/3).
      {"top by count", {"--top", "1", "--rank-by", "count"}, "m => [ a m  ]\n"},
      {"top by confidence", {"--top", "1", "--rank-by=confidence"}, "m => [ a m  ]\n"},
      {"top by leverage", {"--top", "1", "--rank-by", "leverage"}, "m => [ b m  ]\n"},
      {"top by conviction", {"--top", "1", "--rank-by", "conviction"}, "m => [ b m  ]\n"},
      {"top by class_given_item",
       {"--top", "1", "--rank-by", "class_given_item"},
       "m => [ b m  ]\n"},
      {"top of more than there are", {"--top", "5"}, "m => [ a b m  ]\n"},
      {"bounds that drop nothing", {"--min-lift", "0", "--min-count", "0"}, "m => [ a b m  ]\n"},
      {"tsv", {"--format", "tsv", "--min-confidence", "0.5"}, header + row_a + row_m},
      {"jsonl",
       {"--format=jsonl", "--top", "1", "--min-lift", "0.5"},
       "{\"class\":\"m\",\"item\":\"b\",\"count\":1,\"support\":0.25,\"confidence\":"
       "0.3333333333333333,\"lift\":1.3333333333333333,\"slices\":1,\"slice_count\":1,"
       "\"class_count\":3,\"item_count\":1,\"class_given_item\":1.0,\"leverage\":0.0625,"
       "\"conviction\":1.125}\n"
       "{\"class\":\"m\",\"item\":\"m\",\"count\":3,\"support\":0.75,\"confidence\":1.0,"
       "\"lift\":1.3333333333333333,\"slices\":1,\"slice_count\":1,\"class_count\":3,"
       "\"item_count\":3,\"class_given_item\":1.0,\"leverage\":0.1875,\"conviction\":null}\n"},
  };
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  dir.write("data.csv", kExampleData);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("data.csv");
    const tagRunResult r = mine(dir, args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
  }
}

// A bound is the decimal it spells, compared exactly with the ratio of the counts: a percentage
// is not a quotient of doubles, and a ratio equal to the bound is kept however its double was
// rounded.
TEST(Options, BoundsAreTheDecimalsWritten) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> args;
    std::string out;
  };
  const auto lines = [](std::size_t count, const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += line + "\n";
    return text;
  };
  // a with m in 2 of m's 3 transactions, a in 5 of 6: a lift of exactly 4/5, whose double
  // as measured is 0.7999999999999999.
  const std::string lift_data = lines(2, "m,a") + "m,b\n" + lines(3, "a,b");
  // a in 9 of m's 1000 transactions: a confidence of exactly 9/1000.
  const std::string confidence_data = lines(9, "m,a") + lines(991, "m,b");
  // a in 7 of the slice's 1000 transactions: 7 is not above 0.007 of 1000.
  const std::string support_data = lines(7, "m,a") + lines(993, "m,b");
  const Case cases[] = {
      // b's lift is 1/2.
      {"lift equal to the bound", lift_data, {"--min-lift", "0.8"}, "m => [ a m  ]\n"},
      {"lift equal to the bound, an exponent",
       lift_data,
       {"--min-lift", "8e-1"},
       "m => [ a m  ]\n"},
      {"lift just below the bound",
       lift_data,
       {"--min-lift", "0.8000000000000000000001"},
       "m => [ m  ]\n"},
      {"confidence equal to a percentage",
       confidence_data,
       {"--support", "0.001", "--min-confidence", "0.9%"},
       "m => [ a b m  ]\n"},
      {"confidence equal to the decimal",
       confidence_data,
       {"--support", "0.001", "--min-confidence", "0.009"},
       "m => [ a b m  ]\n"},
      {"confidence below a percentage",
       confidence_data,
       {"--support", "0.001", "--min-confidence", "0.90001%"},
       "m => [ b m  ]\n"},
      {"support as a percentage", support_data, {"--support", "0.7%"}, "m => [ b m  ]\n"},
      {"support as the decimal", support_data, {"--support", "0.007"}, "m => [ b m  ]\n"},
  };
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("data.csv", c.data);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--slice", "all", "-q", "data.csv"});
    const tagRunResult r = mine(dir, args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // A warning names the bound as the decimal, not as its quotient of doubles.
  dir.write("data.csv", confidence_data);
  const tagRunResult r = mine(dir, {"--support", "0.001", "--min-confidence", "99.2%", "data.csv"});
  EXPECT_EQ(r.err,
            "lodeminer: warning: the filters (--min-confidence 0.992) left no rule an item "
            "besides its class\n");
}

// The extreme values of every numeric option, on basket lines and on order lines that stream or
// are gathered by key: each is mined as its bounds say or refused as a usage error, and no product
// of them overflows into a wrong result or a wait for ever.
TEST(Options, ExtremeNumbersAreMinedOrRefused) {
  const std::string most = "18446744073709551615";  // 2^64 - 1
  const std::string beyond = "18446744073709551616";
  const std::string all = "m => [ a b m  ]\nn => [ n  ]\n";
  const std::string classes_alone = "m => [ m  ]\nn => [ n  ]\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {{"--slice", most}, all, 0},
      {{"--slice", "9223372036854775808"}, all, 0},
      {{"--slice", "4611686018427387904"}, all, 0},
      {{"--slice", beyond}, "", 2},
      {{"--support", "4.9e-324"}, all, 0},
      {{"--support", "1e-400"}, "", 2},
      {{"--min-count", most}, classes_alone, 0},
      {{"--min-slices", most}, classes_alone, 0},
      {{"--min-count", beyond}, "", 2},
      {{"--top", most}, all, 0},
      {{"--threads", most}, all, 0},
      {{"--threads", beyond}, "", 2},
      {{"--min-lift", "1e308"}, classes_alone, 0},
      {{"--min-lift", "1e309"}, "", 2},
      {{"--min-lift", "4.9e-324"}, all, 0},
      {{"--min-confidence", "4.9e-324"}, all, 0},
  };
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,n:2\n");
  dir.write("baskets.csv", "m,a\nm,b\nn,a\n");
  dir.write("orders.csv", "basket,product\n1,m\n1,a\n2,m\n2,b\n3,n\n3,a\n");
  const std::vector<std::vector<std::string>> inputs = {
      {"baskets.csv"},
      {"--transaction-column", "basket", "--item-column", "product", "orders.csv"},
      {"--transaction-column", "basket", "--item-column", "product", "--sorted", "orders.csv"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& input : inputs) {
      std::vector<std::string> args = c.args;
      args.push_back("-q");
      args.insert(args.end(), input.begin(), input.end());
      SCOPED_TRACE(testing::PrintToString(args));
      const tagRunResult r = mine(dir, args);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
    }
  }
}

// The pieces of text between its separators sep: one more than there are separators.
std::vector<std::string> split(const std::string& text, char sep) {
  // Empty pieces are kept: a text that ends with the separator yields an empty last piece, and an
  // empty text yields one empty piece.
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

std::vector<std::string> tsv_fields(const std::string& line) { return split(line, '\t'); }

// The lines of text, which ends with a line feed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  // The closing line feed leaves an empty piece after it, which is no line: "a\nb\n" splits into
  // a, b and an empty piece, and the last is dropped.
  lines.pop_back();
  return lines;
}

// Generated data over many slices: each filtered format holds the records of the unfiltered table
// that the bounds keep, in the same order, and the text the same rules.
TEST(Options, FilteredOutputIsTheUnfilteredTableCut) {
  // The numbers repeat what args asks for, in a form the test can compute with. A 0 stands for a
  // bound that is not set, and for top it means no limit. Both must be changed together.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double lift;
    double confidence;
    std::uint64_t count;
    std::uint64_t slices;
    std::size_t top;
  };
  const Case cases[] = {
      {"lift", {"--min-lift", "1.02"}, 1.02, 0, 0, 0, 0},
      {"confidence", {"--min-confidence", "0.12"}, 0, 0.12, 0, 0, 0},
      {"count", {"--min-count", "120"}, 0, 0, 120, 0, 0},
      {"slices", {"--min-slices", "3"}, 0, 0, 0, 3, 0},
      {"top", {"--top", "3"}, 0, 0, 0, 0, 3},
      {"bounds and top",
       {"--min-lift", "0.98", "--min-slices", "2", "--top", "2"},
       0.98,
       0,
       0,
       2,
       2},
  };
  tagTempDir dir;
  write_generated(dir);
  // A low support, for rules of many items.
  const std::vector<std::string> tsv =
      lines_of(mine(dir, {"--support", "2%", "--format", "tsv", "data.csv"}).out);
  const std::vector<std::string> jsonl =
      lines_of(mine(dir, {"--support", "2%", "--format", "jsonl", "data.csv"}).out);
  // The table has a header line and jsonl has none, so record k is jsonl[k] and tsv[k + 1]. The
  // loops below index both by that rule, which makes this a condition for going on.
  ASSERT_EQ(tsv.size(), jsonl.size() + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records kept: per class, those within the bounds, then the top by lift.
    std::vector<bool> kept(jsonl.size());
    // The records of one class follow each other, so each pass handles one class from first up to
    // end and the next begins there.
    for (std::size_t first = 0; first < jsonl.size();) {
      const std::string cls = tsv_fields(tsv[first + 1])[0];
      std::size_t end = first;
      std::vector<std::pair<double, std::size_t>> others;
      for (; end < jsonl.size() && tsv_fields(tsv[end + 1])[0] == cls; ++end) {
        const std::vector<std::string> f = tsv_fields(tsv[end + 1]);
        const bool own = f[1] == cls;
        // The columns are count (2), confidence (4), lift (5) and slices (6), and a value equal to
        // its bound stays.
        const bool within = std::stoull(f[2]) >= c.count && std::stod(f[4]) >= c.confidence &&
                            std::stod(f[5]) >= c.lift && std::stoull(f[6]) >= c.slices;
        kept[end] = own || within;
        // The lift is negated so that an ascending sort puts the highest first, and equal lifts
        // fall back on the record's position. Lifts 1.1, 1.3 and 1.1 at records 4, 5 and 6 sort as
        // 5, 4, 6, and a top of 2 drops record 6.
        if (!own && within) others.emplace_back(-std::stod(f[5]), end);
      }
      std::sort(others.begin(), others.end());
      // Starts at the first item beyond the limit. The class's own record is not in others, so it
      // neither uses up a place nor gets dropped.
      for (std::size_t k = c.top; c.top > 0 && k < others.size(); ++k) {
        kept[others[k].second] = false;
      }
      first = end;
    }
    std::string want_tsv = tsv[0] + "\n";
    std::string want_jsonl;
    std::string want_text;
    std::string open_class;
    for (std::size_t k = 0; k < jsonl.size(); ++k) {
      if (!kept[k]) continue;
      const std::vector<std::string> f = tsv_fields(tsv[k + 1]);
      want_tsv += tsv[k + 1] + "\n";
      want_jsonl += jsonl[k] + "\n";
      // A new class closes the rule before it and opens its own. As a class's own record is kept,
      // a rule never disappears from the text through the filters; the last one is closed after
      // the loop.
      if (f[0] != open_class) {
        if (!open_class.empty()) want_text += " ]\n";
        want_text += f[0] + " => [ ";
        open_class = f[0];
      }
      want_text += f[1] + " ";
    }
    want_text += " ]\n";
    // Each case has to drop at least one record, or the test would also pass with the option
    // ignored.
    EXPECT_NE(std::count(kept.begin(), kept.end(), false), 0);
    // The first pair is spelled out because the element type of the list is deduced from it; the
    // bare braces after it are then converted to that type.
    for (const auto& [format, want] :
         {std::pair{"tsv", want_tsv}, {"jsonl", want_jsonl}, {"text", want_text}}) {
      SCOPED_TRACE(format);
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--support", "2%", "--format", format, "data.csv"});
      const tagRunResult r = mine(dir, args);
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.status, 0);
    }
  }
}

TEST(Options, SvgIsWellFormedAndRendersInColour) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,k:2\n");
  // The item <&> is markup unless it is escaped, and the last line holds a byte that is not UTF-8
  // and a control character, neither of which XML accepts as it stands.
  dir.write("data.csv", "m,a\nm,a\nm,b\na\nk,b\nk,b,<&>\nk,\xff\x1b\n");
  const tagRunResult r = shell(dir,
                               "\"$LODEMINER\" --format svg data.csv >rules.svg && "
                               "xmllint --noout rules.svg && rsvg-convert -o rules.png rules.svg");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // A picture drawn in two colours at most, such as black on white, fails here, as does a file
  // that png_colours cannot read.
  EXPECT_GT(png_colours(dir.read("rules.png")), 2u);
  const std::string svg = dir.read("rules.svg");
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
  // The ampersand and both angle brackets appear as entities, in the arrow as well as in the
  // item's name.
  EXPECT_NE(svg.find("<title>k =&gt; &lt;&amp;&gt;: count 1"), std::string::npos);
}

// The report holds the heatmap that --format svg draws and the records that --format tsv writes,
// with and without the rules' own classes, and the program's version.
TEST(Options, HtmlHoldsTheSvgsHeatmapAndTheTsvsRecords) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,k:2\n");
  dir.write("data.csv", "m,a\nm,a\nm,b\na\nk,b\nk,b,<&>\nk,\xff\x1b\n");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--no-class-record", "--top", "1", "--title", "T & <t>"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--format", "html", "data.csv"});
    const tagRunResult html = mine(dir, args);
    ASSERT_EQ(html.status, 0);
    EXPECT_EQ(html.err, "");
    EXPECT_TRUE(html.out.starts_with("<!DOCTYPE html>\n")) << html.out.substr(0, 100);
    EXPECT_NE(html.out.find("<dd>lodeminer " LODE_VERSION "</dd>"), std::string::npos);

    // The heatmap's labels of classes lead to their charts; the picture is the same.
    args[args.size() - 2] = "svg";
    std::string svg = mine(dir, args).out;
    svg.erase(0, svg.find('\n') + 1);
    const std::size_t from = html.out.find("<svg ");
    std::string inline_svg = html.out.substr(from, html.out.find("</svg>\n", from) + 7 - from);
    for (const std::string rule : {"0", "1"}) {
      const std::string anchor = " class=\"lm-rule\" data-rule=\"" + rule + "\" tabindex=\"0\"";
      const std::size_t at = inline_svg.find(anchor);
      ASSERT_NE(at, std::string::npos) << rule;
      inline_svg.erase(at, anchor.size());
    }
    EXPECT_EQ(inline_svg, svg);

    args[args.size() - 2] = "tsv";
    const std::string tsv = mine(dir, args).out;
    const auto records = static_cast<std::size_t>(std::count(tsv.begin(), tsv.end(), '\n') - 1);
    EXPECT_NE(html.out.find("<dt>records</dt><dd>" + std::to_string(records) + "</dd>"),
              std::string::npos);
  }
}

// The report grows with its records, not with the transactions they were counted over.
TEST(Options, HtmlGrowsWithTheRecordsNotTheTransactions) {
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,k:2\n");
  std::string baskets;
  for (int k = 0; k < 50; ++k) baskets += "m,a,b\nk,b,c\nm,c\n";
  std::string more;
  for (int k = 0; k < 100; ++k) more += baskets;
  dir.write("few.csv", baskets);
  dir.write("many.csv", more);
  const std::string few = mine(dir, {"--format", "html", "--slice", "all", "few.csv"}).out;
  const std::string many = mine(dir, {"--format", "html", "--slice", "all", "many.csv"}).out;
  ASSERT_GT(few.size(), 1000u);
  // Only the counts' digits differ.
  EXPECT_LT(many.size(), few.size() + 200) << few.size();
}

// Returns the number in the attribute name="..." of the svg element of svg, or -1.
long svg_size(const std::string& svg, const std::string& name) {
  const std::size_t element = svg.find("<svg ");
  // The blank before the name keeps stroke-width from passing for width.
  const std::size_t at = svg.find(" " + name + "=\"", element);
  if (element == std::string::npos || at == std::string::npos) return -1;
  // Skips the blank, the name, the equals sign and the quote, which are the name's length plus 3.
  // The conversion stops at the first character that is not a digit.
  return std::stol(svg.substr(at + name.size() + 3));
}

// Heatmaps of names that would hide or break in a picture, of more items than a row can hold and
// of more rules than a column can: well-formed, rendered, and within the pixels a renderer takes.
TEST(Options, SvgOfAnyRulesIsWellFormedAndBounded) {
  struct Case {
    const char* name;
    std::string classes;
    std::string data;
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  // The class and 2000 other items make a rule of 2001, of which 40 are drawn, so the picture has
  // to report 1961 more.
  std::string wide = "m";
  for (int i = 0; i < 2000; ++i) wide += ",item number " + std::to_string(i);
  std::string tall_classes = "z:0";
  std::string tall;
  // Classes c1 to c2999 each share one line with x and give 2999 rules. The picture draws 200 and
  // reports 2799 more.
  for (int k = 1; k < 3000; ++k) {
    tall_classes += ",c" + std::to_string(k) + ":" + std::to_string(k);
    tall += "c" + std::to_string(k) + ",x\n";
  }
  // A name far longer than a label: the picture is expected to show 40 letters and an ellipsis.
  const std::string long_name(300, 'n');
  const Case cases[] = {
      {"names with blanks, controls, markup and bytes XML cannot hold",
       "z:0,cream cheese :1,\x1b[31m:2\n",
       "cream cheese , lead,tail ,<&>\"'\n\x1b[31m,\x01\xff\xfe,\xef\xbf\xbf," + long_name +
           "\ncream cheese ,\xc2\xa0nbsp\n",
       {"--min-count", "1", "--top", "9"},
       {"&apos;cream cheese &apos;", "&apos; lead&apos;", "&apos;tail &apos;",
        "&lt;&amp;&gt;&quot;&apos;", "\\033[31m", "\\001\\377\\376", "\xef\xbf\xbd",
        "&apos;\xc2\xa0nbsp&apos;", std::string(40, 'n') + "\xe2\x80\xa6",
        "a&amp;b &lt;c&gt;.csv: 3 transactions, 2 rules",
        "support above 0.06 of each slice of 1000 transactions; count at least 1; top 9 items",
        ">the rule's class<", ">not in the rule<"}},
      {"a rule of 2001 items",
       "z:0,m:1\n",
       wide + "\n" + wide + "\n",
       {},
       {"a&amp;b &lt;c&gt;.csv: 2 transactions, 1 rules", "1961 more items not shown"}},
      {"2999 rules", tall_classes + "\n", tall, {"--slice", "all"}, {"2799 more rules not shown"}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("classes.csv", c.classes);
    // The file's name appears in the picture's heading, so it carries markup characters too, and
    // the command has to quote it for the shell.
    dir.write("a&b <c>.csv", c.data);
    std::string command = "\"$LODEMINER\" --format svg";
    // These go into the command unquoted, so a case's arguments must not hold blanks or characters
    // special to the shell.
    for (const std::string& arg : c.args) command += " " + arg;
    const tagRunResult r = shell(dir, command +
                                          " 'a&b <c>.csv' >rules.svg && xmllint --noout "
                                          "rules.svg && rsvg-convert -o rules.png rules.svg");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(png_colours(dir.read("rules.png")), 2u);
    const std::string svg = dir.read("rules.svg");
    for (const std::string& text : c.shown) {
      EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    for (const char* side : {"width", "height"}) {
      SCOPED_TRACE(side);
      // A missing attribute reads as -1 and fails here too.
      EXPECT_GT(svg_size(svg, side), 0);
      EXPECT_LE(svg_size(svg, side), 32767);
    }
  }
}

// Baskets in which the classes m and k, and the base class z, are held by more rows than the items.
const char* const kSlideClasses = "z:0,m:1,k:2\n";
const char* const kSlideData = "m,a,z\nm,a,k,z\nm,a,k,z\nm,b,z\nk,b,z\nk,b,z\nk,c,z\nc,z\n";

// The heatmap of kSlideData titled "Baskets <week 1>": the lift in each cell of an item (white on
// the dark red of 2, black elsewhere, none in the grey of a rule's own class), the items' columns
// a, b, c first, then the classes' in class-list order z, m, k.
const char* const kSlideSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="559" height="188" viewBox="0 0 559 188" font-family="sans-serif" font-size="12">
<title>lodeminer rules of Baskets &lt;week 1&gt;: lift of each class's items</title>
<defs><pattern id="absent" width="6" height="6" patternUnits="userSpaceOnUse"><rect width="6" height="6" fill="#f2f2f2"/><path d="M0,6 L6,0 M-1,1 L1,-1 M5,7 L7,5" stroke="#c4c4c4" stroke-width="1.5"/></pattern></defs>
<rect width="100%" height="100%" fill="#ffffff"/>
<text x="12" y="26" font-size="14" font-weight="bold">Baskets &lt;week 1&gt;: 8 transactions, 2 rules</text>
<text x="12" y="44">support above 0.06 of each slice of 1000 transactions</text>
<text transform="translate(48,70) rotate(-90)">a</text>
<text transform="translate(84,70) rotate(-90)">b</text>
<text transform="translate(120,70) rotate(-90)">c</text>
<text transform="translate(156,70) rotate(-90)">z</text>
<text transform="translate(192,70) rotate(-90)">m</text>
<text transform="translate(228,70) rotate(-90)">k</text>
<text x="20" y="89" text-anchor="end">m</text>
<rect x="26" y="76" width="216" height="18" fill="url(#absent)"><title>m: items not in the rule</title></rect>
<rect x="26" y="76" width="36" height="18" fill="#b2182b" stroke="#ffffff"><title>m =&gt; a: count 3, support 0.375, confidence 0.75, lift 2, in 1 of 1 slices</title></rect>
<rect x="206" y="76" width="36" height="18" fill="#b8cee4" stroke="#ffffff"><title>m =&gt; k: count 2, support 0.25, confidence 0.5, lift 0.8, in 1 of 1 slices</title></rect>
<rect x="170" y="76" width="36" height="18" fill="#8c8c8c" stroke="#ffffff"><title>m =&gt; m (the rule's class): count 4, support 0.5, confidence 1, lift 2, in 1 of 1 slices</title></rect>
<rect x="134" y="76" width="36" height="18" fill="#ffffff" stroke="#ffffff"><title>m =&gt; z: count 4, support 0.5, confidence 1, lift 1, in 1 of 1 slices</title></rect>
<text x="20" y="107" text-anchor="end">k</text>
<rect x="26" y="94" width="216" height="18" fill="url(#absent)"><title>k: items not in the rule</title></rect>
<rect x="26" y="94" width="36" height="18" fill="#f8e9eb" stroke="#ffffff"><title>k =&gt; a: count 2, support 0.25, confidence 0.4, lift 1.067, in 1 of 1 slices</title></rect>
<rect x="62" y="94" width="36" height="18" fill="#f8e9eb" stroke="#ffffff"><title>k =&gt; b: count 2, support 0.25, confidence 0.4, lift 1.067, in 1 of 1 slices</title></rect>
<rect x="98" y="94" width="36" height="18" fill="#b8cee4" stroke="#ffffff"><title>k =&gt; c: count 1, support 0.125, confidence 0.2, lift 0.8, in 1 of 1 slices</title></rect>
<rect x="206" y="94" width="36" height="18" fill="#8c8c8c" stroke="#ffffff"><title>k =&gt; k (the rule's class): count 5, support 0.625, confidence 1, lift 1.6, in 1 of 1 slices</title></rect>
<rect x="170" y="94" width="36" height="18" fill="#b8cee4" stroke="#ffffff"><title>k =&gt; m: count 2, support 0.25, confidence 0.4, lift 0.8, in 1 of 1 slices</title></rect>
<rect x="134" y="94" width="36" height="18" fill="#ffffff" stroke="#ffffff"><title>k =&gt; z: count 5, support 0.625, confidence 1, lift 1, in 1 of 1 slices</title></rect>
<g font-size="10" text-anchor="middle" fill="#000000" pointer-events="none">
<text x="44" y="89" fill="#ffffff">2.00</text>
<text x="224" y="89">0.80</text>
<text x="152" y="89">1.00</text>
<text x="44" y="107">1.07</text>
<text x="80" y="107">1.07</text>
<text x="116" y="107">0.80</text>
<text x="188" y="107">0.80</text>
<text x="152" y="107">1.00</text>
</g>
<text x="12" y="153">lift</text>
<rect x="52" y="140" width="18" height="18" fill="#b8cee4" stroke="#999999"><title>lift 0.8</title></rect>
<text x="61" y="172" text-anchor="middle">0.8</text>
<rect x="70" y="140" width="18" height="18" fill="#dce7f2" stroke="#999999"><title>lift 0.8971</title></rect>
<rect x="88" y="140" width="18" height="18" fill="#fefdfd" stroke="#999999"><title>lift 1.006</title></rect>
<rect x="106" y="140" width="18" height="18" fill="#f2d7da" stroke="#999999"><title>lift 1.128</title></rect>
<rect x="124" y="140" width="18" height="18" fill="#e5b1b7" stroke="#999999"><title>lift 1.265</title></rect>
<text x="133" y="172" text-anchor="middle">1.265</text>
<rect x="142" y="140" width="18" height="18" fill="#d88b94" stroke="#999999"><title>lift 1.418</title></rect>
<rect x="160" y="140" width="18" height="18" fill="#cb6471" stroke="#999999"><title>lift 1.591</title></rect>
<rect x="178" y="140" width="18" height="18" fill="#bf3e4e" stroke="#999999"><title>lift 1.784</title></rect>
<rect x="196" y="140" width="18" height="18" fill="#b2182b" stroke="#999999"><title>lift 2</title></rect>
<text x="205" y="172" text-anchor="middle">2</text>
<rect x="238" y="140" width="18" height="18" fill="#8c8c8c" stroke="#999999"><title>the rule's class</title></rect>
<text x="262" y="153">the rule's class</text>
<rect x="396" y="140" width="18" height="18" fill="url(#absent)" stroke="#999999"><title>not in the rule</title></rect>
<text x="420" y="153">not in the rule</text>
</svg>
)svg";

TEST(Options, SvgForASlideIsTitledWithTheLiftsInItsCellsAndTheClassesLast) {
  tagTempDir dir;
  dir.write("classes.csv", kSlideClasses);
  dir.write("data.csv", kSlideData);
  const tagRunResult r = shell(dir,
                               "\"$LODEMINER\" --format svg --title 'Baskets <week 1>' data.csv "
                               ">rules.svg && xmllint --noout rules.svg && "
                               "rsvg-convert -o rules.png rules.svg");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("rules.svg"), kSlideSvg);
  EXPECT_GT(png_colours(dir.read("rules.png")), 2u);
}

TEST(Options, SvgTitleIsTheDatasetsFileNameOrTheTitleGiven) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    // The heading's text, and the document's title between "lodeminer rules" and ": lift".
    std::string heading;
    std::string title;
  };
  const Case cases[] = {
      {"a path with folders",
       {"--format", "svg", "sub/dir/data.csv"},
       "",
       "data.csv: 8 transactions, 2 rules",
       " of data.csv"},
      {"a path with folders typed in the dialogue",
       {"--format", "svg"},
       "sub/dir/data.csv\n\n",
       "data.csv: 8 transactions, 2 rules",
       " of data.csv"},
      {"standard input",
       {"--format", "svg", "-"},
       kSlideData,
       "standard input: 8 transactions, 2 rules",
       " of standard input"},
      {"a title given",
       {"--format", "svg", "--title", "Q3 & Q4", "sub/dir/data.csv"},
       "",
       "Q3 &amp; Q4: 8 transactions, 2 rules",
       " of Q3 &amp; Q4"},
      {"a title given for standard input",
       {"--format=svg", "--title=Q3", "-"},
       kSlideData,
       "Q3: 8 transactions, 2 rules",
       " of Q3"},
      {"a title of a control byte, which XML cannot hold, and a backslash",
       {"--format", "svg", "--title", "\x1b[2J \\", "sub/dir/data.csv"},
       "",
       "\xef\xbf\xbd[2J \\: 8 transactions, 2 rules",
       " of \xef\xbf\xbd[2J \\"},
      {"an empty title: the counts alone",
       {"--format", "svg", "--title", "", "sub/dir/data.csv"},
       "",
       "8 transactions, 2 rules",
       ""},
  };
  tagTempDir dir;
  std::filesystem::create_directories(dir.path / "sub" / "dir");
  dir.write("classes.csv", kSlideClasses);
  dir.write("sub/dir/data.csv", kSlideData);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagRunResult r = mine(dir, c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<text x=\"12\" y=\"26\" font-size=\"14\" font-weight=\"bold\">" +
                         c.heading + "</text>\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find("\n<title>lodeminer rules" + c.title + ": lift of each class's items</title>\n"),
        std::string::npos)
        << r.out;
  }
  // The other formats have no title: --title changes none of their bytes.
  for (const char* format : {"text", "tsv", "jsonl"}) {
    SCOPED_TRACE(format);
    const tagRunResult titled = mine(dir, {"--format", format, "--title", "T", "sub/dir/data.csv"});
    EXPECT_EQ(titled.out, mine(dir, {"--format", format, "sub/dir/data.csv"}).out);
    EXPECT_EQ(titled.status, 0);
  }
}

// A class of a long name whose rule holds 40 items of long names: the picture holds each name
// whole a bounded number of times, so that its size is the names' total and a bounded text per
// cell, not the class's name once in every cell (a 2 MB name once made an 82 MB picture).
TEST(Options, SvgOfLongNamesGrowsWithTheNamesNotWithTheCells) {
  constexpr int kItems = 40;
  const std::string name = "c" + std::string(100000, 'c');
  std::string line = name;
  std::size_t names = name.size();
  for (int i = 0; i < kItems; ++i) {
    const std::string item = "i" + std::to_string(i) + std::string(2000, 'n');
    line += "," + item;
    names += item.size();
  }
  tagTempDir dir;
  dir.write("classes.csv", "z:0," + name + ":1\n");
  dir.write("data.csv", line + "\n" + line + "\nz\n");
  const tagRunResult r = shell(dir,
                               "\"$LODEMINER\" --format svg data.csv >rules.svg && xmllint --noout "
                               "rules.svg && rsvg-convert -o rules.png rules.svg");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string svg = dir.read("rules.svg");
  // Every item has its cell, whose tooltip names the class and the item cut.
  EXPECT_NE(svg.find("<title>c" + std::string(39, 'c') + "\xe2\x80\xa6 =&gt; i39" +
                     std::string(37, 'n') + "\xe2\x80\xa6: count 2,"),
            std::string::npos);
  EXPECT_NE(svg.find(">1 more items not shown"), std::string::npos);
  EXPECT_LT(svg.size(), 2 * names + 500 * kItems + 20000) << svg.size() << " bytes of " << names;
  EXPECT_GT(png_colours(dir.read("rules.png")), 2u);
}

TEST(Options, WarningsGoToStandardErrorAndQuietSilencesThem) {
  struct Case {
    const char* name;
    std::string classes;
    std::string warnings;
  };
  const Case cases[] = {
      {"all found", "z:0,m:1", ""},
      {"only the base class", "z:0",
       "lodeminer: warning: the class list 'classes.csv' holds only its base class 'z', which "
       "gets no rule\n"},
      {"only the base class, twice", "z:0,z:1",
       "lodeminer: warning: the class list 'classes.csv' holds only its base class 'z', which "
       "gets no rule\n"
       "lodeminer: warning: class 'z' is listed more than once in 'classes.csv'\n"},
      {"a class in no transaction", "z:0,m:1,q:2",
       "lodeminer: warning: class 'q' occurs in no transaction\n"},
      {"a class listed twice", "z:0,m:1,m:2",
       "lodeminer: warning: class 'm' is listed more than once in 'classes.csv'\n"},
      {"an empty class list", "",
       "lodeminer: warning: the class list 'classes.csv' holds no class\n"},
      {"case differs", "z:0,M:1",
       "lodeminer: warning: class 'M' occurs in no transaction; did you mean 'm'?\n"},
      {"blanks around", "z:0, m :1",
       "lodeminer: warning: class ' m ' occurs in no transaction; did you mean 'm'?\n"},
      {"a header line", "class:id,name:0",
       "lodeminer: warning: class 'name' occurs in no transaction\n"},
      {"names escaped", "z:0,\x1b[2J:1,A\xff:2",
       "lodeminer: warning: class '\\033[2J' occurs in no transaction\n"
       "lodeminer: warning: class 'A\\377' occurs in no transaction; did you mean 'a\\377'?\n"},
  };
  tagTempDir dir;
  // The extra line gives class A\xff a near match: letter case is ignored in the suggestion while
  // the byte that is no letter stays as it is. The base class z is in no line, yet no case expects
  // a warning for that.
  dir.write("data.csv", std::string(kExampleData) + "a\xff\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("classes.csv", c.classes + "\n");
    const tagRunResult loud = mine(dir, {"data.csv"});
    const tagRunResult quiet = mine(dir, {"--quiet", "data.csv"});
    EXPECT_EQ(loud.err, c.warnings);
    EXPECT_EQ(quiet.err, "");
    // Silencing the warnings must leave the rules as they were.
    EXPECT_EQ(loud.out, quiet.out);
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(quiet.status, 0);
    // The dialogue warns the same.
    EXPECT_EQ(mine(dir, {}, "data.csv\n\n").err, c.warnings);
  }
}

// A file whose items are separated by other bytes than the delimiter reads as one item per line;
// the warning names the tabs, semicolons or commas its lines hold most, blanks only when they hold
// none of those, as item names hold blanks. One line, or the delimiter anywhere, is no sign.
TEST(Options, OtherSeparatorsAreWarnedOf) {
  struct Case {
    const char* name;
    std::string data;
    std::string warnings;
    std::vector<std::string> args = {};
  };
  const Case cases[] = {
      {"blanks", "39 12 7\n12 7\n",
       "every transaction is one item: is the file separated by blanks?"},
      {"tabs", "39\t12\n12\t7 x\n",
       "every transaction is one item: is the file separated by tabs?"},
      {"semicolons", "a;b;c\r\nb;c\r\n",
       "every transaction is one item: is the file separated by semicolons?"},
      {"one line", "39 12 7\n", ""},
      {"a comma somewhere", "39 12 7\n12,7\n", ""},
      {"one item a line", "39\n12\n", ""},
      // With --delimiter, that byte is the item separator: blanks read with a blank are no sign,
      // tabs read with semicolons are.
      {"blanks read with a blank delimiter", "39 12 7\n12 7\n", "", {"--delimiter", " "}},
      {"tabs read with a semicolon delimiter",
       "39\t12\n12\t7 x\n",
       "every transaction is one item: is the file separated by tabs?",
       {"--delimiter", ";"}},
      {"semicolons read with a tab delimiter",
       "a;b;c\r\nb;c\r\n",
       "every transaction is one item: is the file separated by semicolons?",
       {"--delimiter=tab"}},
      // Commas are counted when they are not the delimiter, and names with blanks in them do not
      // outvote the bytes between the names.
      {"commas read with a semicolon delimiter",
       "12,7\n7,39,12\n",
       "every transaction is one item: is the file separated by commas?",
       {"--delimiter", ";"}},
      {"names with blanks separated by commas",
       "whole milk,other vegetables,rolls or buns\nsoft cream cheese,12\n",
       "every transaction is one item: is the file separated by commas?",
       {"--delimiter", ";"}},
      {"names with blanks separated by tabs",
       "whole milk\tother vegetables\trolls or buns\nsoft cream cheese\t12\n",
       "every transaction is one item: is the file separated by tabs?"},
      {"commas outnumbered by semicolons",
       "a;b;2,5\nb;c;1,5\n",
       "every transaction is one item: is the file separated by semicolons?",
       {"--delimiter", "|"}},
      {"commas and blanks read with a blank delimiter",
       "12,7 39\n7,12\n",
       "",
       {"--delimiter", " "}},
  };
  tagTempDir dir;
  dir.write("classes.csv", "7:0,12:1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("data.csv", c.data);
    std::vector<std::string> args = c.args;
    args.push_back("data.csv");
    // Each case's classes are absent unless the lines are cut into items.
    const tagRunResult loud = mine(dir, args);
    if (!c.warnings.empty()) {
      EXPECT_TRUE(loud.err.ends_with("lodeminer: warning: " + c.warnings + "\n")) << loud.err;
    } else {
      EXPECT_EQ(loud.err.find("every transaction is one item"), std::string::npos) << loud.err;
    }
    args.insert(args.begin(), "--quiet");
    EXPECT_EQ(mine(dir, args).err, "");
    EXPECT_EQ(loud.status, 0);
  }
}

// A file written with another delimiter gives the comma file's bytes when --delimiter names it:
// runs of it are one, it is ignored at either end of a line, and a comma is then an item's byte
// like any other. Several slices, CR LF line ends and every output format.
TEST(Options, DelimiterReadsAsCommasDo) {
  std::string data;
  for (int j = 0; j < 2500; ++j) {
    data += j % 7 == 0 ? ",,m,,a," : (j % 3 == 0 ? "m,b" : "a,c,m");
    data += j % 5 == 0 ? "\r\n" : "\n";
  }
  // The last line has no line feed, and it still counts as a transaction.
  data += "x,m";
  tagTempDir dir;
  dir.write("classes.csv", "z:0,m:1,a:2\n");
  dir.write("data.csv", data);
  struct Case {
    // The name is what --delimiter is given and the byte is what the file holds. They differ for
    // the tab, which is passed as a word.
    const char* name;
    char byte;
  };
  const Case cases[] = {{";", ';'}, {"tab", '\t'}, {" ", ' '}, {"|", '|'}};
  for (const char* format : {"text", "tsv"}) {
    const tagRunResult want = mine(dir, {"--format", format, "data.csv"});
    ASSERT_EQ(want.status, 0);
    ASSERT_NE(want.out, "");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ", delimiter '" + c.name + "'");
      std::string other = data;
      // None of the replacement bytes occurs in the data already, so the two files differ in their
      // delimiter alone.
      std::replace(other.begin(), other.end(), ',', c.byte);
      dir.write("other.csv", other);
      const tagRunResult r = mine(dir, {"--format", format, "--delimiter", c.name, "other.csv"});
      EXPECT_EQ(r.out, want.out);
      EXPECT_EQ(r.err, want.err);
      EXPECT_EQ(r.status, 0);
    }
  }
  // A comma is an item's byte under another delimiter: "m,a" is one item, so m has no rule items.
  dir.write("semi.csv", "m,a;m\nm,a\n");
  const tagRunResult r = mine(dir, {"--delimiter", ";", "-q", "semi.csv"});
  EXPECT_EQ(r.out, "m => [ m m,a  ]\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
