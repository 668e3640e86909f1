#ifndef LODE_MINER_OUTPUT_RULE_SVG_H_
#define LODE_MINER_OUTPUT_RULE_SVG_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "miner/fold/measure_fold.h"
#include "miner/output/output_format.h"

namespace ARL {

// The heatmap draws at most this many rows (the first rules) and this many item columns.
inline constexpr std::size_t kHeatmapRows = 200;
inline constexpr std::size_t kHeatmapColumns = 40;

// No heatmap is wider or taller than this many pixels, whatever its rules and names.
inline constexpr int kHeatmapMaxPixels = 8000;

// Returns text made fit for XML character data and attribute values: & < > " ' as entities, and
// each byte that is not valid UTF-8, is a control other than tab, line feed and carriage return,
// or belongs to U+FFFE or U+FFFF (which XML cannot hold) as U+FFFD.
std::string xml_text(std::string_view text);

// Returns name as the heatmap shows it: display_name(name) (control bytes and invalid UTF-8 as a
// backslash and three octal digits), between single quotes when name is empty or begins or ends
// with a blank (a space or U+00A0), so that no blank goes unseen.
std::string heatmap_name(std::string_view name);

// Returns the text that a heatmap cell shows of lift: rounded to two decimals below 10, one below
// 100 and none above ("0.52", "4.61", "12.3", "123", "4567"); empty when it would not fit in the
// cell (a lift of 99999.5 or more) or is not a finite number.
std::string heatmap_lift_text(double lift);

// Returns the heatmap's title as XML text: terms.title as typed, cut to 120 characters, or the
// dataset's file name without its folders as heatmap_name shows it ("standard input" for "-").
std::string heatmap_title(const tagOutputTerms& terms);

// Returns the line under the heatmap's title: the support and slice size of terms.mining and the
// filters of terms.filters that may drop an item ("support above 0.06 of each slice of 1000
// transactions; lift at least 1.5").
std::string heatmap_terms_line(const tagOutputTerms& terms);

// Returns the filters that may drop an item, as the heatmap's second line names them, separated
// by "; " ("lift at least 1.5; top 5 items per rule by lift"); empty when none may.
std::string heatmap_filters_text(const ARL::tagRuleFilters& filters);

// Writes a self-contained SVG heatmap of rules, no wider or taller than kHeatmapMaxPixels:
// - a title: terms.title as typed (xml_text), or without one the dataset's file name without its
//   folders as heatmap_name shows it ("standard input" for "-"), either cut to 120 characters, then
//   rules.transactions and the number of rules (the counts alone after an empty title); under it
//   the support and slice size of terms.mining and the filters of terms.filters that may drop an
//   item;
// - one row per rule in order, the first kHeatmapRows of them;
// - one column per item that a drawn rule holds, at most kHeatmapColumns: the ordinary items
//   first, held by more rows first, then in item order; then the classes (those of
//   terms.classes and those of the rules), in class-list order. When there are more, the items
//   go before the classes, and among them each rule's item of highest lift first, then each
//   rule's second, and so on (an item ranks by its best place in any drawn rule, then by its
//   highest lift; a rule's own class is not ranked in it, so a class that is only some row's
//   class comes last);
// - each cell of an item in the row's rule shaded by the item's lift for the row's class on a log
//   scale (blue below 1, white at 1, red above) with heatmap_lift_text written in it, in black or
//   in white, whichever stands out more from the shade; the row's own class in a neutral grey,
//   and cells of items not in the rule hatched; each cell with its measures in a tooltip;
// - a note of the rows and columns left out, when any are, and a legend: the shades over the range
//   of lifts that the drawn cells hold, the rule's class and "not in the rule".
// Names are shown as heatmap_name gives them, cut to 40 characters in labels and tooltips; a
// label that is cut holds the whole name as its own tooltip. So each name is written whole at
// most twice (a row's and a column's label), and the picture grows with its cells plus the
// names' total, never with their product.
// With in_page, the picture is for an HTML page (write_rules_html): no XML declaration before
// it, and each row's class label is an element of class "lm-rule" with the row's rule's index in
// data-rule and a place in the keyboard's order (tabindex 0).
// Returns whether out took it all.
bool write_rules_svg(std::ostream& out, const ARL::tagMeasuredRules& rules,
                     const tagOutputTerms& terms, bool in_page = false);

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_RULE_SVG_H_
