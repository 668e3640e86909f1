#ifndef LODE_MINER_MPI_SHARE_CODEC_H_
#define LODE_MINER_MPI_SHARE_CODEC_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/fold/share_fold.h"
#include "miner/mining/items.h"
#include "miner/slicing/separator_use.h"

namespace ARL {

// The bytes that cross the network between ranks: a fold of class shares, and the class list.
// Numbers are unsigned LEB128 varints (7 bits a byte, low bits first); a string is its length,
// then its bytes; an item list is its length, then its strings.
//
// A fold is the number of classes that some path holds, then for each of them in ascending
// position: the position, the path count, the first path, the union. Classes that no path holds
// take no bytes, so the size follows the classes and their items, not the data's size.

// Returns the bytes of items.
std::string mpi_encode_items(const ItemList& items);

// Decodes bytes made by mpi_encode_items into items. Returns false, with items unspecified, when
// bytes are not exactly one encoded item list.
[[nodiscard]] bool mpi_decode_items(std::string_view bytes, ItemList& items);

// Returns the bytes of fold.
std::string mpi_encode_fold(const ARL::tagShareFold& fold);

// Decodes bytes made by mpi_encode_fold into fold, for a class list of class_count entries.
// Returns false, with fold unspecified, when bytes are not exactly one encoded fold: truncated,
// with bytes after the end, a position at or past class_count or not above the one before, a
// path count of 0, or a length that runs past the end.
[[nodiscard]] bool mpi_decode_fold(std::string_view bytes, std::size_t class_count,
                                   ARL::tagShareFold& fold);

// What a rank's run knows besides its shares that the run's warnings are made of (run_warnings.h).
struct tagRunExtras {
  tagSeparatorUse separators;
  // Per class position, an item that nearly matches the class's name, empty when none; may be
  // shorter than the class list (empty when the rank looked for none).
  std::vector<std::string> near_classes;
};

// Extras are the separator use (1 or 0 for whether some line holds the item separator, then the
// blanks, tabs, semicolons and commas), then the number of positions with a near class, then for
// each of them in ascending position: the position and the item's name. Positions without one take
// no bytes.

// Returns the bytes of extras.
std::string mpi_encode_extras(const tagRunExtras& extras);

// Decodes bytes made by mpi_encode_extras into extras, whose near_classes then has class_count
// entries. Returns false, with extras unspecified, when bytes are not exactly one encoded set of
// extras: truncated, with bytes after the end, a flag other than 0 or 1, a position at or past
// class_count or not above the one before, an empty name, or a length that runs past the end.
[[nodiscard]] bool mpi_decode_extras(std::string_view bytes, std::size_t class_count,
                                     tagRunExtras& extras);

// Adds later, the extras of the slices after those of extras, to extras: the separator use
// folded as fold_separator_use does, and each position's near class that of extras unless that
// is empty, later's otherwise (near_classes grows to later's length).
void mpi_fold_extras(tagRunExtras& extras, tagRunExtras later);

// What a rank sends to rank 0 after its run is its fold, then its extras, in one message.

// Returns the bytes of fold followed by those of extras.
std::string mpi_encode_rank_share(const ARL::tagShareFold& fold, const tagRunExtras& extras);

// Decodes bytes made by mpi_encode_rank_share into fold and extras, as mpi_decode_fold and
// mpi_decode_extras do for class_count classes. Returns false, with both unspecified, when bytes
// are not exactly one encoded fold followed by one encoded set of extras.
[[nodiscard]] bool mpi_decode_rank_share(std::string_view bytes, std::size_t class_count,
                                         ARL::tagShareFold& fold, tagRunExtras& extras);

// A measure fold is its transaction and slice counts, its items (name and transactions holding
// it, by item number), then its classes with pairs, each as its item number and its row of
// (count, slices), ascending by item number.

// Returns the bytes of fold.
std::string mpi_encode_measures(const ARL::tagMeasureFold& fold);

// Decodes bytes made by mpi_encode_measures into fold. Returns false, with fold unspecified, when
// bytes are not exactly one encoded measure fold (truncated, bytes after the end, an item named
// twice, an item number out of range).
[[nodiscard]] bool mpi_decode_measures(std::string_view bytes, ARL::tagMeasureFold& fold);

}  // namespace ARL

#endif  // LODE_MINER_MPI_SHARE_CODEC_H_
