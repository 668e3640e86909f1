#ifndef LODE_MINER_OUTPUT_RULE_OUTPUT_H_
#define LODE_MINER_OUTPUT_RULE_OUTPUT_H_

#include <ostream>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/mining/items.h"
#include "miner/output/output_format.h"

namespace ARL {

// Writes a run's rules to out in format: the text format the rule lines of rules (names escaped
// when terms.on_terminal), the measured formats the records of measured, svg with terms in its
// title (write_rules_svg), html as a report (write_rules_html). Nothing is measured or cut here:
// rules and measured are the rules as the run cut them. Returns whether out took it. REQUIRES:
// measured holds the measures of rules when format is not text.
bool write_rules_as(std::ostream& out, OutputFormat format, const tagOutputTerms& terms,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasuredRules& measured);

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_RULE_OUTPUT_H_
