/*
 * Renders mined rules as a single HTML page, written to the stream section by section. The rules
 * are first flattened into one vector of records, and a record's index there is its number
 * throughout the page. The table writes the first matching records as plain rows, while the JSON
 * block carries the whole vector column by column for the script, so both must come from the same
 * vector. Names stay raw until they are written, when they are made valid UTF-8 and then escaped
 * for the place they go to.
 */
#include "miner/output/rule_html.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "miner/output/html_text.h"
#include "miner/output/report_assets.h"
#include "miner/output/rule_svg.h"

namespace ARL {

namespace {

// What a column of the table holds: a name, a whole number, or a ratio.
enum class ColumnKind { name, count, ratio };

struct tagReportColumn {
  // Serves as the head's text, as its data-column value and as the key that cell_text compares.
  std::string_view name;
  ColumnKind kind;
  // What the column means, as its head's tooltip.
  std::string_view meaning;
};

// The columns of the tsv, in its order.
constexpr std::array kColumns = {
    tagReportColumn{"class", ColumnKind::name, "the rule's class"},
    tagReportColumn{"item", ColumnKind::name, "one of the rule's items (its class among them)"},
    tagReportColumn{"count", ColumnKind::count, "transactions holding both"},
    tagReportColumn{"support", ColumnKind::ratio, "count / transactions"},
    tagReportColumn{"confidence", ColumnKind::ratio, "count / transactions holding the class"},
    tagReportColumn{"lift", ColumnKind::ratio,
                    "confidence / (transactions holding the item / transactions)"},
    tagReportColumn{"slices", ColumnKind::count,
                    "slices in which the item was in the class's share"},
    tagReportColumn{"slice_count", ColumnKind::count, "slices of the run"},
    tagReportColumn{"class_count", ColumnKind::count, "transactions holding the class"},
    tagReportColumn{"item_count", ColumnKind::count, "transactions holding the item"},
    tagReportColumn{"class_given_item", ColumnKind::ratio,
                    "count / item_count: the share of the item's transactions that hold the class"},
    tagReportColumn{"leverage", ColumnKind::ratio,
                    "support - (class_count / transactions) * (item_count / transactions)"},
    tagReportColumn{"conviction", ColumnKind::ratio,
                    "(1 - item_count / transactions) / (1 - confidence): infinite when the "
                    "confidence is 1"},
};

// The options of the chart's measure list, in this order. write_chart marks the one equal to the
// run's rank_by; if none were equal, a browser would show the first, lift.
constexpr std::array kChartMeasures = {RankBy::lift,     RankBy::confidence,
                                       RankBy::count,    RankBy::class_given_item,
                                       RankBy::leverage, RankBy::conviction};

// The word goes into a column head's data-kind attribute. ratio leaves the switch by break, so
// that the function ends in a return whatever the value.
std::string_view kind_name(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::name:
      return "name";
    case ColumnKind::count:
      return "count";
    case ColumnKind::ratio:
      break;
  }
  return "ratio";
}

// A record of the table: the rule and one of its items, in the order of the tsv.
struct tagReportRecord {
  // Index into the measured rules, which also numbers rule_class and rule_size in the JSON.
  std::size_t rule = 0;
  // Points into the rule's own items and owns nothing: the measured rules must outlive the record
  // and keep their items in place.
  const ARL::tagItemMeasure* measure = nullptr;
};

// A rule's items can include its class as an item of the same name; the comparison is of the raw
// bytes.
bool is_own_class(const ARL::tagMeasuredRule& rule, const ARL::tagItemMeasure& m) {
  return m.item == rule.class_name;
}

// Walks the rules in order and each rule's items in order, so that a record's index is its place
// in the tsv and the records of one rule stand together. Without class_record the own-class
// records are dropped here, and so are missing from the counts, the table and the JSON alike: two
// rules of three items, each with its class among them, give 6 records with it and 4 without.
std::vector<tagReportRecord> table_records(const ARL::tagMeasuredRules& rules, bool class_record) {
  std::vector<tagReportRecord> records;
  for (std::size_t r = 0; r < rules.rules.size(); ++r) {
    for (const ARL::tagItemMeasure& m : rules.rules[r].items) {
      if (!class_record && is_own_class(rules.rules[r], m)) continue;
      records.push_back({r, &m});
    }
  }
  return records;
}

// Every class and item name of rules, each with its place in byte order: the script sorts names
// by these places, so that they sort as the programs sort names.
std::map<std::string_view, std::uint32_t> name_places(const ARL::tagMeasuredRules& rules) {
  // Numbering needs a second pass, since a name's place is known only once the map holds them all:
  // "b", "a", "c" come to a 0, b 1, c 2. The keys are views into rules, which must outlive the
  // map. They are the raw names, so two names that differ only in invalid bytes keep separate
  // places even if they read alike once replaced.
  std::map<std::string_view, std::uint32_t> places;
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    places.try_emplace(rule.class_name, 0);
    for (const ARL::tagItemMeasure& m : rule.items) places.try_emplace(m.item, 0);
  }
  std::uint32_t place = 0;
  for (auto& [name, number] : places) number = place++;
  return places;
}

