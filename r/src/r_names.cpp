/*
 * Carries names between R's strings and the miner's byte views.
 */
#include "r_names.h"

#include <stdexcept>
#include <string>

#include "common/display_name.h"

std::string_view r_name_bytes(SEXP string) {
  // A latin1 string's bytes would be other names' bytes in every other encoding.
  if (Rf_getCharCE(string) == CE_LATIN1) return Rf_translateCharUTF8(string);
  return {R_CHAR(string), static_cast<std::size_t>(LENGTH(string))};
}

SEXP r_name(std::string_view bytes) {
  // This check comes first because Rf_mkCharLenCE raises an R error on an embedded NUL, which
  // would jump over C++ destructors.
  if (bytes.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("the name " + quoted_name(bytes) +
                                " holds a NUL byte, which no R string can hold");
  }
  return Rf_mkCharLenCE(bytes.data(), static_cast<int>(bytes.size()),
                        is_utf8(bytes) ? CE_UTF8 : CE_NATIVE);
}
