/*
 * Writes mined rules to a stream in three forms: plain text with one rule per line, tab-separated
 * values, and JSON Lines, the last two with one record per item of a rule. The two measured forms
 * walk the same rules and items in the same order and leave out the same records, so their rows
 * correspond one to one. Each writer reports success through the state of the stream it was given,
 * and a failed write can leave partial output behind.
 */
#include "miner/output/rule_writers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "common/display_name.h"

namespace ARL {

namespace {

// The names must stay in the order in which write_rules_tsv puts its fields, since nothing else
// ties a value to its column.
constexpr std::string_view kTsvHeader =
    "class\titem\tcount\tsupport\tconfidence\tlift\tslices\tslice_count\tclass_count\t"
    "item_count\tclass_given_item\tleverage\tconviction\n";

// to_chars gives the shortest digits that read back as the same double, whatever the stream's
// locale or precision: 0.1 is written as "0.1". That form takes at most 24 characters, so 32 hold
// it. An infinity comes out as "inf".
void put_double(std::ostream& out, double value) {
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.write(digits.data(), end - digits.data());
}

}  // namespace

bool write_rules_text(std::ostream& out, const std::vector<tagFpRule>& rules, bool on_terminal) {
  // display_name also escapes the backslash, so what a terminal shows still tells the bytes apart.
  const auto put_name = [&](const std::string& name) {
    if (on_terminal) {
      out << display_name(name);
    } else {
      out << name;
    }
  };
  for (const tagFpRule& rule : rules) {
    put_name(rule.item);
    out << " => [ ";
    for (const std::string& item : rule.items) {
      put_name(item);
      // The blank after each item adds to the one before the bracket, so items a and b under c
      // give "c => [ a b  ]", and no items give "c => [  ]".
      out << ' ';
    }
    out << " ]\n";
  }
  return static_cast<bool>(out);
}

// Escaping the backslash as well keeps the result reversible: a tab becomes \t, while a backslash
// followed by the letter t becomes \\t.
std::string tsv_field(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\t':
        field += "\\t";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\r':
        field += "\\r";
        break;
      case '\\':
        field += "\\\\";
        break;
      default:
        field.push_back(c);
    }
  }
  return field;
}

bool write_rules_tsv(std::ostream& out, const ARL::tagMeasuredRules& rules, bool class_record) {
  out << kTsvHeader;
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    const std::string class_field = tsv_field(rule.class_name);
    for (const ARL::tagItemMeasure& m : rule.items) {
      // Compares the unescaped names; class_field is already escaped and could differ from an
      // equal item.
      if (!class_record && m.item == rule.class_name) continue;
      out << class_field << '\t' << tsv_field(m.item) << '\t' << m.count << '\t';
      put_double(out, m.support);
      out << '\t';
      put_double(out, m.confidence);
      out << '\t';
      put_double(out, m.lift);
      out << '\t' << m.slices << '\t' << rules.slice_count << '\t' << m.class_count << '\t'
          << m.item_count << '\t';
      put_double(out, m.class_given_item);
      out << '\t';
      put_double(out, m.leverage);
      out << '\t';
      put_double(out, m.conviction);
      out << '\n';
    }
    // Checked once per rule, so a failed stream ends the work early.
    if (!out) return false;
  }
  return static_cast<bool>(out);
}

bool write_rules_jsonl(std::ostream& out, const ARL::tagMeasuredRules& rules, bool class_record) {
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    for (const ARL::tagItemMeasure& m : rule.items) {
      if (!class_record && m.item == rule.class_name) continue;
      // An ordered object keeps the keys in the order of the TSV columns.
      nlohmann::ordered_json record;
      record["class"] = rule.class_name;
      record["item"] = m.item;
      record["count"] = m.count;
      record["support"] = m.support;
      record["confidence"] = m.confidence;
      record["lift"] = m.lift;
      record["slices"] = m.slices;
      record["slice_count"] = rules.slice_count;
      record["class_count"] = m.class_count;
      record["item_count"] = m.item_count;
      record["class_given_item"] = m.class_given_item;
      record["leverage"] = m.leverage;
      // JSON has no infinity: an infinite conviction (a confidence of 1) is null.
      if (std::isinf(m.conviction)) {
        record["conviction"] = nullptr;
      } else {
        record["conviction"] = m.conviction;
      }
      // An indent of -1 keeps the record on one line, and line feeds inside names are escaped. The
      // replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
      out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    if (!out) return false;
  }
  return static_cast<bool>(out);
}

}  // namespace ARL
