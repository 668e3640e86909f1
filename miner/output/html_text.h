#ifndef LODE_MINER_OUTPUT_HTML_TEXT_H_
#define LODE_MINER_OUTPUT_HTML_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ARL {

// The pieces of text that the HTML report is made of: names as it shows them, text and JSON fit
// for its markup, and its numbers.

// Returns text as valid UTF-8: each maximal part of an invalid sequence (the longest front of a
// valid sequence, or a byte that starts none) becomes U+FFFD, as Unicode recommends and as
// browsers, Python and the JSON Lines writer decode. Valid UTF-8 stays as it is, controls too.
std::string utf8_replaced(std::string_view text);

// Returns text cut to at most limit code points, with an ellipsis (U+2026) where it was cut.
// REQUIRES: text is valid UTF-8.
std::string cut_code_points(std::string_view text, std::size_t limit);

// Returns the reference that stands for c in XML and HTML markup ("&amp;" for &, and &lt; &gt;
// &quot; &apos; for < > " '), or nothing for any other byte.
std::string_view markup_reference(char c);

// Returns text made fit for HTML character data and for attribute values in either quotes:
// & < > " ' as markup_reference writes them, and a carriage return as &#13; (the parser would read
// a bare one as a line feed). REQUIRES: text is valid UTF-8.
std::string html_escape(std::string_view text);

// Appends text to out as a JSON string that can stand inside a script element: besides the
// quotes, the backslash and the controls that JSON escapes, < > & and U+2028, U+2029 are written
// as \u escapes, so that no "</script" or "<!--" can arise and a reader of JavaScript source
// takes it too. REQUIRES: text is valid UTF-8.
void append_script_json_string(std::string& out, std::string_view text);

// Appends value to out in the shortest form that reads back as the same double, as the tsv
// writes it ("0.0587", "1e-07"); an infinite or NaN value, which JSON cannot hold, as null.
void append_json_number(std::string& out, double value);

// Returns value as the report shows it: its shortest form (as the tsv writes it) rounded half up
// to 4 significant digits, trailing zeros dropped, in the style of printf's %g: "0.6014",
// "4.581", "1174", "1.235e+04", "4.588e-05"; "0" for zero of either sign, "-" before a negative
// value, and the infinity sign for an infinite one. The page's script rounds the same way, so
// that the rows written in the page and those it draws read alike.
std::string report_number(double value);

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_HTML_TEXT_H_
