// Feeds the share decoders arbitrary bytes, as rank 0 would get them from a damaged or foreign
// rank: a fold, the extras that travel with it, the two as one rank's message, and an item list.
// Each must refuse them or decode values that encode and decode to themselves, and never read
// past the bytes. The first byte picks the class count.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "miner/mpi/share_codec.h"

namespace {

bool same_folds(const ARL::tagShareFold& a, const ARL::tagShareFold& b) {
  if (a.classes.size() != b.classes.size()) return false;
  for (std::size_t k = 0; k < a.classes.size(); ++k) {
    if (a.classes[k].path_count != b.classes[k].path_count ||
        a.classes[k].first != b.classes[k].first || a.classes[k].items != b.classes[k].items) {
      return false;
    }
  }
  return true;
}

bool same_extras(const ARL::tagRunExtras& a, const ARL::tagRunExtras& b) {
  return a.separators.item_separator == b.separators.item_separator &&
         a.separators.blanks == b.separators.blanks && a.separators.tabs == b.separators.tabs &&
         a.separators.semicolons == b.separators.semicolons &&
         a.separators.commas == b.separators.commas && a.near_classes == b.near_classes;
}

void check_fold(std::string_view bytes, std::size_t class_count) {
  ARL::tagShareFold fold;
  if (!mpi_decode_fold(bytes, class_count, fold)) return;
  FUZZ_CHECK(fold.classes.size() == class_count);
  ARL::tagShareFold again;
  FUZZ_CHECK(mpi_decode_fold(mpi_encode_fold(fold), class_count, again));
  FUZZ_CHECK(same_folds(again, fold));
}

void check_extras(std::string_view bytes, std::size_t class_count) {
  ARL::tagRunExtras extras;
  if (!ARL::mpi_decode_extras(bytes, class_count, extras)) return;
  FUZZ_CHECK(extras.near_classes.size() == class_count);
  const std::string encoded = ARL::mpi_encode_extras(extras);
  // Numbers may arrive longer than needed; they go out in their shortest form.
  FUZZ_CHECK(encoded.size() <= bytes.size());
  ARL::tagRunExtras again;
  FUZZ_CHECK(ARL::mpi_decode_extras(encoded, class_count, again));
  FUZZ_CHECK(same_extras(again, extras));
  // Folded into the extras of no slice, they are themselves.
  ARL::tagRunExtras folded = {.separators = {},
                              .near_classes = std::vector<std::string>(class_count)};
  ARL::mpi_fold_extras(folded, extras);
  FUZZ_CHECK(same_extras(folded, extras));
}

void check_rank_share(std::string_view bytes, std::size_t class_count) {
  ARL::tagShareFold fold;
  ARL::tagRunExtras extras;
  if (!mpi_decode_rank_share(bytes, class_count, fold, extras)) return;
  const std::string encoded = mpi_encode_rank_share(fold, extras);
  FUZZ_CHECK(encoded == mpi_encode_fold(fold) + ARL::mpi_encode_extras(extras));
  ARL::tagShareFold fold_again;
  ARL::tagRunExtras extras_again;
  FUZZ_CHECK(mpi_decode_rank_share(encoded, class_count, fold_again, extras_again));
  FUZZ_CHECK(same_folds(fold_again, fold));
  FUZZ_CHECK(same_extras(extras_again, extras));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t class_count = data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  check_fold(bytes, class_count);
  check_extras(bytes, class_count);
  check_rank_share(bytes, class_count);
  ARL::ItemList items;
  if (ARL::mpi_decode_items(bytes, items))
    FUZZ_CHECK(ARL::mpi_encode_items(items).size() <= bytes.size());
  return 0;
}
