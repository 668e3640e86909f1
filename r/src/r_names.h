#ifndef LODE_R_R_NAMES_H_
#define LODE_R_R_NAMES_H_

#include <Rcpp.h>

#include <string_view>

// Names cross between R's strings and the miner's bytes unchanged, so that every name read from
// a file comes back as the same bytes: a string's own bytes go to the miner whatever its mark
// (native, UTF-8 or bytes), except that a string marked latin1 goes in UTF-8; a name comes back
// marked UTF-8 when it is valid UTF-8, and as native bytes otherwise, which R shows escaped.

// Returns the bytes of string, a CHARSXP other than NA_STRING. They stay valid until the .Call
// returns to R, for as long as string is protected. REQUIRES: R's thread.
std::string_view r_name_bytes(SEXP string);

// Returns bytes as an R string. Throws std::invalid_argument when they hold a NUL byte, which no
// R string can hold. REQUIRES: R's thread.
SEXP r_name(std::string_view bytes);

#endif  // LODE_R_R_NAMES_H_
