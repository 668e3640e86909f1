// A single gzip member read by the team that inflates it in chunks, with chunks small enough to
// put their boundaries everywhere, against the gzip decoder on the read-ahead thread: the same
// bytes, and the same faults.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "miner/input/dataset_source.h"
#include "tests/input/gzip_bytes.h"
#include "tests/testutil/temp_dir.h"

namespace {

// One gzip member of data made by zlib at level with strategy.
std::string deflated(std::string_view data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  return gzip_bytes(data, level, nullptr, strategy);
}

// Transactions of seeded random items: matches of every length and distance.
std::string baskets(std::size_t bytes, unsigned seed) {
  // The seed fixes the whole output: mt19937 gives the same sequence everywhere, and taking
  // remainders directly avoids the library distributions, whose results differ between
  // implementations.
  std::mt19937 engine(seed);
  std::string data;
  // The size is tested only before an item is added, so the result may run past bytes by up to
  // eight characters: one byte short, "item2999," still goes in whole.
  while (data.size() < bytes) {
    data += "item" + std::to_string(engine() % 3000);
    // A second draw picks the separator; about one in five is a newline, so a line averages five
    // items.
    data += engine() % 5 == 0 ? '\n' : ',';
  }
  return data;
}

std::string random_bytes(std::size_t bytes, unsigned seed) {
  std::mt19937 engine(seed);
  std::string data(bytes, '\0');
  // Each draw keeps only its low eight bits. Such bytes hold almost nothing deflate can shorten,
  // which pushes it to stored blocks.
  for (char& c : data) c = static_cast<char>(engine());
  return data;
}

// A line repeated: matches as long as deflate makes them, reaching far back.
std::string repeated(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "milk,bread,butter,eggs,cheese,apples\n";
  return data;
}

// The outcome of reading a file to its end or first fault. An empty message means no fault; after
// one, data keeps only the blocks returned before the failing call.
struct tagRead {
  std::string data;
  std::string message;
};

tagRead read_file(const std::string& path, std::size_t threads, std::size_t chunk_bytes) {
  tagRead read;
  std::unique_ptr<ARL::tagDatasetSource> source;
  EXPECT_TRUE(ARL::open_dataset_source(path, source).ok);
  // These settings belong to the source object, so they go in after the open has created it and
  // before the first block is read.
  source->decode_threads = threads;
  source->units_from_bytes = 0;
  source->gzip_chunk_bytes = chunk_bytes;
  std::string block(100'000, '\0');
  for (;;) {
    std::size_t got = 0;
    const tagStatus status = ARL::read_dataset_block(*source, block, got);
    if (!status.ok) {
      read.message = status.message;
      break;
    }
    // Only the first got bytes are new; block keeps its full size for the next call.
    read.data.append(block, 0, got);
    // A short block marks the end. Content of exactly 400,000 bytes takes four full blocks and a
    // fifth read that gets 0.
    if (got < block.size()) break;
  }
  return read;
}

struct tagCase {
  const char* name;
  std::string content;
  // The reason of the error, or none.
  std::string error = {};
};

TEST(GzipChunks, EveryChunkSizeReadsTheBytesAndFaultsOfOneDecoder) {
  const std::string text = baskets(1'500'000, 3);
  const std::string noise = random_bytes(200'000, 5);
  const std::string mixed = baskets(200'000, 9) + noise + repeated(300'000) + baskets(200'000, 4);
  const std::string gz = deflated(text, 6);
  std::string bad_crc = gz;
  // The trailer is eight bytes, the CRC and then the length, each four bytes with the lowest
  // first. This flips a bit in the CRC's third byte and leaves the length intact.
  bad_crc[bad_crc.size() - 6] ^= 1;
  std::string bad_size = gz;
  // The third byte of the length counts units of 65,536, so the recorded length is off by that
  // much while the CRC still matches.
  bad_size[bad_size.size() - 2] ^= 1;
  std::string damaged = gz;
  damaged[damaged.size() / 2] ^= 0x55;
  std::string damaged_early = gz;
  // Without optional fields the gzip header takes 10 bytes, so this lands 30 bytes into the
  // compressed data.
  damaged_early[40] ^= 0x10;
  const std::vector<tagCase> cases = {
      {.name = "gzip -1", .content = deflated(text, 1)},
      {.name = "gzip -6", .content = gz},
      {.name = "gzip -9", .content = deflated(text, 9)},
      {.name = "long matches", .content = deflated(repeated(2'000'000), 9)},
      {.name = "random bytes (stored blocks)", .content = deflated(noise, 6)},
      {.name = "stored only", .content = deflated(text.substr(0, 400'000), 0)},
      {.name = "fixed blocks", .content = deflated(text.substr(0, 600'000), 6, Z_FIXED)},
      {.name = "Huffman only", .content = deflated(text.substr(0, 600'000), 6, Z_HUFFMAN_ONLY)},
      {.name = "runs", .content = deflated(text.substr(0, 600'000), 6, Z_RLE)},
      {.name = "filtered", .content = deflated(text, 6, Z_FILTERED)},
      {.name = "text, noise and runs", .content = deflated(mixed, 6)},
      {.name = "nothing", .content = deflated("", 6)},
      {.name = "padded with zero bytes", .content = gz + std::string(1000, '\0')},
      {.name = "followed by another member", .content = gz + deflated("x,y\n", 6)},
      {.name = "a wrong CRC", .content = bad_crc, .error = "corrupt gzip data"},
      {.name = "a wrong length", .content = bad_size, .error = "corrupt gzip data"},
      {.name = "damaged in the middle", .content = damaged, .error = "corrupt gzip data"},
      {.name = "damaged near the start", .content = damaged_early, .error = "corrupt gzip data"},
      {.name = "cut in the middle",
       .content = gz.substr(0, gz.size() / 2),
       .error = "unexpected end of gzip data"},
      {.name = "cut in the trailer",
       .content = gz.substr(0, gz.size() - 3),
       .error = "unexpected end of gzip data"},
      {.name = "trailing garbage", .content = gz + "garbage\n", .error = "corrupt gzip data"},
      {.name = "trailing garbage after padding",
       .content = gz + std::string(5, '\0') + "x",
       .error = "corrupt gzip data"},
  };
  tagTempDir dir;
  for (const tagCase& c : cases) {
    const std::string path = dir.write("d.gz", c.content).string();
    // The single-threaded read is the reference, checked against the table once; the eight team
    // reads below are then compared with it.
    const tagRead alone = read_file(path, 1, ARL::kGzipChunkBytes);
    const std::string expected_error =
        c.error.empty() ? "" : "cannot read '" + path + "': " + c.error;
    EXPECT_EQ(alone.message, expected_error) << c.name;
    for (const std::size_t threads : {std::size_t{2}, std::size_t{5}}) {
      // The last two sizes are odd, so their multiples fall at shifting alignments instead of on
      // round offsets.
      for (const std::size_t chunk :
           {std::size_t{1} << 20, std::size_t{65536}, std::size_t{4099}, std::size_t{517}}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads, chunks of " +
                     std::to_string(chunk));
        const tagRead team = read_file(path, threads, chunk);
        EXPECT_EQ(team.message, alone.message);
        // After a fault only the messages must agree, not how much was read before it.
        if (alone.message.empty()) {
          // A plain truth check keeps a mismatch from printing megabytes of text.
          EXPECT_TRUE(team.data == alone.data);
        }
      }
    }
  }
}

}  // namespace