// The value of record in column as the table shows it.
std::string cell_text(const ARL::tagMeasuredRules& rules, const tagReportRecord& record,
                      std::string_view column) {
  // The branches must keep up with kColumns: a column name that matches none of them is shown as
  // the conviction. The text returned is not escaped yet; write_table does that after the cut, so
  // that no cut can fall inside a reference such as &amp;.
  const ARL::tagItemMeasure& m = *record.measure;
  if (column == "class") {
    // The replacement comes first because cut_code_points requires valid UTF-8.
    return cut_code_points(utf8_replaced(rules.rules[record.rule].class_name),
                           kReportStaticNameChars);
  }
  if (column == "item") return cut_code_points(utf8_replaced(m.item), kReportStaticNameChars);
  if (column == "count") return std::to_string(m.count);
  if (column == "support") return report_number(m.support);
  if (column == "confidence") return report_number(m.confidence);
  if (column == "lift") return report_number(m.lift);
  if (column == "slices") return std::to_string(m.slices);
  if (column == "slice_count") return std::to_string(rules.slice_count);
  if (column == "class_count") return std::to_string(m.class_count);
  if (column == "item_count") return std::to_string(m.item_count);
  if (column == "class_given_item") return report_number(m.class_given_item);
  if (column == "leverage") return report_number(m.leverage);
  return report_number(m.conviction);
}

// The line above the table: how many records match the page's first view (the rules' own
// classes hidden) and which of them are shown. The script writes the same words.
std::string shown_line(std::size_t matching, std::size_t shown, std::size_t total,
                       bool class_record) {
  // With 250 matching, 100 shown, 300 in all and class_record set: "Showing 1 to 100 of 250
  // matching records (own-class records hidden; 300 records in all)."
  const std::string hidden = class_record ? "own-class records hidden; " : "";
  const std::string all = "(" + hidden + std::to_string(total) + " records in all)";
  if (matching == 0) return "No record matches " + all + ".";
  return "Showing 1 to " + std::to_string(shown) + " of " + std::to_string(matching) +
         " matching records " + all + ".";
}

// The title comes from heatmap_title as XML text already, so escaping it again would show its
// references literally; terms.program is raw and is escaped here. The policy precedes the style
// because a policy in a meta element governs only what follows it. Its hashes cover the exact
// content of the style and script elements, so not even a line break may be added between those
// tags and the text they hold.
void write_head(std::ostream& out, const std::string& title, const tagOutputTerms& terms) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing may be fetched, framed, submitted or run but the page's own script and style.
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src '"
      << kReportScriptHash << "'; style-src '" << kReportStyleHash
      << "'; base-uri 'none'; form-action 'none'\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"generator\" content=\"" << html_escape(utf8_replaced(terms.program))
      << "\">\n<title>" << (title.empty() ? "" : title + " - ") << "lodeminer rules</title>\n"
      << "<style>" << kReportStyle << "</style>\n</head>\n<body>\n";
}

// Writes value as it is: the caller escapes whatever could hold markup.
void write_figure(std::ostream& out, std::string_view name, const std::string& value) {
  out << "<div><dt>" << name << "</dt><dd>" << value << "</dd></div>\n";
}

