// Datasets that are not plain files: gzip, zstd, xz and bzip2 data known by its first bytes under
// any name and on standard input, a shell's pipe named /dev/fd/3, and the progress line that a
// terminal on standard error shows while the dataset is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

const std::string kHead =
    "lodeminer - class-centred association rule miner\n"
    "================================================\n\n"
    "\n  Enter dataset filename (*.csv): ";

// 6,000 seeded transactions of a class and a few of 40 items: several slices and several rules.
std::string make_dataset() {
  std::mt19937 engine(11);
  std::string data;
  for (int t = 0; t < 6000; ++t) {
    data += "class" + std::to_string(1 + engine() % 3);
    for (auto i = engine() % 6; i > 0; --i) data += ",item" + std::to_string(engine() % 40);
    data += t % 500 == 0 ? "\r\n" : "\n";
  }
  return data;
}

// Writes all of data to fd, as far as the reader takes it.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

class DatasetStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("classes.csv", "class0:0,class1:1,class2:2,class3:3\n");
    dir_.write("data.csv", make_dataset());
    plain_ = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path);
    ASSERT_EQ(plain_.status, 0);
    ASSERT_NE(plain_.out.find("class3 => [ "), std::string::npos);
  }

  // Runs script with /bin/sh in the test's directory, with LODEMINER set to the program.
  tagRunResult shell(const std::string& script, const std::string& input = "") {
    tagRunOptions options;
    options.args = {"-c", script};
    options.env = {std::string("LODEMINER=") + LODEMINER_EXE};
    return run_program("/bin/sh", input, dir_.path, options);
  }

  tagTempDir dir_;
  tagRunResult plain_;
};

