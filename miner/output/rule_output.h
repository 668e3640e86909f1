#ifndef LODE_MINER_OUTPUT_RULE_OUTPUT_H_
#define LODE_MINER_OUTPUT_RULE_OUTPUT_H_

#include <cstddef>
#include <ostream>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/mining/items.h"
#include "miner/output/output_format.h"

// Writes rules to out in format (svg keeping each rule's top items, see write_rules_svg), the
// measured formats with the measures that counts give each item. Returns whether out took it.
// REQUIRES: counts were taken in the same run as rules when the format needs measures.
bool write_rules_as(std::ostream& out, OutputFormat format, std::size_t top,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasureFold& counts);

#endif  // LODE_MINER_OUTPUT_RULE_OUTPUT_H_
