/*
 * Runs the lodeforge executable in temporary directories and compares its standard output,
 * standard error, exit status and files with exact expected values. The first tests feed answers
 * to the prompts on standard input, check the dialogue and its refusals, and hand one generated
 * dataset to lodeminer. The seed tests mostly pass arguments instead and compare datasets byte for
 * byte, which works because a given seed fixes the output. Where a run must change nothing, the
 * directory is snapshotted after its setup and again after the run. Shell wrappers supply what
 * run_program is not asked for here, namely a redirect to a full device and a memory limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

// The build must define these three macros as values a path can be made from; without them the
// file does not compile.
const std::filesystem::path kLodeforge = LODEFORGE_EXE;
const std::filesystem::path kLodeminer = LODEMINER_EXE;
const std::filesystem::path kExamples = LODE_EXAMPLES_DIR;

// The dialogue texts are compared byte for byte, so spaces, the underline and blank lines all
// count.
const std::string kBanner =
    "lodeforge - random test dataset maker for lodeminer\n"
    "===================================================\n\n";
const std::string kSizePrompt = "  Enter the dataset size |T|: ";
const std::string kNamePrompt = "\n  Enter output filename (*.csv): ";
// Answers arrive through standard input and are not echoed, so a full dialogue prints just the
// banner and the two prompts back to back. The line break between the prompts is the one that
// begins kNamePrompt.
const std::string kBothPrompts = kBanner + kSizePrompt + kNamePrompt;

// Ids are the positions 0 to 3, as the program demands; a refusal case below swaps two of them to
// show it.
const std::string kClasses = "everyday:0,breakfast:1,baking:2,party:3\n";
// The number after each name is a class id of kClasses: flour:2 belongs to baking, balloons:3 to
// party. Each class has at least one entity, and no name is also a class name.
const std::string kEntities = "milk:0,eggs:0,granola:1,bagels:1,flour:2,sugar:2,balloons:3\n";

// Counts the line feeds between lines and adds one, since a dataset ends without a line feed:
// "a\nb" gives 2. Empty text is tested first because the same sum would give 1 for it. Text that
// does end in a line feed counts one line too many.
std::size_t count_lines(const std::string& dataset) {
  return dataset.empty()
             ? 0
             : 1 + static_cast<std::size_t>(std::count(dataset.begin(), dataset.end(), '\n'));
}

TEST(LodeforgeRun, AcceptedAnswersWriteTheDatasetAfterTheDialogue) {
  struct Case {
    // Label for SCOPED_TRACE, so that a failed check names its case.
    const char* name;
    std::string input;
  };
  // Line ends and blanks both separate the answers, and end of input may close the last one. In
  // the last case the name stops at the blank, so the dataset must be in out.csv and " and more"
  // is left unused.
  const Case cases[] = {
      {"one answer per line", "25\nout.csv\n"},
      {"both answers on one line", "25 out.csv\n"},
      {"no final line end", "25\nout.csv"},
      {"blank lines before the answers", "\n\n25\n\nout.csv\n"},
      {"name cut at the first blank", "25\nout.csv and more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps the out.csv of one case from satisfying the checks of
    // the next.
    tagTempDir dir;
    dir.write("classes.csv", kClasses);
    dir.write("entities.csv", kEntities);
    // No seed is given, so the content differs between runs and only its shape can be checked.
    const tagRunResult run = run_program(kLodeforge, c.input, dir.path);
    EXPECT_EQ(run.out, kBothPrompts);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    const std::string dataset = dir.read("out.csv");
    EXPECT_EQ(count_lines(dataset), 25u);
    // 25 lines have 24 line feeds between them and none at the end, the form count_lines relies
    // on.
    EXPECT_NE(dataset.back(), '\n');
  }
}

// Zero is a valid size, not a refusal: the run succeeds and the old content has to go.
TEST(LodeforgeRun, SizeZeroEmptiesTheOutputFile) {
  tagTempDir dir;
  dir.write("classes.csv", kClasses);
  dir.write("entities.csv", kEntities);
  dir.write("out.csv", "an old dataset\n");
  const tagRunResult run = run_program(kLodeforge, "0\nout.csv\n", dir.path);
  EXPECT_EQ(run.out, kBothPrompts);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // Checked before reading, so that a deleted file is not mistaken for an emptied one.
  ASSERT_TRUE(std::filesystem::exists(dir.path / "out.csv"));
  EXPECT_EQ(dir.read("out.csv"), "");
}

// The expected standard output shows how far each run got. A bad size stops it before the name
// prompt, while faults in the lists or the output file are reported after both prompts.
TEST(LodeforgeRun, RefusalsSayWhyExitWithOneAndChangeNoFile) {
  struct Case {
    const char* name;
    std::string input;
    const char* classes;   // nullptr leaves the file out
    const char* entities;  // nullptr leaves the file out
    // The exact dialogue printed before the refusal.
    std::string out;
    std::string err;
  };
  const std::string size_prompt = kBanner + kSizePrompt;
  // The upper bound is 2^63 and is itself allowed.
  const std::string bad_size =
      "lodeforge: the dataset size must be a whole number from 0 to 9223372036854775808\n";
  // The sizes sit around the limits. 2^63 + 1 still fits an unsigned 64-bit integer, so a range
  // check has to refuse it; 2^64 would wrap to 0 there. 2^63 itself is paired with a missing
  // entity list, so the run proves the size was taken without starting to write that many lines.
  // Likewise class id 4294967298 is 2^32 + 2, which cut to 32 bits would be 2, the right position.
  // The first entity list with bad ids holds three faults, and the following cases drop them one
  // by one, so the earliest must be the one reported.
  const Case cases[] = {
      {"letters for the size", "many\nout.csv\n", kClasses.c_str(), kEntities.c_str(), size_prompt,
       bad_size},
      {"negative size", "-3\nout.csv\n", kClasses.c_str(), kEntities.c_str(), size_prompt,
       bad_size},
      {"size above 2^63", "9223372036854775809\nout.csv\n", kClasses.c_str(), kEntities.c_str(),
       size_prompt, bad_size},
      {"size beyond 64 bits", "99999999999999999999\nout.csv\n", kClasses.c_str(),
       kEntities.c_str(), size_prompt, bad_size},
      {"letters after the digits", "12abc\nout.csv\n", kClasses.c_str(), kEntities.c_str(),
       size_prompt, bad_size},
      // The dialogue reads SIZE as the command line does: digits alone, from 0 to 2^63.
      {"a plus sign", "+5\nout.csv\n", kClasses.c_str(), kEntities.c_str(), size_prompt, bad_size},
      {"size 2^64", "18446744073709551616\nout.csv\n", kClasses.c_str(), kEntities.c_str(),
       size_prompt, bad_size},
      {"size 2^63 taken, then the entity list missing", "9223372036854775808\nout.csv\n",
       kClasses.c_str(), nullptr, kBothPrompts,
       "lodeforge: cannot read 'entities.csv': No such file or directory\n"},
      {"no input at all", "", kClasses.c_str(), kEntities.c_str(), size_prompt,
       "lodeforge: no dataset size given\n"},
      {"no file name", "5\n", kClasses.c_str(), kEntities.c_str(), kBothPrompts,
       "lodeforge: no output file name given\n"},
      {"class list missing", "5\nout.csv\n", nullptr, kEntities.c_str(), kBothPrompts,
       "lodeforge: cannot read 'classes.csv': No such file or directory\n"},
      {"entity list missing", "5\nout.csv\n", kClasses.c_str(), nullptr, kBothPrompts,
       "lodeforge: cannot read 'entities.csv': No such file or directory\n"},
      {"two classes", "5\nout.csv\n", "everyday:0,breakfast:1", kEntities.c_str(), kBothPrompts,
       "lodeforge: 'classes.csv' holds 2 classes; at least 3 are needed\n"},
      {"ids not positions", "5\nout.csv\n", "everyday:0,breakfast:3,baking:2,party:1",
       kEntities.c_str(), kBothPrompts,
       "lodeforge: 'classes.csv': class 'breakfast' has id 3 at position 1; class ids must be "
       "the positions 0, 1, 2, ...\n"},
      {"a class id beyond 32 bits, shown as it is written", "5\nout.csv\n",
       "everyday:0,breakfast:1,baking: 4294967298 ", kEntities.c_str(), kBothPrompts,
       "lodeforge: 'classes.csv': class 'baking' has id 4294967298 at position 2; class ids must "
       "be the positions 0, 1, 2, ...\n"},
      {"class list without ids", "5\nout.csv\n", "a,b,c", kEntities.c_str(), kBothPrompts,
       "lodeforge: 'classes.csv': entry 'a' at position 0 has no id\n"},
      {"entity id in letters", "5\nout.csv\n", "everyday:0,breakfast:1,baking:2",
       "x:0,y:one,z:1,w:-1,v", kBothPrompts,
       "lodeforge: 'entities.csv': entry 'y' at position 1 has id 'one', which is not a whole "
       "number\n"},
      {"negative entity id", "5\nout.csv\n", "everyday:0,breakfast:1,baking:2", "x:0,z:1,w:-1,v",
       kBothPrompts,
       "lodeforge: 'entities.csv': entry 'w' at position 2 has id '-1', which is negative\n"},
      {"entity without an id", "5\nout.csv\n", "everyday:0,breakfast:1,baking:2", "x:0,z:1,v",
       kBothPrompts, "lodeforge: 'entities.csv': entry 'v' at position 2 has no id\n"},
      {"entity of no class", "5\nout.csv\n", "everyday:0,breakfast:1,baking:2", "x:0,z:5",
       kBothPrompts,
       "lodeforge: 'entities.csv': entry 'z' at position 1 has id '5', which names no class of "
       "'classes.csv' (ids 0 to 2)\n"},
      {"name twice", "5\nout.csv\n", kClasses.c_str(), "milk:0,eggs:1,milk:2", kBothPrompts,
       "lodeforge: 'entities.csv': the name 'milk' occurs twice among the classes and entities\n"},
      {"no attempt reaches 3 names", "5\nout.csv\n", "everyday:0,breakfast:1,baking:2", "milk:0",
       kBothPrompts,
       "lodeforge: 'entities.csv' gives no transaction of 3 names: with 3 classes one class needs "
       "2 entities, or 1 if it is not the first class\n"},
      {"output is the class list", "5\nclasses.csv\n", kClasses.c_str(), kEntities.c_str(),
       kBothPrompts, "lodeforge: output file 'classes.csv' is the list file 'classes.csv'\n"},
      {"output is the entity list by another name", "5\n./sub/../entities.csv\n", kClasses.c_str(),
       kEntities.c_str(), kBothPrompts,
       "lodeforge: output file './sub/../entities.csv' is the list file 'entities.csv'\n"},
      {"output links to the class list", "5\nlink.csv\n", kClasses.c_str(), kEntities.c_str(),
       kBothPrompts, "lodeforge: output file 'link.csv' is the list file 'classes.csv'\n"},
      {"output directory missing", "5\nnowhere/out.csv\n", kClasses.c_str(), kEntities.c_str(),
       kBothPrompts, "lodeforge: cannot write 'nowhere/out.csv': No such file or directory\n"},
      {"disk full", "5\n/dev/full\n", kClasses.c_str(), kEntities.c_str(), kBothPrompts,
       "lodeforge: cannot write '/dev/full': No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    if (c.classes != nullptr) dir.write("classes.csv", c.classes);
    if (c.entities != nullptr) dir.write("entities.csv", c.entities);
    // Old content makes a truncated or replaced output visible in the snapshot, even when the
    // program fails later.
    dir.write("out.csv", "a dataset to keep\n");
    // The system resolves ./sub/../entities.csv only if sub exists.
    std::filesystem::create_directory(dir.path / "sub");
    // The target is relative to the link's own directory. Creating the link needs no target, so
    // this also works in the case without a class list.
    std::filesystem::create_symlink("classes.csv", dir.path / "link.csv");
    // Taken after all the setup, so any difference later comes from the run.
    const auto before = snapshot_dir(dir.path);
    const tagRunResult run = run_program(kLodeforge, c.input, dir.path);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    // Covers the lists too, which matters for the cases that name one of them as the output.
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

// Given on the command line, a refused id stops the run before any output exists.
TEST(LodeforgeRun, ARefusedIdCreatesNoOutput) {
  // The new file must not appear in the directory, and "-", which selects standard output, must
  // leave that empty.
  for (const char* output : {"new.csv", "-"}) {
    SCOPED_TRACE(output);
    tagTempDir dir;
    dir.write("classes.csv", "everyday:0,breakfast:1,baking:2\n");
    // The bad id is in the last entry and begins with a digit: reading 2 and ignoring "kg" would
    // make it a valid class id.
    dir.write("entities.csv", "milk:0,granola:1,yeast:2kg\n");
    const auto before = snapshot_dir(dir.path);
    tagRunOptions options;
    // Size and output are both given as arguments, so there is no dialogue and standard output can
    // be expected empty.
    options.args = {"--seed", "1", "5", output};
    const tagRunResult run = run_program(kLodeforge, "", dir.path, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "lodeforge: 'entities.csv': entry 'yeast' at position 2 has id '2kg', which is not a "
              "whole number\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

// Checks that the two programs agree on the format: the size asked of lodeforge has to come back
// as the transaction count lodeminer reports.
TEST(LodeforgeRun, LodeminerReadsTheGeneratedExampleDataset) {
  tagTempDir dir;
  std::filesystem::copy_file(kExamples / "classes.csv", dir.path / "classes.csv");
  std::filesystem::copy_file(kExamples / "entities.csv", dir.path / "entities.csv");
  const tagRunResult forge = run_program(kLodeforge, "400\nbaskets.csv\n", dir.path);
  // Stops here with the generator's own message; otherwise the failure would show up as lodeminer
  // lacking a usable file.
  ASSERT_EQ(forge.status, 0) << forge.err;
  const tagRunResult miner = run_program(kLodeminer, "baskets.csv\n\n", dir.path);
  EXPECT_EQ(miner.err, "");
  EXPECT_EQ(miner.status, 0);
  // 400 is the size requested above, and 10 the number of classes expected from the example list,
  // so a change to that list may need a change here.
  EXPECT_NE(miner.out.find("\n  Classes: 10 items\n  Transactions: 400 items\n"), std::string::npos)
      << miner.out;
}

// Reduces a dataset to one number, so the test can pin over 600 kB of output without storing it.
// Each byte is XORed in before the multiplication, and the unsigned product wraps modulo 2^64. The
// start value and the multiplier are part of the recorded hash: changing either means recording it
// again.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603u;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xEF would widen to a negative value and flip the upper
    // 56 bits as well; the cast keeps the hash equal on all platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// Sets only the arguments and leaves the other options at their defaults, so standard error is not
// a terminal.
tagRunResult run_with_args(const std::vector<std::string>& args, const std::string& input,
                           const std::filesystem::path& dir) {
  tagRunOptions options;
  options.args = args;
  return run_program(kLodeforge, input, dir, options);
}

// Call it once per directory: copy_file throws when the destination already exists.
void copy_examples(const tagTempDir& dir) {
  std::filesystem::copy_file(kExamples / "classes.csv", dir.path / "classes.csv");
  std::filesystem::copy_file(kExamples / "entities.csv", dir.path / "entities.csv");
}

// The bytes are those the generator has always written for the seed, through the command line,
// the dialogue and standard output alike.
TEST(LodeforgeSeed, ASeedMakesTheSameDatasetEveryTime) {
  tagTempDir dir;
  copy_examples(dir);
  const tagRunResult by_args = run_with_args({"--seed", "42", "3000", "a.csv"}, "", dir.path);
  EXPECT_EQ(by_args.out, "");
  EXPECT_EQ(by_args.err, "");
  EXPECT_EQ(by_args.status, 0);
  // The reference for the runs below, each of which reaches the same seed and size by another
  // route.
  const std::string dataset = dir.read("a.csv");
  // Size and hash depend on the example lists as well as on the generator, so an edit to either
  // changes both numbers. The size comes first as the easier difference to read.
  EXPECT_EQ(dataset.size(), 621374u);
  EXPECT_EQ(fnv1a(dataset), 0x1e4f971439a39346u);

  // The joined spelling of the option must mean the same as the separate one.
  const tagRunResult again = run_with_args({"--seed=42", "3000", "b.csv"}, "", dir.path);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(dir.read("b.csv"), dataset);

  // A seed alone does not replace the dialogue: size and name are still asked for.
  const tagRunResult dialogue = run_with_args({"--seed", "42"}, "3000\nc.csv\n", dir.path);
  EXPECT_EQ(dialogue.out, kBothPrompts);
  EXPECT_EQ(dialogue.status, 0);
  EXPECT_EQ(dir.read("c.csv"), dataset);

  const tagRunResult piped = run_with_args({"--seed", "42", "3000", "-"}, "", dir.path);
  EXPECT_EQ(piped.status, 0);
  // Equality also shows that nothing but the dataset goes to standard output, no banner and no
  // closing line feed.
  EXPECT_EQ(piped.out, dataset);

  tagRunOptions full;
  // With sh -c, the word after the script becomes $0, so the path needs no quoting inside the
  // script text. exec replaces the shell, which makes the status lodeforge's own. Writes to
  // /dev/full fail for lack of space.
  full.args = {"-c", "exec \"$0\" 3000 - >/dev/full", kLodeforge.string()};
  const tagRunResult no_room = run_program("/bin/sh", "", dir.path, full);
  EXPECT_EQ(no_room.err, "lodeforge: cannot write standard output: No space left on device\n");
  EXPECT_EQ(no_room.status, 1);

  // Guards against a generator that ignores its seed, which would pass all the comparisons above.
  const tagRunResult other = run_with_args({"--seed", "43", "3000", "d.csv"}, "", dir.path);
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(dir.read("d.csv"), dataset);
}

// Without --seed, a terminal on standard error is told the clock's seed first, and that seed
// given back with --seed makes the same bytes. With --seed the terminal is told nothing; with
// standard error on a pipe, as in every other test here, neither is it.
TEST(LodeforgeSeed, TheClockSeedShownOnATerminalMakesTheDatasetAgain) {
  tagTempDir dir;
  copy_examples(dir);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  // Both routes write the same size to a.csv, so the checks in the loop serve for either; only the
  // dialogue prints prompts.
  const Case cases[] = {
      {"command line", {"3000", "a.csv"}, "", ""},
      {"dialogue", {}, "3000\na.csv\n", kBothPrompts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRunOptions terminal;
    terminal.args = c.args;
    terminal.stderr_on_terminal = true;
    const tagRunResult shown = run_program(kLodeforge, c.input, dir.path, terminal);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, c.out);
    // The whole of standard error is "lodeforge: seed N" and a line feed.
    const std::string prefix = "lodeforge: seed ";
    // This has to hold before the substr below. The prefix ends in a blank and the text in a line
    // feed, so the text is at least one character longer than the prefix and the length cannot go
    // below zero.
    ASSERT_TRUE(shown.err.starts_with(prefix) && shown.err.ends_with("\n")) << shown.err;
    // For "lodeforge: seed 7\n" this is 18 - 16 - 1 = 1 character, "7".
    const std::string seed = shown.err.substr(prefix.size(), shown.err.size() - prefix.size() - 1);
    ASSERT_FALSE(seed.empty()) << shown.err;
    ASSERT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << shown.err;
    const std::string dataset = dir.read("a.csv");
    EXPECT_FALSE(dataset.empty());

    // Goes through run_with_args, so standard error is a pipe here; the run further down repeats
    // it on a terminal.
    const tagRunResult again = run_with_args({"--seed", seed, "3000", "b.csv"}, "", dir.path);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(dir.read("b.csv"), dataset);

    // Only the arguments are replaced; stderr_on_terminal stays set from above, which is what
    // makes the empty standard error below meaningful.
    terminal.args = {"--seed", seed, "3000", "c.csv"};
    const tagRunResult seeded = run_program(kLodeforge, "", dir.path, terminal);
    EXPECT_EQ(seeded.err, "");
    EXPECT_EQ(seeded.status, 0);
    EXPECT_EQ(dir.read("c.csv"), dataset);
  }
}

// A UTF-8 byte order mark before either list, as editors write one, is no part of its first
// name: the dataset is the one of the lists without it.
TEST(LodeforgeSeed, AByteOrderMarkBeforeAListIsDropped) {
  tagTempDir dir;
  dir.write("c.csv", kClasses);
  dir.write("e.csv", kEntities);
  // The mark is joined to the list at run time. Written in one literal, the "e" of "everyday"
  // would be read as a further hex digit of the last escape.
  dir.write("c-marked.csv", "\xef\xbb\xbf" + kClasses);
  dir.write("e-marked.csv", "\xef\xbb\xbf" + kEntities);
  // The unmarked lists with the same seed and size give the bytes to match.
  const tagRunResult want = run_with_args(
      {"--seed", "5", "--classes", "c.csv", "--entities", "e.csv", "40", "-"}, "", dir.path);
  ASSERT_EQ(want.status, 0);
  // Each list is marked alone and then both together, so dropping the mark from just one of them
  // is noticed.
  for (const auto& [classes, entities] :
       {std::pair{"c-marked.csv", "e.csv"}, std::pair{"c.csv", "e-marked.csv"},
        std::pair{"c-marked.csv", "e-marked.csv"}}) {
    SCOPED_TRACE(std::string(classes) + " " + entities);
    const tagRunResult got = run_with_args(
        {"--seed", "5", "--classes", classes, "--entities", entities, "40", "-"}, "", dir.path);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
  }
}

// The directory holds no classes.csv or entities.csv, so the first run can succeed only by reading
// the named files. It also covers both spellings of an option and the lowest seed, 0.
TEST(LodeforgeSeed, OtherListsByOption) {
  tagTempDir dir;
  dir.write("c.csv", kClasses);
  dir.write("e.csv", kEntities);
  const tagRunResult r = run_with_args(
      {"--classes", "c.csv", "--entities=e.csv", "--seed", "0", "20", "out.csv"}, "", dir.path);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_lines(dir.read("out.csv")), 20u);
  // The entity list is left at its default name, which does not exist here either; the message
  // must name the class list.
  const tagRunResult missing = run_with_args({"--classes", "none.csv", "5", "x.csv"}, "", dir.path);
  EXPECT_EQ(missing.err, "lodeforge: cannot read 'none.csv': No such file or directory\n");
  EXPECT_EQ(missing.status, 1);
}

// A usage error is refused before the banner: a message and the hint on standard error, nothing
// on standard output, status 2, no file made or changed.
TEST(LodeforgeSeed, UsageErrorsExitWithTwoBeforeAnythingElse) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // The largest seed is 2^32 - 1, so the case with 4294967296 is the first value out of range.
  const std::string bad_seed = "the seed must be a whole number from 0 to 4294967295, not ";
  // A leading minus does not always mean an option: "-1" after --seed is its value and "-5" is
  // taken as the size, so both get a message about the number, not about an unknown option.
  const Case cases[] = {
      {"letters", {"--seed", "abc"}, bad_seed + "'abc'"},
      {"negative", {"--seed", "-1", "5", "out.csv"}, bad_seed + "'-1'"},
      {"2^32", {"--seed", "4294967296"}, bad_seed + "'4294967296'"},
      {"trailing letters", {"--seed=12x", "5", "out.csv"}, bad_seed + "'12x'"},
      {"no value", {"5", "out.csv", "--seed"}, "option '--seed' needs a value"},
      {"unknown option", {"--size", "5"}, "unknown option '--size'"},
      {"size without output", {"5"}, "a dataset size needs an output file name after it"},
      {"extra argument", {"5", "out.csv", "more"}, "unexpected argument 'more'"},
      {"negative size",
       {"-5", "out.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not '-5'"},
      {"size with letters",
       {"5k", "out.csv"},
       "the dataset size must be a whole number from 0 to 9223372036854775808, not '5k'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    dir.write("classes.csv", kClasses);
    dir.write("entities.csv", kEntities);
    dir.write("out.csv", "a dataset to keep\n");
    const auto before = snapshot_dir(dir.path);
    // The input holds valid answers on purpose. A run that went on to the dialogue would print
    // prompts and could make other.csv, which the checks below would catch.
    const tagRunResult r = run_with_args(c.args, "5\nother.csv\n", dir.path);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lodeforge: " + c.message + "\nTry 'lodeforge --help'.\n");
    // Status 2 sets a wrong command line apart from the refusals above, which end with 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(snapshot_dir(dir.path), before);
  }
}

// The directory has no lists, so help and version must answer without reading them. The extra size
// and file name after the short option must have no effect.
TEST(LodeforgeSeed, ShortHelpAndVersionAnswerAsTheLongOnes) {
  tagTempDir dir;
  for (const auto& [short_option, long_option] :
       {std::pair{"-h", "--help"}, std::pair{"-V", "--version"}}) {
    SCOPED_TRACE(short_option);
    const tagRunResult by_short = run_with_args({short_option, "5", "out.csv"}, "", dir.path);
    const tagRunResult by_long = run_with_args({long_option}, "", dir.path);
    EXPECT_EQ(by_short.out, by_long.out);
    // Without this, two empty answers would count as equal.
    EXPECT_FALSE(by_short.out.empty());
    EXPECT_EQ(by_short.err, "");
    EXPECT_EQ(by_short.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out.csv"));
  }
}

// A failed write is a run error, status 1, although the command line is valid; help that reached
// nobody must not report success.
TEST(LodeforgeSeed, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    tagTempDir dir;
    tagRunOptions options;
    // $0 is quoted so that a path with blanks stays one word; only the option is pasted into the
    // script.
    options.args = {"-c", std::string("exec \"$0\" ") + option + " >/dev/full",
                    kLodeforge.string()};
    const tagRunResult r = run_program("/bin/sh", "", dir.path, options);
    EXPECT_EQ(r.err, "lodeforge: cannot write standard output: No space left on device\n");
    EXPECT_EQ(r.status, 1);
  }
}

// A file name that does not fit in memory is reported as such, not taken for a missing name.
TEST(LodeforgeSeed, ANameBeyondTheMemoryLimitIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  tagTempDir dir;
  dir.write("classes.csv", kClasses);
  dir.write("entities.csv", kEntities);
  tagRunOptions options;
  // ulimit -v counts in KiB, so 131072 is 128 MiB of address space. The && keeps lodeforge from
  // running without the limit if it cannot be set.
  options.args = {"-c", "ulimit -v 131072 && exec \"$0\"", kLodeforge.string()};
  // The name is 96 x 2^20 = 100663296 bytes. That alone is below the limit, but the limit also
  // covers the program, its libraries and any second buffer held while a string grows.
  const tagRunResult r =
      run_program("/bin/sh", "5\n" + std::string(std::size_t{96} << 20, 'x'), dir.path, options);
  // Both prompts show that the size was accepted and that memory ran out at the name, not earlier.
  EXPECT_EQ(r.out, kBothPrompts);
  EXPECT_EQ(r.err, "lodeforge: out of memory\n");
  EXPECT_EQ(r.status, 1);
#endif
}

}  // namespace