TEST_F(DatasetStreamsTest, CompressedFilesAndPipesGiveThePlainFilesOutput) {
  struct Case {
    const char* name;
    // Makes the dataset from data.csv, or runs lodeminer itself with it.
    const char* make;
    const char* input;
    bool runs_miner;
  };
  const Case cases[] = {
      {"gzip", "gzip -c data.csv > d.csv.gz", "d.csv.gz\n\n", false},
      {"gzip members joined, cut inside a line",
       "head -c 30001 data.csv | gzip -c > d.gz && tail -c +30002 data.csv | gzip -c >> d.gz",
       "d.gz\n\n", false},
      // Zero bytes after the last member, as a tape block's rest, read as zcat reads them.
      {"gzip padded with zero bytes",
       "(gzip -c data.csv; head -c 4096 /dev/zero) > pad.gz && zcat pad.gz | cmp -s - data.csv",
       "pad.gz\n\n", false},
      {"zstd", "zstd -q -c data.csv > d.csv.zst", "d.csv.zst\n\n", false},
      {"zstd frames joined",
       "head -c 20000 data.csv | zstd -q -c > d.zst && tail -c +20001 data.csv | zstd -q -c >> "
       "d.zst",
       "d.zst\n\n", false},
      {"a shell's pipe as /dev/fd/3", "exec bash -c 'exec 3< <(cat data.csv); exec \"$LODEMINER\"'",
       "/dev/fd/3\n\n", true},
      {"a decompressing pipe as /dev/fd/3",
       "gzip -c data.csv > p.gz && exec bash -c 'exec 3< <(gzip -dc p.gz); exec \"$LODEMINER\"'",
       "/dev/fd/3\n\n", true},
      // The first bytes tell the codec, on any input and under any name.
      {"gzip without its name", "gzip -c data.csv > data", "data\n\n", false},
      {"zstd under a plain name", "zstd -q -c data.csv > z.csv", "z.csv\n\n", false},
      {"a plain file under a gzip name", "cp data.csv plain.gz", "plain.gz\n\n", false},
      {"xz", "xz -c data.csv > d.csv.xz", "d.csv.xz\n\n", false},
      {"xz streams joined",
       "head -c 30001 data.csv | xz -c > d.xz && tail -c +30002 data.csv | xz -c >> d.xz",
       "d.xz\n\n", false},
      {"bzip2", "bzip2 -c data.csv > d.csv.bz2", "d.csv.bz2\n\n", false},
      {"bzip2 streams joined",
       "head -c 30001 data.csv | bzip2 -c > d.bz2 && tail -c +30002 data.csv | bzip2 -c >> d.bz2",
       "d.bz2\n\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRunResult r;
    if (c.runs_miner) {
      r = shell(c.make, c.input);
    } else {
      const tagRunResult made = shell(c.make);
      ASSERT_EQ(made.status, 0) << made.err;
      r = run_program(LODEMINER_EXE, c.input, dir_.path);
    }
    EXPECT_EQ(r.out, plain_.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// "-" reads standard input, whose first bytes tell the codec too: a file or a pipe.
TEST_F(DatasetStreamsTest, CompressedStandardInputGivesThePlainFilesOutput) {
  const tagRunResult plain = shell("exec \"$LODEMINER\" data.csv");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_NE(plain.out.find("class3 => [ "), std::string::npos);
  const char* const scripts[] = {
      "exec \"$LODEMINER\" - < data.csv",
      "gzip -c data.csv > data.csv.gz && exec \"$LODEMINER\" - < data.csv.gz",
      "gzip -c data.csv | exec \"$LODEMINER\" -",
      "zstd -q -c data.csv | exec \"$LODEMINER\" -",
      "xz -c data.csv > data.csv.xz && exec \"$LODEMINER\" - < data.csv.xz",
      "xz -c data.csv | exec \"$LODEMINER\" -",
      "bzip2 -c data.csv > b && exec \"$LODEMINER\" - < b",
      "bzip2 -c data.csv | exec \"$LODEMINER\" -",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const tagRunResult r = shell(script);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Runs of separators hold no item and cost no memory: 200 MB of them, in one line or spread over
// several slices, compressed to a few kilobytes, are mined under an address space limit far below
// their size, with the rules of the same lines without the runs. Two threads, so that the limit
// does not depend on the machine's cores.
TEST_F(DatasetStreamsTest, RunsOfSeparatorsCostNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#else
  struct Case {
    const char* name;
    const char* make;
    const char* run;
    const char* small;
  };
  const Case cases[] = {
      {"one line of commas",
       "{ printf 'class1,item1'; head -c 200000000 /dev/zero | tr '\\0' ,; printf 'item2\\n'; } "
       "| zstd -q -c > runs.zst",
       "", "class1,item1,item2\n"},
      {"blanks read with a blank delimiter, in three slices",
       "yes \"$(head -c 65536 /dev/zero | tr '\\0' ' ')class2 item3  \" | head -n 3000 "
       "| zstd -q -c > runs.zst",
       "--delimiter ' '", "class2 item3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shell(c.make).status, 0);
    const std::string run = std::string("\"$LODEMINER\" -q ") + c.run;
    dir_.write("small.csv", c.small);
    const tagRunResult want = shell("exec " + run + " small.csv");
    ASSERT_EQ(want.status, 0);
    ASSERT_NE(want.out, "");
    const tagRunResult r =
        shell("OMP_NUM_THREADS=2 exec prlimit --as=104857600 " + run + " runs.zst");
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
#endif
}

TEST_F(DatasetStreamsTest, CorruptCompressedFilesStopTheRunBeforeAnyRule) {
  struct Case {
    const char* name;
    const char* make;
    const char* input;
    const char* err;
  };
  const Case cases[] = {
      {"gzip truncated", "gzip -c data.csv | head -c 5000 > t.gz", "t.gz\n\n",
       "lodeminer: cannot read 't.gz': unexpected end of gzip data\n"},
      {"gzip with garbage after it", "(gzip -c data.csv; echo garbage) > g.csv.gz", "g.csv.gz\n\n",
       "lodeminer: cannot read 'g.csv.gz': corrupt gzip data\n"},
      {"gzip padded with zero bytes, then garbage",
       "(gzip -c data.csv; head -c 512 /dev/zero; echo garbage) > pg.gz", "pg.gz\n\n",
       "lodeminer: cannot read 'pg.gz': corrupt gzip data\n"},
      {"gzip under a plain name, truncated", "gzip -c data.csv | head -c 5000 > t.csv", "t.csv\n\n",
       "lodeminer: cannot read 't.csv': unexpected end of gzip data\n"},
      {"zstd truncated", "zstd -q -c data.csv | head -c 3000 > t.zst", "t.zst\n\n",
       "lodeminer: cannot read 't.zst': unexpected end of zstd data\n"},
      {"zstd with garbage after it", "(zstd -q -c data.csv; echo garbage) > g.zst", "g.zst\n\n",
       "lodeminer: cannot read 'g.zst': corrupt zstd data\n"},
      {"xz truncated", "xz -c data.csv | head -c 3000 > t.xz", "t.xz\n\n",
       "lodeminer: cannot read 't.xz': unexpected end of xz data\n"},
      {"xz with garbage after it", "(xz -c data.csv; echo garbage after the stream) > g.xz",
       "g.xz\n\n", "lodeminer: cannot read 'g.xz': corrupt xz data\n"},
      {"xz damaged",
       "xz -c data.csv > x.xz && printf 'ZZZZ' | dd of=x.xz bs=1 seek=100 "
       "conv=notrunc 2>/dev/null",
       "x.xz\n\n", "lodeminer: cannot read 'x.xz': corrupt xz data\n"},
      {"bzip2 truncated", "bzip2 -c data.csv | head -c 3000 > t.bz2", "t.bz2\n\n",
       "lodeminer: cannot read 't.bz2': unexpected end of bzip2 data\n"},
      {"bzip2 with garbage after it", "(bzip2 -c data.csv; echo garbage) > g.bz2", "g.bz2\n\n",
       "lodeminer: cannot read 'g.bz2': corrupt bzip2 data\n"},
      {"bzip2 damaged",
       "bzip2 -c data.csv > x.bz2 && printf 'ZZZZ' | dd of=x.bz2 bs=1 seek=100 "
       "conv=notrunc 2>/dev/null",
       "x.bz2\n\n", "lodeminer: cannot read 'x.bz2': corrupt bzip2 data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagRunResult made = shell(c.make);
    ASSERT_EQ(made.status, 0) << made.err;
    const auto before = snapshot_dir(dir_.path);
    const tagRunResult r = run_program(LODEMINER_EXE, c.input, dir_.path);
    EXPECT_EQ(r.out, kHead);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(snapshot_dir(dir_.path), before);
  }
}

// A file of many gzip members, zstd frames, bzip2 or xz blocks, large enough to be decoded by a
// team of threads, gives the rules of its plain file on one decoding thread and on four, and so
// does a single member (inflated in chunks) or frame; a damaged or missing unit, or a damaged or
// cut member, stops the run with the codec's message.
TEST_F(DatasetStreamsTest, FilesOfManyUnitsGiveThePlainFilesRulesOnAnyThreads) {
  std::string big;
  for (int copy = 0; copy < 60; ++copy) big += make_dataset();
  dir_.write("big.csv", big);
  const tagRunResult plain = run_program(LODEMINER_EXE, "big.csv\n\n", dir_.path);
  ASSERT_EQ(plain.status, 0);
  struct Case {
    const char* name;
    const char* make;
    const char* err;
  };
  const Case cases[] = {
      {"gzip members of 200 kB each", "split -b 200000 --filter='gzip -c' big.csv > u.bin", ""},
      {"one gzip member", "gzip -c big.csv > u.bin", ""},
      {"one gzip member made by gzip -1", "gzip -1 -c big.csv > u.bin", ""},
      {"one gzip member, damaged in the middle",
       "gzip -c big.csv > u.bin && printf 'ZZZZ' | dd of=u.bin bs=1 "
       "seek=$(($(stat -c %s u.bin) / 2)) conv=notrunc 2>/dev/null",
       "lodeminer: cannot read 'u.bin': corrupt gzip data\n"},
      {"one gzip member, cut in the middle",
       "gzip -c big.csv > m.gz && head -c $(($(stat -c %s m.gz) / 2)) m.gz > u.bin",
       "lodeminer: cannot read 'u.bin': unexpected end of gzip data\n"},
      {"zstd frames as pzstd writes them", "pzstd -q -p 4 -c big.csv > u.bin", ""},
      {"zstd frames of 200 kB each", "split -b 200000 --filter='zstd -q -c' big.csv > u.bin", ""},
      {"xz blocks of 200 kB each", "xz -T4 --block-size=200000 -c big.csv > u.bin", ""},
      {"gzip members, one damaged in the middle",
       "split -b 200000 --filter='gzip -c' big.csv > u.bin && printf 'ZZZZ' | dd of=u.bin bs=1 "
       "seek=600000 conv=notrunc 2>/dev/null",
       "lodeminer: cannot read 'u.bin': corrupt gzip data\n"},
      {"zstd frames, one damaged in the middle",
       "split -b 200000 --filter='zstd -q -c' big.csv > u.bin && printf 'ZZZZ' | dd of=u.bin "
       "bs=1 seek=600000 conv=notrunc 2>/dev/null",
       "lodeminer: cannot read 'u.bin': corrupt zstd data\n"},
      {"xz blocks, one damaged in the middle",
       "xz -T4 --block-size=200000 -c big.csv > u.bin && printf 'ZZZZ' | dd of=u.bin bs=1 "
       "seek=300000 conv=notrunc 2>/dev/null",
       "lodeminer: cannot read 'u.bin': corrupt xz data\n"},
      {"xz blocks, cut short", "xz -T4 --block-size=200000 -c big.csv | head -c 400000 > u.bin",
       "lodeminer: cannot read 'u.bin': unexpected end of xz data\n"},
      {"bzip2 blocks, one damaged in the middle",
       "bzip2 -1 -c big.csv > u.bin && printf 'ZZZZ' | dd of=u.bin bs=1 seek=600000 "
       "conv=notrunc 2>/dev/null",
       "lodeminer: cannot read 'u.bin': corrupt bzip2 data\n"},
      {"bzip2 blocks", "bzip2 -1 -c big.csv > u.bin", ""},
      {"gzip members, the last cut short",
       "split -b 200000 --filter='gzip -c' big.csv | head -c -9 > u.bin",
       "lodeminer: cannot read 'u.bin': unexpected end of gzip data\n"},
  };
  for (const Case& c : cases) {
    const tagRunResult made = shell(std::string("set -e; ") + c.make);
    ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
    for (const char* threads : {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=4"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + threads);
      tagRunOptions options;
      options.env = {threads};
      const tagRunResult r = run_program(LODEMINER_EXE, "u.bin\n\n", dir_.path, options);
      EXPECT_EQ(r.err, c.err);
      if (*c.err == '\0') {
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.status, 0);
      } else {
        EXPECT_EQ(r.out, kHead);
        EXPECT_EQ(r.status, 1);
      }
    }
  }
}

// Bytes after the last member, frame or stream that do not begin as one would are corrupt data;
// the start of one's magic there is one cut short. Each file is read on one decoding thread and
// on a team of them: the same message.
TEST_F(DatasetStreamsTest, BytesAfterTheLastUnitThatStartNoneAreCorrupt) {
  struct Codec {
    const char* word;
    const char* compress;
    const char* magic_start;
  };
  const Codec codecs[] = {{"gzip", "gzip -c", "\\037\\213"},
                          {"zstd", "zstd -q -c", "\\050\\265\\057"},
                          {"xz", "xz -c", "\\375\\067\\172"},
                          {"bzip2", "bzip2 -c", "BZh"}};
  struct Trailer {
    const char* name;
    const char* bytes;
    // The message says the data was cut short, not corrupt.
    bool cut_short;
  };
  const Trailer trailers[] = {
      {"one byte", "x", false},
      {"two bytes", "xy", false},
      {"a line of text", "garbage\\n", false},
      {"a long run of text", "$(head -c 3000 data.csv)", false},
      {"the start of the codec's magic", nullptr, true},
  };
  for (const Codec& codec : codecs) {
    for (const Trailer& trailer : trailers) {
      // The magic is printf's format, its escapes made bytes; text is printed as it stands.
      const std::string print = trailer.bytes != nullptr
                                    ? std::string("printf '%s' \"") + trailer.bytes + "\""
                                    : std::string("printf '") + codec.magic_start + "'";
      const std::string make =
          std::string("(") + codec.compress + " data.csv; " + print + ") > t.bin";
      ASSERT_EQ(shell(make).status, 0);
      const std::string want = std::string("lodeminer: cannot read 't.bin': ") +
                               (trailer.cut_short ? "unexpected end of " : "corrupt ") +
                               codec.word + " data\n";
      for (const char* threads : {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=4"}) {
        SCOPED_TRACE(std::string(codec.word) + ", " + trailer.name + ", " + threads);
        tagRunOptions options;
        options.env = {threads};
        const tagRunResult r = run_program(LODEMINER_EXE, "t.bin\n\n", dir_.path, options);
        EXPECT_EQ(r.out, kHead);
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(r.status, 1);
      }
    }
  }
}

// Damaged gzip files of a few bytes whose deflate data ISA-L once took bytes back from before its
// input for (an assertion failed in the builds that keep them): corrupt data in every build.
TEST_F(DatasetStreamsTest, ShortDamagedGzipFilesAreCorrupt) {
  const std::string files[] = {
      std::string("\x1f\x8b\x08\x00\x16\x00\x04\x00\x00\x00\x02\x01\x09\x2c\x8b\x16\x00\x00\x08"
                  "\x00\x1f\x0a\x00\x30\x0a\x79",
                  26),
      std::string("\x1f\x8b\x08\x00\x00\x00\x00\xfd\x00\x1f\x42\x5a\x68\x00\x00\x00\x00\x00\x10"
                  "\xc1\x08\x00\x00\x00\x00\x7e",
                  26),
      std::string("\x1f\x8b\x08\x00\x53\x00\x00\x00\x1f\x00\x53\x00\xff\xff\xff\xff\xff\xff\x00"
                  "\x08\x8b\x02\xff\xff\xff\x00\x00",
                  27),
      std::string("\x1f\x8b\x08\x00\x00\x00\x1f\x00\x00\x00\x8b\x00\x29\x00\xff\xff\x28\xb5\x2f"
                  "\xfd\xff\x2a\x4d\x18\x00\x00\x00",
                  27),
  };
  for (const std::string& bytes : files) {
    dir_.write("d.gz", bytes);
    for (const char* threads : {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=4"}) {
      SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, " + threads);
      tagRunOptions options;
      options.env = {threads};
      const tagRunResult r = run_program(LODEMINER_EXE, "d.gz\n\n", dir_.path, options);
      EXPECT_EQ(r.out, kHead);
      EXPECT_EQ(r.err, "lodeminer: cannot read 'd.gz': corrupt gzip data\n");
      EXPECT_EQ(r.status, 1);
    }
  }
}

// The test-only delay of 0 ms shows the line at the first block, so nothing here waits on time.
TEST_F(DatasetStreamsTest, ProgressLineOnATerminalIsErasedAndStandardOutputIsUnchanged) {
  // 240,000 transactions, several blocks of the reader.
  std::string big;
  for (int copy = 0; copy < 40; ++copy) big += make_dataset();
  dir_.write("big.csv", big);
  ASSERT_EQ(shell("zstd -q -c big.csv > big.zst").status, 0);
  struct Case {
    const char* name;
    const char* input;
    const char* prefix;
    const char* measure;
  };
  const Case cases[] = {
      {"plain file: percent and rate", "big.csv\n\n", "lodeminer: ", "% read, "},
      {"compressed file: amount read", "big.zst\n\n", "lodeminer: ", " MB read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRunOptions options;
    options.env = {"LODE_TEST_PROGRESS_DELAY_MS=0"};
    options.stderr_on_terminal = true;
    const tagRunResult shown = run_program(LODEMINER_SEAMS_EXE, c.input, dir_.path, options);
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.err.starts_with(std::string("\r") + c.prefix)) << shown.err;
    EXPECT_NE(shown.err.find(" transactions"), std::string::npos);
    EXPECT_NE(shown.err.find(c.measure), std::string::npos);
    // The last thing on the terminal erases the line, before the rules are written.
    EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err;

    options.stderr_on_terminal = false;
    const tagRunResult piped = run_program(LODEMINER_SEAMS_EXE, c.input, dir_.path, options);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(shown.out, piped.out);
    EXPECT_TRUE(
        piped.out.starts_with(kHead + "\n  Classes: 4 items\n  Transactions: 240000 items\n"));
  }
}

// A FIFO is waited for until its writer comes, whether the writer starts a second after
// lodeminer or only once lodeminer has said on its terminal that it waits (the test-only delay of
// 0 ms says so at once); either way the rules are those of the plain file, and the notice is
// erased before them.
TEST_F(DatasetStreamsTest, FifoIsWaitedForUntilItsWriterComes) {
  const std::string data = make_dataset();
  dir_.write("data.csv", data);
  const tagRunResult plain = run_program(LODEMINER_EXE, "data.csv\n\n", dir_.path);
  ASSERT_EQ(plain.status, 0);
  const std::filesystem::path fifo = dir_.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const bool on_terminal : {false, true}) {
    SCOPED_TRACE(on_terminal ? "writer after the notice" : "writer a second later");
    std::promise<void> told;
    bool notice_seen = false;
    tagRunOptions options;
    options.env = {"LODE_TEST_PROGRESS_DELAY_MS=0"};
    options.stderr_on_terminal = on_terminal;
    options.on_err = [&](const std::string& err) {
      if (!notice_seen && err.find("waiting for a writer") != std::string::npos) {
        notice_seen = true;
        told.set_value();
      }
    };
    std::thread writer([&] {
      if (on_terminal) {
        told.get_future().wait();
      } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      write_all(fd, data);
      ::close(fd);
    });
    const tagRunResult r = run_program(LODEMINER_SEAMS_EXE, "fifo\n\n", dir_.path, options);
    if (!notice_seen && on_terminal) told.set_value();
    writer.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    if (on_terminal) {
      EXPECT_TRUE(r.err.starts_with("\rlodeminer: waiting for a writer to the FIFO 'fifo'\033[K"))
          << r.err;
      EXPECT_TRUE(r.err.ends_with("\r\033[K")) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// The lines drawn on a terminal: the text between carriage returns, each without the erase of the
// rest of the line that ends it; the erases alone are left out.
std::vector<std::string> drawn_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = err.find('\r', at)) != std::string::npos) {
    const std::size_t end = err.find("\033[K", at);
    if (end == std::string::npos) break;
    if (end > at + 1) lines.push_back(err.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

// A FIFO that trickles its data in 30 pieces over about three seconds holds the reader in its
// reads all the while: the line is redrawn by time and its counts move (at least two different
// lines, where about a dozen are drawn), and on a terminal 24 columns wide no line drawn, of a
// trickle or of a plain file's percent and rate, is wider than 23, so none wraps.
TEST_F(DatasetStreamsTest, ProgressLineMovesOnASlowPipeAndFitsTheTerminal) {
  const std::string data = make_dataset();
  const std::filesystem::path fifo = dir_.path / "slow";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const unsigned short columns : {std::uint16_t{0}, std::uint16_t{24}}) {
    SCOPED_TRACE("columns " + std::to_string(columns));
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      constexpr std::size_t kPieces = 30;
      const std::size_t piece = data.size() / kPieces + 1;
      for (std::size_t at = 0; at < data.size(); at += piece) {
        write_all(fd, std::string_view(data).substr(at, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ::close(fd);
    });
    tagRunOptions options;
    options.env = {"LODE_TEST_PROGRESS_DELAY_MS=0"};
    options.stderr_on_terminal = true;
    options.terminal_columns = columns;
    const tagRunResult r = run_program(LODEMINER_SEAMS_EXE, "slow\n\n", dir_.path, options);
    writer.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain_.out);
    EXPECT_TRUE(r.err.ends_with("\r\033[K")) << r.err;
    const std::vector<std::string> lines = drawn_lines(r.err);
    ASSERT_GE(lines.size(), 2u) << r.err;
    if (columns == 0) {
      EXPECT_NE(lines.front(), lines.back()) << r.err;
      EXPECT_NE(lines.back().find(" transactions, "), std::string::npos) << r.err;
    }
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("lodeminer")) << line;
      if (columns != 0) {
        EXPECT_LT(line.size(), columns) << line;
      }
    }
  }
  std::string big;
  for (int copy = 0; copy < 20; ++copy) big += data;
  dir_.write("big.csv", big);
  tagRunOptions options;
  options.env = {"LODE_TEST_PROGRESS_DELAY_MS=0"};
  options.stderr_on_terminal = true;
  options.terminal_columns = 24;
  const tagRunResult r = run_program(LODEMINER_SEAMS_EXE, "big.csv\n\n", dir_.path, options);
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lines = drawn_lines(r.err);
  ASSERT_FALSE(lines.empty()) << r.err;
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 23u) << line;
}

}  // namespace
