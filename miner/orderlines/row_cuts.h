#ifndef LODE_MINER_ORDERLINES_ROW_CUTS_H_
#define LODE_MINER_ORDERLINES_ROW_CUTS_H_

#include <cstddef>
#include <string_view>

namespace ARL {

// Where CSV bytes may be cut into pieces that parse on their own. In strict RFC 4180 quoting a
// quote byte opens a field, closes it, or is one of a doubled pair inside it, so the parity of
// the quotes before a byte tells whether it lies inside quotes. A row ends at LF, CR LF or CR
// outside quotes. A cut never falls between the CR and the LF of a CR LF, so that a piece counts
// its line ends on its own (count_line_ends): the two end one line.

// Returns the length of the longest prefix of bytes that ends at a row end outside quotes: after
// its last LF outside quotes, or, when it has none, after its last CR outside quotes that is not
// its last byte (the byte after it, which may be a LF, is not known yet); 0 when it has neither.
// bytes start outside quotes (at a row start). Quotes are found with memchr, so bytes without any
// cost a scan for the quote and one for the last line end.
std::size_t row_cut(std::string_view bytes);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ROW_CUTS_H_
