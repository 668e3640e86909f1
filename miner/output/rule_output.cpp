#include "miner/output/rule_output.h"

#include "miner/output/rule_svg.h"
#include "miner/output/rule_writers.h"

bool write_rules_as(std::ostream& out, OutputFormat format, std::size_t top,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasureFold& counts) {
  if (format == OutputFormat::text) return write_rules_text(out, rules);
  const ARL::tagMeasuredRules measured = ARL::fp_measure_rules(counts, rules);
  switch (format) {
    case OutputFormat::tsv:
      return write_rules_tsv(out, measured);
    case OutputFormat::jsonl:
      return write_rules_jsonl(out, measured);
    case OutputFormat::svg:
      return write_rules_svg(out, measured, top);
    case OutputFormat::text:
      break;
  }
  return write_rules_text(out, rules);
}
