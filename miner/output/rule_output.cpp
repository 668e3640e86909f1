/*
 * Hands a run's rules to the writer of the chosen format, the plain rules for text and the
 * measured ones otherwise, and returns that writer's result.
 */
#include "miner/output/rule_output.h"

#include "miner/output/rule_html.h"
#include "miner/output/rule_svg.h"
#include "miner/output/rule_writers.h"

namespace ARL {

bool write_rules_as(std::ostream& out, OutputFormat format, const tagOutputTerms& terms,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasuredRules& measured) {
  switch (format) {
    case OutputFormat::tsv:
      return write_rules_tsv(out, measured, terms.class_record);
    case OutputFormat::jsonl:
      return write_rules_jsonl(out, measured, terms.class_record);
    case OutputFormat::svg:
      return write_rules_svg(out, measured, terms);
    case OutputFormat::html:
      return write_rules_html(out, measured, terms);
    // Leaves the switch so that the function ends in a return for any value.
    case OutputFormat::text:
      break;
  }
  return write_rules_text(out, rules, terms.on_terminal);
}

}  // namespace ARL
