#ifndef LODE_MINER_OUTPUT_RULE_OUTPUT_H_
#define LODE_MINER_OUTPUT_RULE_OUTPUT_H_

#include <ostream>
#include <vector>

#include "miner/cli/options.h"
#include "miner/mining/items.h"
#include "miner/run/measure_fold.h"

// Writes rules to out in the format that options name (text, tsv, jsonl or svg with options.top),
// the measured formats with the measures that counts give each item. Returns whether out took it.
// REQUIRES: counts were taken in the same run as rules when the format needs measures.
bool write_rules_as(std::ostream& out, const tagMinerOptions& options,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasureFold& counts);

#endif  // LODE_MINER_OUTPUT_RULE_OUTPUT_H_
