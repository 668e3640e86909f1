#ifndef LODE_TESTS_INPUT_GZIP_BYTES_H_
#define LODE_TESTS_INPUT_GZIP_BYTES_H_

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>

// One gzip member of data, compressed by zlib at level with strategy; header, when given, fills
// the member's optional header fields (name, comment, extra field, header CRC).
inline std::string gzip_bytes(std::string_view data, int level = 6, gz_header* header = nullptr,
                              int strategy = Z_DEFAULT_STRATEGY) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy), Z_OK);
  if (header != nullptr) {
    EXPECT_EQ(deflateSetHeader(&stream, header), Z_OK);
  }
  std::string out(deflateBound(&stream, data.size()) + 256, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

#endif  // LODE_TESTS_INPUT_GZIP_BYTES_H_
