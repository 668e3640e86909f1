#ifndef LODE_MINER_OUTPUT_RULE_HTML_H_
#define LODE_MINER_OUTPUT_RULE_HTML_H_

#include <cstddef>
#include <ostream>

#include "miner/fold/measure_fold.h"
#include "miner/output/output_format.h"

namespace ARL {

// The rows of the report's table on one page, as the page opens; the page written for reading
// without scripts holds these first rows.
inline constexpr std::size_t kReportPageRows = 100;

// The code points of a name that the rows written in the page show; the script shows names whole.
inline constexpr std::size_t kReportStaticNameChars = 200;

// Writes the report of rules: one self-contained HTML page whose style, script and data are all
// inline, with a Content-Security-Policy that lets the page make no request of any kind and run
// only its own script and style (by their hashes). It holds:
// - a header: the title (heatmap_title), the run's figures (transactions, slices, slice size,
//   support, the filters, the rules and records) and terms.program;
// - the heatmap of write_rules_svg, inline;
// - a table of every record that the tsv holds (the same records, in the same order, with every
//   column; names as utf8_replaced shows them, numbers as report_number rounds them), of which
//   the first kReportPageRows records that are not a rule's own class are written in the page
//   (names cut to kReportStaticNameChars), so that it reads without scripts; each row names its
//   record's place in the tsv (from 0) in data-record;
// - the records as JSON in a script element of type application/json, written so that no name
//   can end that element (append_script_json_string), with the table's and the charts' script.
// With scripts the table sorts by any column, filters by name and by lift, confidence and count,
// pages, shows or hides the rules' own classes, and each class's name leads to a bar chart of its
// items by terms.filters.rank_by. The page grows with the records and the names' total, never
// with the transactions. Returns whether out took it all.
bool write_rules_html(std::ostream& out, const ARL::tagMeasuredRules& rules,
                      const tagOutputTerms& terms);

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_RULE_HTML_H_
