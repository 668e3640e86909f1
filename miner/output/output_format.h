#ifndef LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_
#define LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_

// How the rules are written: the rule lines, or one record per item of each rule with its
// measures (tab-separated values, JSON Lines), or a heatmap picture (SVG).
enum class OutputFormat { text, tsv, jsonl, svg };

// Returns whether the format writes the measures of the rules, which the run must count.
constexpr bool format_needs_measures(OutputFormat format) { return format != OutputFormat::text; }

#endif  // LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_