void write_header(std::ostream& out, const ARL::tagMeasuredRules& rules,
                  const tagOutputTerms& terms, const std::string& title, std::size_t records) {
  out << "<header class=\"lm-header\">\n<h1>" << (title.empty() ? "lodeminer rules" : title)
      << "</h1>\n<p class=\"lm-terms\">" << heatmap_terms_line(terms) << "</p>\n"
      << "<dl class=\"lm-figures\">\n";
  write_figure(out, "transactions", std::to_string(rules.transactions));
  write_figure(out, "slices", std::to_string(rules.slice_count));
  // kWholeDataset is a marker rather than a size to print, so it is put into words.
  write_figure(out, "slice size",
               terms.mining.slice_size == ARL::kWholeDataset
                   ? std::string("the whole dataset")
                   : std::to_string(terms.mining.slice_size) + " transactions");
  // The support as it was given: the shortest form of its double, as the heatmap writes it.
  std::string support = "above ";
  // report_number would round to 4 digits here and show a support of 0.012345 as 0.01235.
  append_json_number(support, terms.mining.support_ratio);
  write_figure(out, "support", support);
  const std::string filters = heatmap_filters_text(terms.filters);
  write_figure(out, "filters", filters.empty() ? std::string("none") : html_escape(filters));
  write_figure(out, "rules", std::to_string(rules.rules.size()));
  write_figure(out, "records", std::to_string(records));
  write_figure(out, "program", html_escape(utf8_replaced(terms.program)));
  out << "</dl>\n</header>\n";
}

void write_heatmap(std::ostream& out, const ARL::tagMeasuredRules& rules,
                   const tagOutputTerms& terms) {
  out << "<section id=\"lm-heatmap\">\n<h2>Lift of each class's items</h2>\n"
      << "<p class=\"lm-hint\" hidden>A class's name, in the heatmap or the table, opens the "
         "chart of its items.</p>\n<div class=\"lm-scroll\">\n";
  // The last argument asks for the form used inside a page: no XML declaration, and class labels
  // that carry their rule's index in data-rule, the same index that rule_class in the JSON is
  // ordered by.
  write_rules_svg(out, rules, terms, true);
  out << "</div>\n</section>\n";
}

// Writes an empty, hidden frame: title, note and bars have no content until the script fills them.
void write_chart(std::ostream& out, const tagOutputTerms& terms) {
  out << "<section id=\"lm-chart\" hidden>\n<h2 id=\"lm-chart-title\"></h2>\n"
      << "<p class=\"lm-chart-by\"><label for=\"lm-chart-measure\">Items by</label> "
      << "<select id=\"lm-chart-measure\">";
  for (const RankBy measure : kChartMeasures) {
    out << "<option value=\"" << rank_name(measure) << '"'
        << (measure == terms.filters.rank_by ? " selected" : "") << '>' << rank_name(measure)
        << "</option>";
  }
  out << "</select> <button type=\"button\" id=\"lm-chart-close\">close</button></p>\n"
      << "<p id=\"lm-chart-note\"></p>\n"
      << "<table class=\"lm-bars\" id=\"lm-chart-bars\"><tbody></tbody></table>\n</section>\n";
}

// A threshold's controls: a slider and the number it sets, which may also be typed.
void write_threshold(std::ostream& out, std::string_view id, std::string_view label,
                     std::string_view step) {
  // The id makes both element ids: "lift" gives lm-min-lift for the number and lm-lift-range for
  // the slider. The slider runs from 0 to 1000 as a share of the records, not in the measure's own
  // units. The number starts empty, which its placeholder shows as "any".
  out << "<div class=\"lm-threshold\"><label for=\"lm-min-" << id << "\">" << label
      << " at least</label> <input type=\"range\" id=\"lm-" << id
      << "-range\" min=\"0\" max=\"1000\" value=\"0\" aria-label=\"" << label
      << " at least, as a share of the records\"> <input type=\"number\" id=\"lm-min-" << id
      << "\" min=\"0\" step=\"" << step << "\" placeholder=\"any\"></div>\n";
}

