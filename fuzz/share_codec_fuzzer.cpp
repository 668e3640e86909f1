// Feeds the share decoder arbitrary bytes, as rank 0 would get them from a damaged or foreign
// rank: it must refuse them or decode a fold that encodes and decodes to itself, and never read
// past the bytes. The first byte picks the class count.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "miner/mpi/share_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t class_count = data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ARL::tagShareFold fold;
  if (!mpi_decode_fold(bytes, class_count, fold)) return 0;
  FUZZ_CHECK(fold.classes.size() == class_count);
  ARL::tagShareFold again;
  FUZZ_CHECK(mpi_decode_fold(mpi_encode_fold(fold), class_count, again));
  for (std::size_t k = 0; k < class_count; ++k) {
    FUZZ_CHECK(again.classes[k].path_count == fold.classes[k].path_count);
    FUZZ_CHECK(again.classes[k].first == fold.classes[k].first);
    FUZZ_CHECK(again.classes[k].items == fold.classes[k].items);
  }
  ItemList items;
  if (mpi_decode_items(bytes, items)) FUZZ_CHECK(mpi_encode_items(items).size() <= bytes.size());
  return 0;
}
