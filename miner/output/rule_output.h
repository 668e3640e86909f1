#ifndef LODE_MINER_OUTPUT_RULE_OUTPUT_H_
#define LODE_MINER_OUTPUT_RULE_OUTPUT_H_

#include <ostream>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/mining/items.h"
#include "miner/output/output_format.h"

// Writes rules to out in format, each rule's items cut to those that terms.filters keep
// (fp_filter_rules on the measures that counts give them); the measured formats with those
// measures, svg with terms in its title (write_rules_svg). Without filters that may drop an item,
// text is the rule lines of rules as they are (names escaped when terms.on_terminal). Returns
// whether out took it. REQUIRES: counts were taken in the same run as rules when
// output_needs_measures(format, terms.filters).
bool write_rules_as(std::ostream& out, OutputFormat format, const tagOutputTerms& terms,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasureFold& counts);

// Returns rules with each rule's items cut as write_rules_as cuts them for terms.filters: the
// rules that the rule lines show. REQUIRES: as for write_rules_as in the text format.
std::vector<tagFpRule> rules_as_written(const tagOutputTerms& terms,
                                        const std::vector<tagFpRule>& rules,
                                        const ARL::tagMeasureFold& counts);

#endif  // LODE_MINER_OUTPUT_RULE_OUTPUT_H_
