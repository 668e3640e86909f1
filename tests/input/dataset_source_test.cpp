#include "miner/input/dataset_source.h"

#include <bzlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/input/gzip_bytes.h"
#include "tests/testutil/temp_dir.h"

namespace {

std::string zstd_bytes(std::string_view data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(size);
  return out;
}

std::string xz_bytes(std::string_view data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  std::size_t size = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                    reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                                    reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size()),
            LZMA_OK);
  out.resize(size);
  return out;
}

std::string bzip2_bytes(std::string_view data, int level = 9) {
  std::string out(data.size() + data.size() / 100 + 600, '\0');
  auto size = static_cast<unsigned int>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                     static_cast<unsigned int>(data.size()), level, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

// A frame that zstd readers step over: its magic number, the payload's size, the payload.
std::string zstd_skippable(std::string_view payload) {
  std::string frame = "\x50\x2a\x4d\x18";
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((size >> shift) & 0xff);
  return frame.append(payload);
}

// data cut into pieces of piece bytes, each compressed by compress as a unit of its own (a gzip
// member, a zstd frame), the units joined.
template <typename Compress>
std::string in_units(std::string_view data, std::size_t piece, Compress compress) {
  std::string joined;
  for (std::size_t at = 0; at < data.size(); at += piece)
    joined += compress(data.substr(at, piece));
  return joined;
}

// One gzip member of data as bgzip writes it: an extra field whose BC subfield holds the
// member's length less one.
std::string bgzip_member(std::string_view data) {
  std::string extra = std::string("BC\x02\x00\x00\x00", 6);
  gz_header header{};
  header.extra = reinterpret_cast<Bytef*>(extra.data());
  header.extra_len = static_cast<uInt>(extra.size());
  std::string member = gzip_bytes(data, 6, &header);
  const std::size_t size_less_one = member.size() - 1;
  member[16] = static_cast<char>(size_less_one & 0xff);
  member[17] = static_cast<char>(size_less_one >> 8);
  return member;
}

// Lines of seeded random items, so that compressed data spans many reads too.
std::string random_lines(std::size_t bytes) {
  std::mt19937 engine(7);
  std::string data;
  while (data.size() < bytes) {
    data += "item" + std::to_string(engine() % 5000);
    data += engine() % 6 == 0 ? '\n' : ',';
  }
  return data;
}

// Reads source to its end with blocks of block_size bytes. Every block before the last is full,
// the last is short and the read after it gives nothing: otherwise the test fails.
tagStatus read_all(ARL::tagDatasetSource& source, std::size_t block_size, std::string& data) {
  std::string block(block_size, '\0');
  for (;;) {
    std::size_t got = 0;
    tagStatus status = read_dataset_block(source, block, got);
    if (!status.ok) {
      EXPECT_EQ(got, 0u);
      return status;
    }
    data.append(block, 0, got);
    if (got < block_size) break;
  }
  std::size_t after = 1;
  EXPECT_TRUE(read_dataset_block(source, block, after).ok);
  EXPECT_EQ(after, 0u);
  return status_ok();
}

struct FileCase {
  const char* name;
  const char* file;
  std::string content;
  // The data read, or the reason of the error.
  std::string data;
  std::optional<std::string> error = std::nullopt;
  // gzip or zstd whose first unit is followed by another (a team decodes it on threads).
  bool units = false;
};

TEST(DatasetSource, EveryKindOfFileReadsToItsEndWithBlocksOfAnySize) {
  const std::string text = "a,b\nc\r\n\nd";
  const std::string big = random_lines(300'000);
  const std::string gz = gzip_bytes(text);
  const std::string zst = zstd_bytes(text);
  const std::string big_gz = gzip_bytes(big);
  const std::string big_zst = zstd_bytes(big);
  const std::string xz = xz_bytes(text);
  const std::string bz2 = bzip2_bytes(text);
  const std::string big_xz = xz_bytes(big);
  const std::string big_bz2 = bzip2_bytes(big);
  std::string bad_crc = gz;
  bad_crc[bad_crc.size() - 6] ^= 0x01;
  // The xz stream's check (CRC64, before the index) and a byte of the bzip2 block's data.
  std::string bad_xz = xz;
  bad_xz[bad_xz.size() - 40] ^= 0x01;
  std::string bad_bz2 = bz2;
  bad_bz2[bad_bz2.size() / 2] ^= 0x10;
  // Many units, each read on its own when there are threads to decode them; among them members
  // whose stored data holds what looks like a member's header, a guess that is not a member.
  const auto gzip_unit = [](std::string_view piece) { return gzip_bytes(piece); };
  const auto zstd_unit = [](std::string_view piece) { return zstd_bytes(piece); };
  const std::string gz_members = in_units(big, 20'000, gzip_unit);
  const std::string bgzip_members = in_units(big, 30'000, bgzip_member);
  const std::string zst_frames = in_units(big, 20'000, zstd_unit);
  const std::string fake_header("x\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03y\n", 13);
  std::string looks_like_members;
  for (int i = 0; i < 40; ++i) looks_like_members += gzip_bytes(fake_header + text, 0);
  std::string bad_member_crc = gzip_bytes(big.substr(0, 20'000));
  bad_member_crc[bad_member_crc.size() - 6] ^= 0x01;
  const std::string bad_middle_member =
      gz_members.substr(0, gz_members.size() / 2) + bad_member_crc + gz_members;
  // bzip2 at its lowest level: blocks of 100 kB, so several in a stream.
  const std::string bz2_blocks = bzip2_bytes(big, 1);
  std::string bz2_bad_block = bz2_blocks;
  bz2_bad_block[bz2_bad_block.size() / 2] ^= 0x10;
  std::string bz2_bad_combined = bz2_blocks;
  bz2_bad_combined[bz2_bad_combined.size() - 3] ^= 0x01;
  const FileCase cases[] = {
      {.name = "plain empty", .file = "data.csv", .content = "", .data = ""},
      {.name = "plain", .file = "data.csv", .content = text, .data = text},
      {.name = "plain large", .file = "data.csv", .content = big, .data = big},
      // The first bytes tell the codec, never the name.
      {.name = "gzip name, text inside", .file = "data.csv.gz", .content = text, .data = text},
      {.name = "plain name, gzip inside", .file = "data.gz.csv", .content = gz, .data = text},
      {.name = "gzip without a name's ending", .file = "data", .content = gz, .data = text},
      {.name = "shorter than any magic", .file = "d.gz", .content = "\x1f", .data = "\x1f"},
      {.name = "the start of the xz magic only",
       .file = "d.xz",
       .content = "\xfd"
                  "7zXZ",
       .data = "\xfd"
               "7zXZ"},
      {.name = "bzip2's letters without the level", .file = "d", .content = "BZh", .data = "BZh"},
      {.name = "bzip2's letters and a bad level",
       .file = "d",
       .content = "BZh0,a\n",
       .data = "BZh0,a\n"},
      {.name = "gzip", .file = "data.csv.gz", .content = gz, .data = text},
      {.name = "gzip large", .file = "data.csv.gz", .content = big_gz, .data = big},
      {.name = "gzip members joined",
       .file = "d.gz",
       .content = gz + big_gz + gz,
       .data = text + big + text,
       .units = true},
      {.name = "gzip of many members",
       .file = "d.gz",
       .content = gz_members,
       .data = big,
       .units = true},
      {.name = "gzip of bgzip's members",
       .file = "d.gz",
       .content = bgzip_members + bgzip_member(""),
       .data = big,
       .units = true},
      {.name = "gzip members holding what looks like a header",
       .file = "d.gz",
       .content = looks_like_members,
       .data =
           [&] {
             std::string data;
             for (int i = 0; i < 40; ++i) data += fake_header + text;
             return data;
           }(),
       .units = true},
      {.name = "gzip members, one in the middle with a bad checksum",
       .file = "d.gz",
       .content = bad_middle_member,
       .data = "",
       .error = "corrupt gzip data",
       .units = true},
      {.name = "gzip members, the last one truncated",
       .file = "d.gz",
       .content = gz_members.substr(0, gz_members.size() - 5),
       .data = "",
       .error = "unexpected end of gzip data",
       .units = true},
      {.name = "gzip members, then bytes that start none",
       .file = "d.gz",
       .content = gz_members + "x",
       .data = "",
       .error = "corrupt gzip data",
       .units = true},
      {.name = "gzip members, then a member's magic cut short",
       .file = "d.gz",
       .content = gz_members + "\x1f\x8b",
       .data = "",
       .error = "unexpected end of gzip data",
       .units = true},
      {.name = "gzip of nothing", .file = "d.gz", .content = gzip_bytes(""), .data = ""},
      {.name = "gzip file of no bytes", .file = "d.gz", .content = "", .data = ""},
      {.name = "gzip truncated",
       .file = "d.gz",
       .content = big_gz.substr(0, big_gz.size() / 2),
       .data = "",
       .error = "unexpected end of gzip data"},
      {.name = "gzip without its trailer",
       .file = "d.gz",
       .content = gz.substr(0, gz.size() - 3),
       .data = "",
       .error = "unexpected end of gzip data"},
      {.name = "gzip with garbage after it",
       .file = "d.gz",
       .content = gz + "garbage\n",
       .data = "",
       .error = "corrupt gzip data"},
      // Zero bytes after the last member are padding, as zcat reads them; nothing may follow.
      {.name = "gzip padded with one zero byte",
       .file = "d.gz",
       .content = gz + std::string(1, '\0'),
       .data = text},
      {.name = "gzip padded with 511 zero bytes",
       .file = "d.gz",
       .content = gz + std::string(511, '\0'),
       .data = text},
      {.name = "gzip padded with 4096 zero bytes",
       .file = "d.gz",
       .content = big_gz + std::string(4096, '\0'),
       .data = big},
      {.name = "gzip members joined, then padding",
       .file = "d.gz",
       .content = gz + gz + std::string(512, '\0'),
       .data = text + text,
       .units = true},
      {.name = "gzip padding, then garbage",
       .file = "d.gz",
       .content = gz + std::string(511, '\0') + "garbage\n",
       .data = "",
       .error = "corrupt gzip data"},
      {.name = "gzip padding, then another member",
       .file = "d.gz",
       .content = gz + std::string(4096, '\0') + gz,
       .data = "",
       .error = "corrupt gzip data",
       .units = true},
      {.name = "gzip with a bad checksum",
       .file = "d.gz",
       .content = bad_crc,
       .data = "",
       .error = "corrupt gzip data"},
      // The first fault in the file is the one told, wherever the blocks end.
      {.name = "gzip with a bad checksum, then a member cut short",
       .file = "d.gz",
       .content = bad_crc + gz_members.substr(0, gz_members.size() / 3),
       .data = "",
       .error = "corrupt gzip data",
       .units = true},
      {.name = "zstd", .file = "data.csv.zst", .content = zst, .data = text},
      {.name = "zstd large", .file = "data.csv.zst", .content = big_zst, .data = big},
      {.name = "zstd frames joined",
       .file = "d.zst",
       .content = zst + zstd_skippable("note") + big_zst,
       .data = text + big,
       .units = true},
      {.name = "zstd of many frames",
       .file = "d.zst",
       .content = zst_frames + zstd_skippable("end"),
       .data = big,
       .units = true},
      {.name = "zstd frames, the last one truncated",
       .file = "d.zst",
       .content = zst_frames.substr(0, zst_frames.size() - 5),
       .data = "",
       .error = "unexpected end of zstd data",
       .units = true},
      {.name = "zstd frames, then bytes that start none",
       .file = "d.zst",
       .content = zst_frames + "x",
       .data = "",
       .error = "corrupt zstd data",
       .units = true},
      {.name = "zstd frames, one damaged in the middle",
       .file = "d.zst",
       .content =
           [&] {
             std::string damaged = zst_frames;
             damaged[damaged.size() / 2] ^= 0x55;
             return damaged;
           }(),
       .data = "",
       .error = "corrupt zstd data",
       .units = true},
      {.name = "zstd of nothing", .file = "d.zst", .content = zstd_bytes(""), .data = ""},
      {.name = "zstd file of no bytes", .file = "d.zst", .content = "", .data = ""},
      {.name = "zstd truncated",
       .file = "d.zst",
       .content = big_zst.substr(0, big_zst.size() / 2),
       .data = "",
       .error = "unexpected end of zstd data"},
      {.name = "zstd with garbage after it",
       .file = "d.zst",
       .content = zst + "garbage\n",
       .data = "",
       .error = "corrupt zstd data",
       .units = true},
      {.name = "zstd name, text inside", .file = "d.zst", .content = text, .data = text},
      {.name = "zstd under a plain name", .file = "data.csv", .content = zst, .data = text},
      {.name = "zstd starting with a skippable frame",
       .file = "data",
       .content = zstd_skippable("") + zst,
       .data = text,
       .units = true},
      {.name = "xz", .file = "data.csv.xz", .content = xz, .data = text},
      {.name = "xz large", .file = "data.csv.xz", .content = big_xz, .data = big},
      {.name = "xz under a plain name", .file = "data.csv", .content = xz, .data = text},
      {.name = "xz without a name's ending", .file = "data", .content = xz, .data = text},
      {.name = "xz streams joined",
       .file = "d.xz",
       .content = xz + big_xz + std::string(4, '\0') + xz,
       .data = text + big + text},
      {.name = "xz of nothing", .file = "d.xz", .content = xz_bytes(""), .data = ""},
      {.name = "xz truncated",
       .file = "d.xz",
       .content = big_xz.substr(0, big_xz.size() / 2),
       .data = "",
       .error = "unexpected end of xz data"},
      {.name = "xz magic only",
       .file = "d.xz",
       .content = xz.substr(0, 6),
       .data = "",
       .error = "unexpected end of xz data"},
      {.name = "xz without its footer",
       .file = "d.xz",
       .content = xz.substr(0, xz.size() - 3),
       .data = "",
       .error = "unexpected end of xz data"},
      // Bytes after a stream that do not begin with its magic start no stream; the magic alone
      // is a stream cut short.
      {.name = "xz with a few bytes after it",
       .file = "d.xz",
       .content = xz + "garbage\n",
       .data = "",
       .error = "corrupt xz data"},
      {.name = "xz with one byte after it",
       .file = "d.xz",
       .content = xz + "x",
       .data = "",
       .error = "corrupt xz data"},
      {.name = "xz with a stream's magic after it",
       .file = "d.xz",
       .content = xz + xz.substr(0, 6),
       .data = "",
       .error = "unexpected end of xz data"},
      {.name = "xz padded with four zero bytes",
       .file = "d.xz",
       .content = xz + std::string(4, '\0'),
       .data = text},
      {.name = "xz padded with three zero bytes",
       .file = "d.xz",
       .content = xz + std::string(3, '\0'),
       .data = "",
       .error = "corrupt xz data"},
      {.name = "xz with garbage after it",
       .file = "d.xz",
       .content = xz + "garbage after the stream\n",
       .data = "",
       .error = "corrupt xz data"},
      {.name = "xz with a bad check",
       .file = "d.xz",
       .content = bad_xz,
       .data = "",
       .error = "corrupt xz data"},
      {.name = "bzip2", .file = "data.csv.bz2", .content = bz2, .data = text},
      {.name = "bzip2 large", .file = "data.csv.bz2", .content = big_bz2, .data = big},
      {.name = "bzip2 under a plain name", .file = "data.csv", .content = bz2, .data = text},
      {.name = "bzip2 without a name's ending", .file = "data", .content = bz2, .data = text},
      {.name = "bzip2 streams joined",
       .file = "d.bz2",
       .content = bz2 + big_bz2 + bz2,
       .data = text + big + text},
      {.name = "bzip2 of many blocks", .file = "d.bz2", .content = bz2_blocks, .data = big},
      {.name = "bzip2 streams of many blocks joined",
       .file = "d.bz2",
       .content = bz2_blocks + bz2 + bz2_blocks,
       .data = big + text + big},
      {.name = "bzip2 of many blocks, one damaged in the middle",
       .file = "d.bz2",
       .content = bz2_bad_block,
       .data = "",
       .error = "corrupt bzip2 data"},
      {.name = "bzip2 of many blocks, a wrong combined CRC",
       .file = "d.bz2",
       .content = bz2_bad_combined,
       .data = "",
       .error = "corrupt bzip2 data"},
      {.name = "bzip2 of many blocks, cut short in the middle",
       .file = "d.bz2",
       .content = bz2_blocks.substr(0, bz2_blocks.size() / 2),
       .data = "",
       .error = "unexpected end of bzip2 data"},
      {.name = "bzip2 of many blocks, then bytes that start none",
       .file = "d.bz2",
       .content = bz2_blocks + "x",
       .data = "",
       .error = "corrupt bzip2 data"},
      {.name = "bzip2 of many blocks, then a stream's magic cut short",
       .file = "d.bz2",
       .content = bz2_blocks + "BZh",
       .data = "",
       .error = "unexpected end of bzip2 data"},
      {.name = "bzip2 of nothing", .file = "d.bz2", .content = bzip2_bytes(""), .data = ""},
      {.name = "bzip2 truncated",
       .file = "d.bz2",
       .content = big_bz2.substr(0, big_bz2.size() / 2),
       .data = "",
       .error = "unexpected end of bzip2 data"},
      {.name = "bzip2 magic only",
       .file = "d.bz2",
       .content = "BZh9",
       .data = "",
       .error = "unexpected end of bzip2 data"},
      {.name = "bzip2 with garbage after it",
       .file = "d.bz2",
       .content = bz2 + "garbage\n",
       .data = "",
       .error = "corrupt bzip2 data"},
      {.name = "bzip2 with a damaged block",
       .file = "d.bz2",
       .content = bad_bz2,
       .data = "",
       .error = "corrupt bzip2 data"},
  };
  tagTempDir dir;
  for (const FileCase& c : cases) {
    const std::string path = dir.write(c.file, c.content).string();
    // Decoded on the read-ahead thread alone, or by a team (gzip members, zstd frames, bzip2
    // blocks, xz blocks): the same bytes and the same faults.
    for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
      for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        // Compressed bytes are taken a byte at a time, a few at a time, or as the source does.
        for (const std::size_t input_size : {std::size_t{1}, std::size_t{13}, std::size_t{0}}) {
          if (block_size == 1 && c.content.size() > 100'000) continue;
          SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) +
                       " threads, blocks of " + std::to_string(block_size) + ", input of " +
                       std::to_string(input_size));
          std::unique_ptr<ARL::tagDatasetSource> source;
          ASSERT_TRUE(ARL::open_dataset_source(path, source).ok);
          EXPECT_FALSE(source->is_stream);
          EXPECT_EQ(source->total_bytes, c.content.size());
          source->decode_threads = threads;
          source->units_from_bytes = 0;
          if (input_size != 0 && source->input.capacity != 0) source->input.capacity = input_size;
          std::string data;
          const tagStatus status = read_all(*source, block_size, data);
          // A team reads bzip2, and gzip or zstd of several units.
          const bool team = source->codec == ARL::DatasetCodec::bzip2 ||
                            ((source->codec == ARL::DatasetCodec::gzip ||
                              source->codec == ARL::DatasetCodec::zstd) &&
                             c.units);
          EXPECT_EQ(source->units != nullptr, threads > 1 && team);
          if (c.error) {
            EXPECT_EQ(status.message, "cannot read '" + path + "': " + *c.error);
            continue;
          }
          ASSERT_TRUE(status.ok) << status.message;
          EXPECT_EQ(data, c.data);
          EXPECT_EQ(source->bytes_read, c.content.size());
          EXPECT_EQ(source->bytes_delivered, c.data.size());
        }
      }
    }
  }
}

TEST(DatasetSource, NamesThatCannotBeReadAreRefused) {
  tagTempDir dir;
  const std::string file = dir.write("data.csv", "a\n").string();
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", (dir.path / "missing.csv").string(), "No such file or directory"},
      {"directory", dir.path.string(), "Is a directory"},
      {"under a file", file + "/x", "Not a directory"},
      {"empty name", "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ARL::tagDatasetSource> source;
    const tagStatus status = ARL::open_dataset_source(c.path, source);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, "cannot read '" + c.path + "': " + c.reason);
    EXPECT_EQ(source, nullptr);
  }
}

// A FIFO is waited for until its writer comes, as cat waits: a writer that closes without a
// byte leaves an empty dataset, one that comes after the wait was told of is read to its end. The
// writer opens only once the reader told of its wait (a notice delay of 0 tells at once), so
// nothing here depends on timing. A device never waits.
TEST(DatasetSource, FifoWaitsForItsWriter) {
  struct Case {
    const char* name;
    std::string content;
    bool writer_after_notice;
  };
  const Case cases[] = {
      {"writer closes at once", "", false},
      {"writer after the notice", "a,b\nc\n", true},
      {"silent writer after the notice", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    const std::string fifo = (dir.path / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::promise<void> told;
    std::vector<bool> notices;
    std::thread writer([&] {
      if (c.writer_after_notice) told.get_future().wait();
      // Blocks until the reader has opened the FIFO.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      static_cast<void>(::write(fd, c.content.data(), c.content.size()));
      ::close(fd);
    });
    const ARL::WriterWait on_wait = [&](bool waiting) {
      notices.push_back(waiting);
      if (waiting && c.writer_after_notice) told.set_value();
    };
    std::unique_ptr<ARL::tagDatasetSource> source;
    const std::chrono::milliseconds delay{c.writer_after_notice ? 0 : 60'000};
    ASSERT_TRUE(ARL::open_dataset_source(fifo, source, on_wait, delay).ok);
    writer.join();
    EXPECT_TRUE(source->is_stream);
    std::string data;
    ASSERT_TRUE(read_all(*source, 4096, data).ok);
    EXPECT_EQ(data, c.content);
    const std::vector<bool> expected_notices =
        c.writer_after_notice ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(notices, expected_notices);
  }
  std::unique_ptr<ARL::tagDatasetSource> device;
  ASSERT_TRUE(ARL::open_dataset_source("/dev/null", device, [](bool) { FAIL(); }, {}).ok);
  std::string data;
  ASSERT_TRUE(read_all(*device, 4096, data).ok);
  EXPECT_EQ(data, "");
}

// Writes content to fd from a thread of its own and closes it, so the reader must wait for bytes
// that are not there yet: more than a pipe holds.
std::thread write_later(int fd, std::string content) {
  return std::thread([fd, content = std::move(content)] {
    std::string_view rest = content;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
}

TEST(DatasetSource, StreamsFedByAWriterAreReadToTheirEnd) {
  const std::string big = random_lines(1'000'000);
  struct Case {
    const char* name;
    // null: a pipe, opened by its /dev/fd name; "-": a pipe on standard input.
    const char* fifo_name;
    std::string content;
    std::string data;
    ARL::DatasetCodec codec;
  };
  using enum ARL::DatasetCodec;
  const Case cases[] = {
      {"fifo", "fifo", big, big, plain},
      {"gzip fifo", "fifo.gz", gzip_bytes(big) + gzip_bytes("x\n"), big + "x\n", gzip},
      {"zstd fifo", "fifo.zst", zstd_bytes(big), big, zstd},
      {"pipe by /dev/fd", nullptr, big, big, plain},
      {"gzip pipe", nullptr, gzip_bytes(big), big, gzip},
      {"gzip pipe padded with zero bytes", nullptr, gzip_bytes(big) + std::string(4096, '\0'), big,
       gzip},
      {"zstd pipe from a skippable frame", nullptr, zstd_skippable("x") + zstd_bytes(big), big,
       zstd},
      {"xz pipe, streams joined", nullptr, xz_bytes(big) + xz_bytes("x\n"), big + "x\n", xz},
      {"xz fifo without a name's ending", "fifo", xz_bytes(big), big, xz},
      {"bzip2 pipe, streams joined", nullptr, bzip2_bytes(big) + bzip2_bytes("x\n"), big + "x\n",
       bzip2},
      {"bzip2 fifo", "fifo.csv", bzip2_bytes(big), big, bzip2},
      {"pipe shorter than any magic", nullptr, "a", "a", plain},
      {"empty pipe", nullptr, "", "", plain},
      {"standard input", "-", big, big, plain},
      {"gzip on standard input", "-", gzip_bytes(big), big, gzip},
      {"xz on standard input", "-", xz_bytes(big), big, xz},
      {"bzip2 on standard input", "-", bzip2_bytes("a,b\n"), "a,b\n", bzip2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    std::string name;
    int write_fd = -1;
    int pipe_read_fd = -1;
    const bool on_stdin = c.fifo_name != nullptr && std::string_view(c.fifo_name) == "-";
    if (c.fifo_name != nullptr && !on_stdin) {
      name = (dir.path / c.fifo_name).string();
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      // Opening for reading and writing does not wait, and makes a writer that is there before
      // the source opens.
      write_fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    } else {
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      pipe_read_fd = fds[0];
      write_fd = fds[1];
      name = on_stdin ? "-" : "/dev/fd/" + std::to_string(pipe_read_fd);
    }
    ASSERT_GE(write_fd, 0);
    // Opening a FIFO waits for its writer's first bytes, so the writer starts first.
    std::thread writer = write_later(write_fd, c.content);
    std::unique_ptr<ARL::tagDatasetSource> source;
    if (on_stdin) {
      // The source reads a descriptor of its own, so standard input is put back once it is open.
      const int saved_stdin = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
      ASSERT_GE(saved_stdin, 0);
      ASSERT_EQ(::dup2(pipe_read_fd, STDIN_FILENO), STDIN_FILENO);
      const tagStatus opened = ARL::open_dataset_source(name, source);
      ASSERT_EQ(::dup2(saved_stdin, STDIN_FILENO), STDIN_FILENO);
      ::close(saved_stdin);
      ASSERT_TRUE(opened.ok) << opened.message;
    } else {
      ASSERT_TRUE(ARL::open_dataset_source(name, source).ok);
    }
    if (pipe_read_fd >= 0) ::close(pipe_read_fd);
    EXPECT_TRUE(source->is_stream);
    EXPECT_EQ(source->codec, c.codec);
    std::string data;
    const tagStatus status = read_all(*source, 65536, data);
    writer.join();
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(source->bytes_read, c.content.size());
  }
}

// A compressed stream is decoded ahead on a thread that waits for the pipe's next bytes; a reader
// that goes away while the writer still holds the pipe open ends that thread (closing the source
// returns) instead of waiting for the writer. The bound of a minute only stops a broken build
// from hanging: the close takes microseconds.
TEST(DatasetSource, ACompressedStreamLeftEarlyEndsItsDecodingThread) {
  const std::string big = random_lines(4'000'000);
  const std::string gz = gzip_bytes(big);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Half the data (about 2 MB once decoded, less than the thread reads ahead) is written, then
  // the writer holds the pipe open until it is released.
  std::promise<void> written;
  std::promise<void> release;
  std::thread writer(
      [fd = fds[1], half = gz.substr(0, gz.size() / 2), &written, released = release.get_future()] {
        std::string_view rest = half;
        while (!rest.empty()) {
          const ssize_t n = ::write(fd, rest.data(), rest.size());
          if (n <= 0) break;
          rest.remove_prefix(static_cast<std::size_t>(n));
        }
        written.set_value();
        released.wait();
        ::close(fd);
      });
  std::unique_ptr<ARL::tagDatasetSource> source;
  ASSERT_TRUE(ARL::open_dataset_source("/dev/fd/" + std::to_string(fds[0]), source).ok);
  std::string block(4096, '\0');
  std::size_t got = 0;
  ASSERT_TRUE(ARL::read_dataset_block(*source, block, got).ok);
  EXPECT_EQ(block, big.substr(0, block.size()));
  // All but what the pipe holds has been taken: the thread waits for the rest.
  written.get_future().wait();
  auto closed = std::async(std::launch::async, [&] { source.reset(); });
  const bool ended = closed.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  release.set_value();
  closed.wait();
  writer.join();
  ::close(fds[0]);
  EXPECT_TRUE(ended);
}

// A compressed regular file has two threads of its own while it is read (the reads of the file,
// and the decoding): a source closed after its first block, with both still busy, ends them.
TEST(DatasetSource, ACompressedFileLeftEarlyEndsItsThreads) {
  const std::string big = random_lines(4'000'000);
  tagTempDir dir;
  for (const auto& [name, content] :
       {std::pair{"d.gz", gzip_bytes(big)}, std::pair{"d.zst", zstd_bytes(big)}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.write(name, content).string();
    std::unique_ptr<ARL::tagDatasetSource> source;
    ASSERT_TRUE(ARL::open_dataset_source(path, source).ok);
    std::string block(4096, '\0');
    std::size_t got = 0;
    ASSERT_TRUE(ARL::read_dataset_block(*source, block, got).ok);
    EXPECT_EQ(block, big.substr(0, block.size()));
    auto closed = std::async(std::launch::async, [&] { source.reset(); });
    EXPECT_EQ(closed.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    closed.wait();
  }
}

// The bytes written to the pipe or FIFO of fd that its reader has not taken yet.
int unread(int fd) {
  int count = 0;
  EXPECT_EQ(::ioctl(fd, FIONREAD, &count), 0);
  return count;
}

// Waits until the reader has taken every byte written to fd, or ended is set. Only a broken
// build waits long: a reader takes what it is given within milliseconds.
void wait_taken(int fd, const std::atomic<bool>& ended) {
  for (int k = 0; k < 60'000 && !ended && unread(fd) > 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A run's stop flag ends every wait of the reader for a stream: for a FIFO's writer, and for the
// bytes of a pipe, FIFO or standard input that is silent or trickles a line at a time, read as it
// is or decoded ahead. The flag is set once the reader is known to wait (the notice of the wait
// for a writer, everything written taken), so nothing depends on timing. A wait that the flag
// does not end would last for ever: after a minute the writer closes, the read ends with the end
// of the data instead of the stop, and the test fails.
TEST(DatasetSource, StopFlagEndsEveryWaitForAStream) {
  const std::string packed = gzip_bytes(random_lines(200'000));
  const std::string half_packed = packed.substr(0, packed.size() / 2);
  struct Case {
    const char* name;
    // "fifo", "pipe" (by its /dev/fd name) or "-" (a pipe on standard input).
    std::string_view file;
    // Written before the source opens; none: the FIFO has no writer at all.
    std::optional<std::string> head;
    // A line is written each time the reader has taken the one before, until the run ends.
    bool trickle = false;
  };
  const Case cases[] = {
      {"FIFO without a writer", "fifo", std::nullopt},
      {"silent FIFO", "fifo", "a,b\nc\n"},
      {"silent pipe", "pipe", "a,b\nc\n"},
      {"silent standard input", "-", "a,b\nc\n"},
      {"gzip FIFO cut half-way", "fifo", half_packed},
      {"gzip on standard input cut half-way", "-", half_packed},
      {"trickling FIFO", "fifo", "a,b\nc\n", true},
      {"trickling standard input", "-", "a,b\nc\n", true},
      {"trickling gzip pipe", "pipe", half_packed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagTempDir dir;
    std::atomic<bool> stop{false};
    std::string name;
    int write_fd = -1;
    int read_fd = -1;
    if (c.file == "fifo") {
      name = (dir.path / "fifo").string();
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      // Open for reading and writing, the FIFO has a writer before the source opens.
      if (c.head) write_fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    } else {
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      read_fd = fds[0];
      write_fd = fds[1];
      name = c.file == "-" ? "-" : "/dev/fd/" + std::to_string(read_fd);
    }
    std::unique_ptr<ARL::tagDatasetSource> source;
    if (!c.head) {
      std::vector<bool> notices;
      const ARL::WriterWait on_wait = [&](bool waiting) {
        notices.push_back(waiting);
        if (waiting) stop = true;
      };
      const tagStatus opened =
          ARL::open_dataset_source(name, source, on_wait, std::chrono::milliseconds(0), &stop);
      EXPECT_EQ(opened.kind, StatusKind::stopped);
      EXPECT_EQ(opened.message, kStopped);
      EXPECT_EQ(source, nullptr);
      EXPECT_EQ(notices, (std::vector<bool>{true, false}));
      continue;
    }
    ASSERT_GE(write_fd, 0);
    ASSERT_EQ(::write(write_fd, c.head->data(), c.head->size()),
              static_cast<ssize_t>(c.head->size()));
    if (c.file == "-") {
      // The source reads a descriptor of its own, so standard input is put back once it is open.
      const int saved_stdin = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
      ASSERT_GE(saved_stdin, 0);
      ASSERT_EQ(::dup2(read_fd, STDIN_FILENO), STDIN_FILENO);
      const tagStatus opened = ARL::open_dataset_source(name, source, {}, {}, &stop);
      ASSERT_EQ(::dup2(saved_stdin, STDIN_FILENO), STDIN_FILENO);
      ::close(saved_stdin);
      ASSERT_TRUE(opened.ok) << opened.message;
    } else {
      ASSERT_TRUE(ARL::open_dataset_source(name, source, {}, {}, &stop).ok);
    }
    if (read_fd >= 0) ::close(read_fd);
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
      for (int line = 0; !ended; ++line) {
        wait_taken(write_fd, ended);
        if (line == 3 || !c.trickle) stop = true;
        if (!c.trickle) return;
        static_cast<void>(::write(write_fd, "d,e\n", 4));
      }
    });
    auto read = std::async(std::launch::async, [&] {
      std::string data;
      return read_all(*source, std::size_t{1} << 20, data);
    });
    if (read.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ::close(std::exchange(write_fd, -1));
    }
    const tagStatus status = read.get();
    ended = true;
    stopper.join();
    if (write_fd >= 0) ::close(write_fd);
    EXPECT_EQ(status.kind, StatusKind::stopped) << status.message;
    EXPECT_EQ(status.message, kStopped);
  }
}

// Once the stop flag is set no block is handed out and no read of a regular file starts (on the
// read-ahead threads either), so a slow file ends a run after the read under way.
TEST(DatasetSource, StopFlagEndsTheReadsOfAFile) {
  tagTempDir dir;
  for (const auto& [name, content] : {std::pair{"d.csv", random_lines(3'000'000)},
                                      std::pair{"d.gz", gzip_bytes(random_lines(3'000'000))}}) {
    SCOPED_TRACE(name);
    std::atomic<bool> stop{false};
    std::unique_ptr<ARL::tagDatasetSource> source;
    ASSERT_TRUE(
        ARL::open_dataset_source(dir.write(name, content).string(), source, {}, {}, &stop).ok);
    std::string block(4096, '\0');
    std::size_t got = 0;
    ASSERT_TRUE(ARL::read_dataset_block(*source, block, got).ok);
    stop = true;
    std::string rest;
    const tagStatus status = read_all(*source, std::size_t{1} << 20, rest);
    EXPECT_EQ(status.kind, StatusKind::stopped) << status.message;
  }
}

TEST(DatasetSource, CodecFollowsTheFirstBytesOnly) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::string_view head;
    ARL::DatasetCodec codec;
  };
  const Case cases[] = {
      {"empty", ""sv, ARL::DatasetCodec::plain},
      {"text", "a,b\n"sv, ARL::DatasetCodec::plain},
      {"gzip", "\x1f\x8b"sv, ARL::DatasetCodec::gzip},
      {"gzip's first byte only", "\x1f"sv, ARL::DatasetCodec::plain},
      {"zstd", "\x28\xb5\x2f\xfd\x04"sv, ARL::DatasetCodec::zstd},
      {"zstd cut short", "\x28\xb5\x2f"sv, ARL::DatasetCodec::plain},
      {"zstd skippable frame, first", "\x50\x2a\x4d\x18"sv, ARL::DatasetCodec::zstd},
      {"zstd skippable frame, last", "\x5f\x2a\x4d\x18"sv, ARL::DatasetCodec::zstd},
      {"not a skippable frame", "\x60\x2a\x4d\x18"sv, ARL::DatasetCodec::plain},
      {"xz", "\xfd\x37\x7a\x58\x5a\x00"sv, ARL::DatasetCodec::xz},
      {"xz cut short", "\xfd\x37\x7a\x58\x5a"sv, ARL::DatasetCodec::plain},
      {"xz's last byte wrong", "\xfd\x37\x7a\x58\x5a\x01"sv, ARL::DatasetCodec::plain},
      {"bzip2 level 1", "BZh1"sv, ARL::DatasetCodec::bzip2},
      {"bzip2 level 9", "BZh91AY"sv, ARL::DatasetCodec::bzip2},
      {"bzip2 level 0", "BZh0"sv, ARL::DatasetCodec::plain},
      {"bzip2 without a level", "BZh"sv, ARL::DatasetCodec::plain},
      {"lzma alone, not xz", "\x5d\x00\x00\x80\x00"sv, ARL::DatasetCodec::plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::dataset_codec_of(std::span<const char>(c.head.data(), c.head.size())), c.codec);
  }
  EXPECT_STREQ(ARL::dataset_codec_name(ARL::DatasetCodec::xz), "xz");
  EXPECT_STREQ(ARL::dataset_codec_name(ARL::DatasetCodec::bzip2), "bzip2");
}

}  // namespace
