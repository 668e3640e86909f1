/*
 * Turns mined rules and their counts into one of the output formats. Measures are computed and
 * filtered only when the format or the filters need them; the result goes to that format's writer,
 * or is reduced to plain rules again for the text lines. rules_as_written measures and filters in
 * the same way, so equal terms give equal items.
 */
#include "miner/output/rule_output.h"

#include "miner/fold/rule_filters.h"
#include "miner/output/rule_svg.h"
#include "miner/output/rule_writers.h"

namespace {

// The rules of measured, with their items in the same order.
std::vector<tagFpRule> rules_of(const ARL::tagMeasuredRules& measured) {
  std::vector<tagFpRule> rules;
  rules.reserve(measured.rules.size());
  for (const ARL::tagMeasuredRule& rule : measured.rules) {
    tagFpRule& out = rules.emplace_back();
    out.item = rule.class_name;
    out.items.reserve(rule.items.size());
    for (const ARL::tagItemMeasure& m : rule.items) out.items.push_back(m.item);
  }
  return rules;
}

}  // namespace

bool write_rules_as(std::ostream& out, OutputFormat format, const tagOutputTerms& terms,
                    const std::vector<tagFpRule>& rules, const ARL::tagMeasureFold& counts) {
  // The rule lines alone need no measures unless the filters cut the rules by them.
  if (!output_needs_measures(format, terms.filters))
    return write_rules_text(out, rules, terms.on_terminal);
  const ARL::tagMeasuredRules measured =
      ARL::fp_filter_rules(ARL::fp_measure_rules(counts, rules), terms.filters);
  switch (format) {
    case OutputFormat::tsv:
      return write_rules_tsv(out, measured);
    case OutputFormat::jsonl:
      return write_rules_jsonl(out, measured);
    case OutputFormat::svg:
      return write_rules_svg(out, measured, terms);
    case OutputFormat::text:
      // Text comes this far only when the filters may drop an item; the filtered rules are written
      // after the switch.
      break;
  }
  return write_rules_text(out, rules_of(measured), terms.on_terminal);
}

std::vector<tagFpRule> rules_as_written(const tagOutputTerms& terms,
                                        const std::vector<tagFpRule>& rules,
                                        const ARL::tagMeasureFold& counts) {
  // counts is not read on this path.
  if (!ARL::fp_filters_drop(terms.filters)) return rules;
  return rules_of(ARL::fp_filter_rules(ARL::fp_measure_rules(counts, rules), terms.filters));
}
