#include "miner/input/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/input/gzip_bytes.h"

namespace {

// Decodes all of bytes, handed over in pieces of in_piece bytes into pieces of out_piece bytes;
// with deferred, the decoder leaves the trailers to this caller, which checks them as a reader of
// the output does (a mismatch is corrupt). Returns the last step; data gets what was decoded.
ARL::DecodeStep decode_all(ARL::GzipInflater inflater, bool deferred, const std::string& bytes,
                           std::size_t in_piece, std::size_t out_piece, std::string& data) {
  auto decoder = gzip_decoder_create(inflater);
  EXPECT_NE(decoder, nullptr);
  if (deferred) {
    EXPECT_TRUE(gzip_decoder_defer_check(*decoder));
  }
  ARL::tagGzipCheck check;
  std::vector<char> out(out_piece);
  std::size_t offset = 0;
  for (;;) {
    const std::size_t count = std::min(in_piece, bytes.size() - offset);
    std::span<const char> in(bytes.data() + offset, count);
    const bool at_end = offset + count == bytes.size();
    std::size_t produced = 0;
    const ARL::DecodeStep step = gzip_decode(*decoder, in, out, at_end, produced);
    data.append(out.data(), produced);
    offset += count - in.size();
    gzip_check_add_log(check, gzip_member_log(*decoder));
    if (!ARL::gzip_check_data(check, std::span(out.data(), produced)))
      return ARL::DecodeStep::corrupt;
    if (step == ARL::DecodeStep::finished && !ARL::gzip_check_complete(check))
      return ARL::DecodeStep::corrupt;
    if (step != ARL::DecodeStep::more) return step;
    // A step of more with input left means out was filled: call again on the same input.
  }
}

struct GzipCase {
  const char* name;
  std::string bytes;
  ARL::DecodeStep step;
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
  std::string bad_crc = plain;
  bad_crc[bad_crc.size() - 6] ^= 0x01;
  std::string bad_header_crc = full_header;
  bad_header_crc[10 + 2 + extra.size()] ^= 0x01;
  const GzipCase cases[] = {
      {"default header", plain, ARL::DecodeStep::finished, text},
      {"stored blocks", gzip_bytes(text, 0), ARL::DecodeStep::finished, text},
      {"name, comment, extra field and header CRC", full_header, ARL::DecodeStep::finished, text},
      {"members of both kinds joined", full_header + plain + gzip_bytes(""),
       ARL::DecodeStep::finished, text + text},
      {"padding", plain + std::string(100, '\0'), ARL::DecodeStep::finished, text},
      {"garbage after a member", plain + "garbage\n", ARL::DecodeStep::corrupt, text},
      // Bytes that may start a member are the start of a header cut short; others start none.
      {"the magic's first byte after a member", plain + "\x1f", ARL::DecodeStep::truncated, text},
      {"the magic and method after a member", plain + "\x1f\x8b\x08", ARL::DecodeStep::truncated,
       text},
      {"one byte after a member", plain + "x", ARL::DecodeStep::corrupt, text},
      {"the magic, then another method", plain + "\x1f\x8b\x07", ARL::DecodeStep::corrupt, text},
      {"reserved header flag", reserved_flag, ARL::DecodeStep::corrupt, ""},
      {"method other than deflate", bad_method, ARL::DecodeStep::corrupt, ""},
      {"damaged header CRC", bad_header_crc, ARL::DecodeStep::corrupt, ""},
      {"wrong length in the trailer", bad_length, ARL::DecodeStep::corrupt, text},
      {"wrong CRC in the trailer", bad_crc, ARL::DecodeStep::corrupt, text},
      {"wrong CRC in the first of two members", bad_crc + plain, ARL::DecodeStep::corrupt, text},
      // ISA-L's count of the input left wraps below 0 on this stored block whose lengths do not
      // match.
      {"stored block of mismatched lengths",
       std::string("\x1f\x8b\x08\x00\x00\x00\x1f\x00\x00\x00\x8b\x00\x29\x00\xff\xff\x28\xb5"
                   "\x2f\xfd\xff\x2a\x4d\x18\x00\x00\x00",
                   27),
       ARL::DecodeStep::corrupt, ""},
      {"header cut short", plain.substr(0, 5), ARL::DecodeStep::truncated, ""},
      {"trailer cut short", plain.substr(0, plain.size() - 3), ARL::DecodeStep::truncated, text},
  };
  struct Way {
    ARL::GzipInflater inflater;
    bool deferred;
    const char* name;
  };
  const Way ways[] = {{ARL::GzipInflater::zlib, false, "zlib, "},
                      {ARL::GzipInflater::isal, false, "isal, "},
                      {ARL::GzipInflater::isal, true, "isal, the check deferred, "}};
  for (const auto& [inflater, deferred, way] : ways) {
    if (!ARL::gzip_inflater_available(inflater)) continue;
    for (const GzipCase& c : cases) {
      for (const std::size_t in_piece : {std::size_t{1}, std::size_t{5}, c.bytes.size() + 1}) {
        for (const std::size_t out_piece : {std::size_t{1}, std::size_t{70000}}) {
          SCOPED_TRACE(std::string(way) + c.name + ", input of " + std::to_string(in_piece) +
                       ", output of " + std::to_string(out_piece));
          std::string data;
          EXPECT_EQ(decode_all(inflater, deferred, c.bytes, in_piece, out_piece, data), c.step);
          // What came before a fault is not compared: the inflaters check at different points.
          if (c.step == ARL::DecodeStep::finished) {
            EXPECT_EQ(data, c.data);
          }
        }
      }
    }
  }
}

}  // namespace
