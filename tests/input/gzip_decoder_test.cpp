#include "miner/input/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/input/gzip_bytes.h"

namespace {

// Decodes all of bytes, handed over in pieces of in_piece bytes into pieces of out_piece bytes.
// Returns the last step; data gets what was decoded.
DecodeStep decode_all(GzipInflater inflater, const std::string& bytes, std::size_t in_piece,
                      std::size_t out_piece, std::string& data) {
  auto decoder = gzip_decoder_create(inflater);
  EXPECT_NE(decoder, nullptr);
  std::vector<char> out(out_piece);
  std::size_t offset = 0;
  for (;;) {
    const std::size_t count = std::min(in_piece, bytes.size() - offset);
    std::span<const char> in(bytes.data() + offset, count);
    const bool at_end = offset + count == bytes.size();
    std::size_t produced = 0;
    const DecodeStep step = gzip_decode(*decoder, in, out, at_end, produced);
    data.append(out.data(), produced);
    offset += count - in.size();
    if (step != DecodeStep::more) return step;
    // A step of more with input left means out was filled: call again on the same input.
  }
}

struct GzipCase {
  const char* name;
  std::string bytes;
  DecodeStep step;
  std::string data;
};

TEST(GzipDecoder, BothInflatersReadEveryHeaderAndRefuseTheSameFaults) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "bread,milk," + std::to_string(i % 97) + "\n";
  const std::string plain = gzip_bytes(text);
  std::string name = "data.csv";
  std::string comment = "the basket";
  std::string extra = "ab\x04\0wxyz";
  gz_header header{};
  header.name = reinterpret_cast<Bytef*>(name.data());
  header.comment = reinterpret_cast<Bytef*>(comment.data());
  header.extra = reinterpret_cast<Bytef*>(extra.data());
  header.extra_len = static_cast<uInt>(extra.size());
  header.hcrc = 1;
  const std::string full_header = gzip_bytes(text, 6, &header);
  std::string reserved_flag = plain;
  reserved_flag[3] = static_cast<char>(reserved_flag[3] | 0x20);
  std::string bad_method = plain;
  bad_method[2] = 7;
  std::string bad_length = plain;
  bad_length.back() = static_cast<char>(bad_length.back() ^ 0x01);
  std::string bad_header_crc = full_header;
  bad_header_crc[10 + 2 + extra.size()] ^= 0x01;
  const GzipCase cases[] = {
      {"default header", plain, DecodeStep::finished, text},
      {"stored blocks", gzip_bytes(text, 0), DecodeStep::finished, text},
      {"name, comment, extra field and header CRC", full_header, DecodeStep::finished, text},
      {"members of both kinds joined", full_header + plain + gzip_bytes(""), DecodeStep::finished,
       text + text},
      {"padding", plain + std::string(100, '\0'), DecodeStep::finished, text},
      {"garbage after a member", plain + "garbage\n", DecodeStep::corrupt, text},
      // A byte that may start a member is the start of a header cut short.
      {"one byte after a member", plain + "x", DecodeStep::truncated, text},
      {"reserved header flag", reserved_flag, DecodeStep::corrupt, ""},
      {"method other than deflate", bad_method, DecodeStep::corrupt, ""},
      {"damaged header CRC", bad_header_crc, DecodeStep::corrupt, ""},
      {"wrong length in the trailer", bad_length, DecodeStep::corrupt, text},
      {"header cut short", plain.substr(0, 5), DecodeStep::truncated, ""},
      {"trailer cut short", plain.substr(0, plain.size() - 3), DecodeStep::truncated, text},
  };
  for (const GzipInflater inflater : {GzipInflater::zlib, GzipInflater::isal}) {
    if (!gzip_inflater_available(inflater)) continue;
    for (const GzipCase& c : cases) {
      for (const std::size_t in_piece : {std::size_t{1}, std::size_t{5}, c.bytes.size() + 1}) {
        for (const std::size_t out_piece : {std::size_t{1}, std::size_t{70000}}) {
          SCOPED_TRACE(std::string(inflater == GzipInflater::isal ? "isal, " : "zlib, ") + c.name +
                       ", input of " + std::to_string(in_piece) + ", output of " +
                       std::to_string(out_piece));
          std::string data;
          EXPECT_EQ(decode_all(inflater, c.bytes, in_piece, out_piece, data), c.step);
          // What came before a fault is not compared: the inflaters check at different points.
          if (c.step == DecodeStep::finished) {
            EXPECT_EQ(data, c.data);
          }
        }
      }
    }
  }
}

}  // namespace