void write_table(std::ostream& out, const ARL::tagMeasuredRules& rules,
                 const std::vector<tagReportRecord>& records, bool class_record) {
  out << "<section id=\"lm-records\">\n<h2>Records</h2>\n"
      << "<noscript><p>With scripts off this page shows the first records only, as the tsv "
         "orders them; sorting, filtering, the other pages and the charts need scripts. "
         "lodeminer --format tsv writes every record.</p></noscript>\n"
      << "<div class=\"lm-controls\" id=\"lm-controls\" hidden>\n"
      << "<div><label for=\"lm-filter\">Class or item contains</label> <input type=\"search\" "
         "id=\"lm-filter\" autocomplete=\"off\" spellcheck=\"false\"></div>\n";
  // Lift and confidence take fractions, hence the step "any"; a count moves by whole numbers.
  write_threshold(out, "lift", "lift", "any");
  write_threshold(out, "confidence", "confidence", "any");
  write_threshold(out, "count", "count", "1");
  // Without class_record no record is a rule's own class, so the box would have nothing to show
  // and is hidden.
  out << "<div" << (class_record ? "" : " hidden")
      << "><label><input type=\"checkbox\" id=\"lm-own\"> the rules' own classes</label></div>\n"
      << "<div><label for=\"lm-page-rows\">Rows per page</label> <select id=\"lm-page-rows\">";
  // kReportPageRows has to differ from the other sizes, or two options would be marked as
  // selected.
  for (const std::size_t rows :
       {std::size_t{50}, kReportPageRows, std::size_t{500}, std::size_t{1000}}) {
    out << "<option" << (rows == kReportPageRows ? " selected" : "") << '>' << rows << "</option>";
  }
  out << "</select></div>\n</div>\n";

  // Pointers into records, which must not change while they are in use.
  std::vector<const tagReportRecord*> first;
  std::size_t matching = 0;
  for (const tagReportRecord& record : records) {
    // Skipped even when class_record is set, since the box for own classes starts unchecked and
    // these rows are the page's first view.
    if (is_own_class(rules.rules[record.rule], *record.measure)) continue;
    // Counts on after the page is full: 250 matches leave 100 rows in first and 250 in matching.
    ++matching;
    if (first.size() < kReportPageRows) first.push_back(&record);
  }
  out << "<p id=\"lm-shown\" aria-live=\"polite\" data-matching=\"" << matching << "\">"
      << shown_line(matching, first.size(), records.size(), class_record) << "</p>\n"
      << "<div class=\"lm-table-wrap\">\n<table id=\"lm-table\">\n<thead><tr>";
  for (const tagReportColumn& column : kColumns) {
    out << "<th scope=\"col\" data-column=\"" << column.name << "\" data-kind=\""
        << kind_name(column.kind) << "\" title=\"" << html_escape(column.meaning) << "\">"
        << column.name << "</th>";
  }
  out << "</tr></thead>\n<tbody>\n";
  for (const tagReportRecord* record : first) {
    // The distance from the vector's start is the record's index, own-class records counted too,
    // so the numbers may jump: if record 0 is its rule's own class, the first row says 1.
    out << "<tr data-record=\"" << record - records.data() << "\">";
    for (const tagReportColumn& column : kColumns) {
      out << (column.kind == ColumnKind::name ? "<td class=\"lm-name\">" : "<td>")
          << html_escape(cell_text(rules, *record, column.name)) << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</div>\n"
      << "<nav class=\"lm-pages\" id=\"lm-pages\" hidden><button type=\"button\" "
         "id=\"lm-previous\">previous</button> <span id=\"lm-page\"></span> <button "
         "type=\"button\" id=\"lm-next\">next</button></nav>\n</section>\n";
}

// The records for the script: the names once each, in byte order, and the records column by
// column, the names as their places among them.
std::string report_data(const ARL::tagMeasuredRules& rules,
                        const std::vector<tagReportRecord>& records, const tagOutputTerms& terms) {
  // The lookups by at() below cannot miss, because name_places takes in every class and item name
  // of the same rules.
  const std::map<std::string_view, std::uint32_t> places = name_places(rules);
  std::string json = "{\"transactions\":" + std::to_string(rules.transactions) +
                     ",\"slice_count\":" + std::to_string(rules.slice_count) + ",\"rank_by\":\"" +
                     std::string(rank_name(terms.filters.rank_by)) +
                     "\",\"class_record\":" + (terms.class_record ? "true" : "false") +
                     ",\"page_rows\":" + std::to_string(kReportPageRows) + ",\"names\":[";
  // The map runs in byte order, so each name lands in the array at the index equal to its place,
  // and place 0 is the one that needs no comma before it.
  for (const auto& [name, place] : places) {
    if (place > 0) json.push_back(',');
    append_script_json_string(json, utf8_replaced(name));
  }
  json += "]";
  // Appends one more member, an array of count elements that append writes by index. The comma
  // before the key is right because names is already written; a count of 0 gives an empty array.
  const auto list = [&json](std::string_view key, std::size_t count, const auto& append) {
    json += ",\"";
    json += key;
    json += "\":[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) json.push_back(',');
      append(i);
    }
    json += "]";
  };
  // Counts the records kept, not the rule's items, so that the sizes split the columns by rule:
  // sizes 3 and 2 mean that records 0 to 2 are of rule 0, and 3 and 4 of rule 1. A rule with no
  // records keeps a 0, so the indices still match rule_class.
  std::vector<std::size_t> rule_size(rules.rules.size(), 0);
  for (const tagReportRecord& record : records) ++rule_size[record.rule];
  list("rule_class", rules.rules.size(),
       [&](std::size_t r) { json += std::to_string(places.at(rules.rules[r].class_name)); });
  list("rule_size", rules.rules.size(),
       [&](std::size_t r) { json += std::to_string(rule_size[r]); });
  // The member pointers fix the field's type, so whole takes only the 64-bit counts and ratio only
  // the doubles.
  const auto whole = [&](std::string_view key, std::uint64_t ARL::tagItemMeasure::*field) {
    list(key, records.size(),
         [&](std::size_t i) { json += std::to_string(records[i].measure->*field); });
  };
  // An infinite ratio, such as the conviction at a confidence of 1, arrives in the script as null.
  const auto ratio = [&](std::string_view key, double ARL::tagItemMeasure::*field) {
    list(key, records.size(),
         [&](std::size_t i) { append_json_number(json, records[i].measure->*field); });
  };
  // Every column from here on has one element per record, in the order of records. The class and
  // slice_count are not repeated: the first follows from rule_size and rule_class, the second
  // stands once at the top.
  list("item", records.size(),
       [&](std::size_t i) { json += std::to_string(places.at(records[i].measure->item)); });
  whole("count", &ARL::tagItemMeasure::count);
  ratio("support", &ARL::tagItemMeasure::support);
  ratio("confidence", &ARL::tagItemMeasure::confidence);
  ratio("lift", &ARL::tagItemMeasure::lift);
  whole("slices", &ARL::tagItemMeasure::slices);
  whole("class_count", &ARL::tagItemMeasure::class_count);
  whole("item_count", &ARL::tagItemMeasure::item_count);
  ratio("class_given_item", &ARL::tagItemMeasure::class_given_item);
  ratio("leverage", &ARL::tagItemMeasure::leverage);
  ratio("conviction", &ARL::tagItemMeasure::conviction);
  json += "}";
  return json;
}

}  // namespace

// The one vector made here goes to the table and to the JSON, which keeps data-record valid as an
// index into the script's columns.
bool write_rules_html(std::ostream& out, const ARL::tagMeasuredRules& rules,
                      const tagOutputTerms& terms) {
  const std::vector<tagReportRecord> records = table_records(rules, terms.class_record);
  const std::string title = heatmap_title(terms);
  write_head(out, title, terms);
  write_header(out, rules, terms, title, records.size());
  write_heatmap(out, rules, terms);
  write_chart(out, terms);
  write_table(out, rules, records, terms.class_record);
  // The data element stands before the script, which runs as soon as the parser reaches it and
  // could not find an element further down. The JSON is built whole in memory before it is
  // written.
  out << "<script type=\"application/json\" id=\"lm-data\">" << report_data(rules, records, terms)
      << "</script>\n<script>" << kReportScript << "</script>\n</body>\n</html>\n";
  // A stream's failure state lasts until it is cleared, so this one test covers the writes of all
  // sections.
  return static_cast<bool>(out);
}

}  // namespace ARL
