/*
 * Checks what the rule writers put out as text, TSV, JSON Lines and SVG, by building small sets of
 * rules by hand and comparing or searching the written string. The line formats are compared
 * whole, so a change of column order, number form or blank shows at once. The SVG tests look for
 * parts of the picture instead, and count how often some of them occur. Measures are given
 * directly, not mined, so they need not agree with each other; a lift is picked for the shade,
 * order or label that a test needs.
 */
#include "miner/output/rule_writers.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "miner/fold/rule_filters.h"
#include "miner/output/rule_svg.h"

namespace {

// One rule whose class and item are name, with round measures and an infinite conviction.
ARL::tagMeasuredRules one_rule(const std::string& class_name, const std::string& item) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 4;
  rules.slice_count = 2;
  // The ratios follow from the counts: support 2/4, confidence 2/8, class_given_item 2/3.
  // Neighbouring fields differ, so two swapped columns would change the expected line.
  rules.rules.push_back({class_name,
                         {{.item = item,
                           .count = 2,
                           .support = 0.5,
                           .confidence = 0.25,
                           .lift = 1.5,
                           .slices = 1,
                           .class_count = 8,
                           .item_count = 3,
                           .class_given_item = 0.6666666666666666,
                           .leverage = 0.125,
                           .conviction = std::numeric_limits<double>::infinity()}}});
  return rules;
}

TEST(RuleWriters, TextIsTheDialoguesRuleLines) {
  std::ostringstream out;
  EXPECT_TRUE(ARL::write_rules_text(out, {{"m", {"a", "b c", "m"}}, {"k", {}}}));
  // Each item is followed by one blank and the closing bracket brings its own, hence two blanks at
  // the end, and the same two when the rule is empty. Names are not quoted: "b c" cannot be told
  // from two items.
  EXPECT_EQ(out.str(), "m => [ a b c m  ]\nk => [  ]\n");
}

TEST(RuleWriters, TsvEscapesWhatWouldBreakAField) {
  struct Case {
    const char* name;
    std::string item;
    std::string field;
  };
  const Case cases[] = {
      {"plain", "milk", "milk"},
      {"tab", "a\tb", "a\\tb"},
      {"line feed", "a\nb", "a\\nb"},
      {"carriage return", "a\rb", "a\\rb"},
      {"backslash", "a\\b", "a\\\\b"},
      {"backslash before n", "a\\n", "a\\\\n"},
      {"quotes stay", "\"a\" 'b'", "\"a\" 'b'"},
      {"invalid utf-8 stays", "\xff\xc3(", "\xff\xc3("},
      {"blanks stay", " coffee beans ", " coffee beans "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Doubling the backslash keeps the escapes reversible: a line feed becomes backslash n, while
    // a name typed as backslash n becomes two backslashes and n.
    EXPECT_EQ(ARL::tsv_field(c.item), c.field);
    std::ostringstream out;
    EXPECT_TRUE(write_rules_tsv(out, one_rule("k", c.item)));
    EXPECT_EQ(out.str(),
              "class\titem\tcount\tsupport\tconfidence\tlift\tslices\tslice_count\tclass_count\t"
              "item_count\tclass_given_item\tleverage\tconviction\n"
              "k\t" +
                  c.field + "\t2\t0.5\t0.25\t1.5\t1\t2\t8\t3\t0.6666666666666666\t0.125\tinf\n");
  }
}

TEST(RuleWriters, JsonLinesEscapeAndReplaceInvalidUtf8) {
  struct Case {
    const char* name;
    std::string item;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "milk", "\"milk\""},
      {"tab and line feed", "a\tb\nc", "\"a\\tb\\nc\""},
      {"quotes and backslash", "\"a\\b\"", "\"\\\"a\\\\b\\\"\""},
      {"control byte", "a\x1b", "\"a\\u001b\""},
      {"valid utf-8 stays", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"invalid byte",
       "a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\""},
      {"cut sequence", "a\xc3", "\"a\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    EXPECT_TRUE(write_rules_jsonl(out, one_rule("k", c.item)));
    // JSON text must be valid UTF-8, so a bad byte becomes U+FFFD here, while the TSV passes it
    // through. The infinite conviction is null, as JSON has no number for it.
    EXPECT_EQ(out.str(), "{\"class\":\"k\",\"item\":" + c.json +
                             ",\"count\":2,\"support\":0.5,\"confidence\":0.25,\"lift\":1.5,"
                             "\"slices\":1,\"slice_count\":2,\"class_count\":8,\"item_count\":3,"
                             "\"class_given_item\":0.6666666666666666,\"leverage\":0.125,"
                             "\"conviction\":null}\n");
  }
}

TEST(RuleWriters, XmlTextEscapesMarkupAndReplacesWhatXmlCannotHold) {
  struct Case {
    const char* name;
    std::string text;
    std::string xml;
  };
  const Case cases[] = {
      {"markup", "<a & 'b'>\"", "&lt;a &amp; &apos;b&apos;&gt;&quot;"},
      {"control byte", "a\x1b[2J", "a\xef\xbf\xbd[2J"},
      {"nul", std::string("a\0b", 3),
       "a\xef\xbf\xbd"
       "b"},
      {"invalid bytes", "\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"valid utf-8 stays", "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
      {"noncharacters U+FFFE and U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // XML 1.0 allows no control byte below a blank but tab, line feed and carriage return, not
    // even as a character reference, so the others are replaced. U+FFFE and U+FFFF are valid UTF-8
    // but not XML characters; each gives one replacement per byte, three in all.
    EXPECT_EQ(ARL::xml_text(c.text), c.xml);
  }
}

TEST(RuleWriters, SvgHoldsOneCellPerShownItemWithItsTooltip) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  rules.rules.push_back({"k", {{"x", 2, 0.2, 0.5, 2.5, 1}, {"y", 1, 0.1, 0.25, 0.5, 1}}});
  rules.rules.push_back({"m", {{"x", 3, 0.3, 0.75, 3.75, 1}}});
  struct Case {
    const char* name;
    std::size_t top;
    std::size_t cells;
  };
  // With top 0 no limit applies, and the cells are x and y of k and x of m. With top 1 each rule
  // keeps its item of highest lift, which drops y (0.5) and leaves 2.
  for (const Case& c : {Case{"all items", 0, 3}, Case{"top one", 1, 2}}) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    EXPECT_TRUE(write_rules_svg(out, ARL::fp_filter_rules(rules, {.top = c.top}), {}));
    const std::string svg = out.str();
    std::size_t cells = 0;
    for (std::size_t at = svg.find("lift "); at != std::string::npos;
         at = svg.find("lift ", at + 1)) {
      // A cell's tooltip has its lift after a comma and a blank; the legend's titles start with
      // the word and are not counted.
      if (svg.compare(at - 2, 2, ", ") == 0) ++cells;
    }
    EXPECT_EQ(cells, c.cells);
    EXPECT_NE(svg.find("<title>k =&gt; x: count 2"), std::string::npos);
    EXPECT_EQ(svg.find("k =&gt; y") != std::string::npos, c.top == 0);
  }
}

TEST(RuleWriters, HeatmapNamesShowEveryBlankAndControl) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "milk", "milk"},
      {"a blank inside", "cream cheese", "cream cheese"},
      {"a trailing blank", "cream cheese ", "'cream cheese '"},
      {"a leading blank", " milk", "' milk'"},
      {"a no-break space at the end", "milk\xc2\xa0", "'milk\xc2\xa0'"},
      {"empty", "", "''"},
      {"control bytes", "a\x1b[2J\tb", "a\\033[2J\\011b"},
      {"a tab at the end", "a\t", "a\\011"},
      {"invalid utf-8", "\xff", "\\377"},
      {"valid utf-8", "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  // Quotes appear only where a blank at an end, or an empty name, would not be seen. Bytes that
  // cannot be shown are written in octal, 0x1b as \033, and since that is visible a tab at the end
  // needs no quotes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::heatmap_name(c.text), c.shown);
  }
}

std::string svg_of(const ARL::tagMeasuredRules& rules, const ARL::tagOutputTerms& terms = {}) {
  std::ostringstream out;
  EXPECT_TRUE(write_rules_svg(out, rules, terms));
  return out.str();
}

TEST(RuleWriters, SvgDrawsTheOwnClassApartAndALegendOfTheDrawnLifts) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  // The class k's own cell has the highest lift; it is not on the scale.
  rules.rules.push_back(
      {"k", {{"k", 4, 0.4, 1, 2.5, 1}, {"x", 2, 0.2, 0.5, 1.5, 1}, {"y", 1, 0.1, 0.25, 2, 1}}});
  // The lifts of x and y, 1.5 and 2, bound the legend; k's 2.5 would stretch it if the own class
  // were on the scale. The closing tag in the searched text keeps lift 2 from matching lift 2.5.
  const std::string svg = svg_of(rules);
  EXPECT_NE(svg.find("fill=\"#8c8c8c\" stroke=\"#ffffff\"><title>k =&gt; k (the rule's class)"),
            std::string::npos);
  // From the lowest drawn lift to the highest, no lower: no shade below 1.
  EXPECT_NE(svg.find("<title>lift 1.5</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>lift 2</title>"), std::string::npos);
  EXPECT_EQ(svg.find("<title>lift 2.5</title>"), std::string::npos);
  EXPECT_EQ(svg.find("<title>lift 1</title>"), std::string::npos);
  EXPECT_EQ(svg.find("<title>lift 0."), std::string::npos);
  for (const char* entry : {">the rule's class<", ">not in the rule<"}) {
    EXPECT_NE(svg.find(entry), std::string::npos) << entry;
  }
}

TEST(RuleWriters, SvgTitleNamesTheDatasetTheThresholdsAndTheFilters) {
  struct Case {
    const char* name;
    // A title left unset and a title set to nothing differ: the first falls back to the dataset's
    // name, with - shown as standard input, and the second leaves only the counts.
    ARL::tagOutputTerms terms;
    std::string title;
  };
  const Case cases[] = {
      {"defaults",
       {"baskets.csv", {}, {}},
       ">baskets.csv: 10 transactions, 1 rules</text>\n<text x=\"12\" y=\"44\">support above "
       "0.06 of each slice of 1000 transactions</text>"},
      {"standard input, the whole dataset",
       {"-", {.support_ratio = 0.25, .slice_size = ARL::kWholeDataset}, {}},
       ">standard input: 10 transactions, 1 rules</text>\n<text x=\"12\" y=\"44\">support "
       "above 0.25 of the whole dataset as one slice</text>"},
      {"every filter, a name of markup",
       {"<a&b>.csv",
        {.support_ratio = 0.01, .slice_size = 300},
        {.min_lift = ARL::decimal_of(1.25),
         .min_confidence = ARL::decimal_of(0.5),
         .min_count = 7,
         .min_slices = 2,
         .top = 3}},
       ">&lt;a&amp;b&gt;.csv: 10 transactions, 1 rules</text>\n<text x=\"12\" y=\"44\">"
       "support above 0.01 of each slice of 300 transactions; lift at least 1.25; confidence at "
       "least 0.5; count at least 7; in at least 2 slices; top 3 items per rule by lift</text>"},
      {"a path with folders: its file name",
       {.dataset = "../data/2024/baskets.csv"},
       "<title>lodeminer rules of baskets.csv: lift of each class's items</title>"},
      {"a path that ends in a slash: whole", {.dataset = "data/"}, ">data/: 10 transactions"},
      {"a title given as typed, of markup, a backslash and a control byte",
       {.dataset = "data/baskets.csv", .title = "Q3 <all> \\ \x1b"},
       "<title>lodeminer rules of Q3 &lt;all&gt; \\ \xef\xbf\xbd: lift of each class's "
       "items</title>"},
      {"a title given for standard input", {.dataset = "-", .title = "Q3"}, ">Q3: 10 transactions"},
      {"an empty title: the counts alone",
       {.dataset = "baskets.csv", .title = ""},
       "<title>lodeminer rules: lift of each class's items</title>\n<defs>"},
      {"an empty title's heading", {.title = ""}, "font-weight=\"bold\">10 transactions, 1 rules<"},
      {"a title of more than 120 characters, cut",
       {.title = std::string(200, 't')},
       ">" + std::string(120, 't') + "\xe2\x80\xa6: 10 transactions"},
  };
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.rules.push_back({"k", {{"x", 2, 0.2, 0.5, 1.5, 1}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(svg_of(rules, c.terms).find(c.title), std::string::npos) << svg_of(rules, c.terms);
  }
}

TEST(RuleWriters, SvgColumnsAreEachRulesItemsOfHighestLiftInTurn) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 100;
  rules.slice_count = 1;
  ARL::tagMeasuredRule& rule = rules.rules.emplace_back();
  rule.class_name = "k";
  rule.items.push_back({"k", 10, 0.1, 1, 10, 1});
  // Lifts 1 to kHeatmapColumns + 10 in a shuffled order.
  const std::size_t items = ARL::kHeatmapColumns + 10;
  for (std::size_t i = 0; i < items; ++i) {
    // 7 shares no factor with the 50 items, so the lifts 1 to 50 each come once: i = 0 gives 1, i
    // = 1 gives 8, i = 7 gives 50. A number of items divisible by 7 would repeat lifts.
    const std::size_t lift = 1 + (i * 7) % items;
    rule.items.push_back({"i" + std::to_string(lift), 1, 0.01, 0.1, static_cast<double>(lift), 1});
  }
  // A second rule of low lifts keeps its two items: the first and second place of each rule go
  // before the third of any.
  rules.rules.push_back({"m", {{"j1", 1, 0.01, 0.1, 0.5, 1}, {"j2", 1, 0.01, 0.1, 0.25, 1}}});
  const std::string svg = svg_of(rules);
  for (std::size_t lift = 1; lift <= items; ++lift) {
    SCOPED_TRACE(lift);
    const bool drawn = svg.find("k =&gt; i" + std::to_string(lift) + ":") != std::string::npos;
    // Of the 40 columns the second rule takes 2, which leaves 38 for this one: the lifts 13 to 50.
    EXPECT_EQ(drawn, lift > 12);
  }
  EXPECT_NE(svg.find("m =&gt; j1:"), std::string::npos);
  EXPECT_NE(svg.find("m =&gt; j2:"), std::string::npos);
  // The class has no cell but its own: it gives way to the items.
  EXPECT_EQ(svg.find("k =&gt; k "), std::string::npos);
  // The 13 are the items of lifts 1 to 12 and the class k.
  EXPECT_NE(svg.find(">13 more items not shown: the 40 drawn are each rule's items of highest"),
            std::string::npos);
}

TEST(RuleWriters, HeatmapLiftTextHasThreeDigitsAndFitsTheCell) {
  struct Case {
    double lift;
    std::string text;
  };
  const Case cases[] = {
      {0, "0.00"},
      {0.004, "0.00"},
      {0.523, "0.52"},
      {1, "1.00"},
      {4.615, "4.62"},
      {9.996, "10.0"},
      {12.34, "12.3"},
      {99.96, "100"},
      {123.4, "123"},
      {4567, "4567"},
      {99999.4, "99999"},
      // Six digits do not fit: the tooltip holds the lift.
      {99999.5, ""},
      {1e300, ""},
      {std::numeric_limits<double>::infinity(), ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
  };
  // The decimals follow the rounded number: 9.996 would be 10.00 with two, which is four digits,
  // so it is written as 10.0. From 1000 on the whole number is kept up to five digits, and 99999.5
  // is left out because it rounds to 100000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lift);
    EXPECT_EQ(ARL::heatmap_lift_text(c.lift), c.text);
  }
}

TEST(RuleWriters, SvgCellsShowTheirLiftInTheTextThatStandsOutMore) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 100;
  rules.slice_count = 1;
  // The shades span two doublings either way: 0.25 and 4 are the darkest blue and red.
  rules.rules.push_back({"k",
                         {{"k", 10, 0.1, 1, 10, 1},
                          {"x", 1, 0.01, 0.1, 0.25, 1},
                          {"y", 1, 0.01, 0.1, 1, 1},
                          {"z", 1, 0.01, 0.1, 4, 1},
                          {"w", 1, 0.01, 0.1, 1.2, 1}}});
  const std::string svg = svg_of(rules);
  // On a scale of doublings 0.25 lies at -2 and 4 at 2, the two ends, while 1 is the middle and
  // 1.2 lies at about 0.26, in the pale part. Both end colors are dark enough to need white text.
  EXPECT_NE(svg.find("fill=\"#2166ac\" stroke"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#b2182b\" stroke"), std::string::npos);
  for (const char* text : {" fill=\"#ffffff\">0.25</text>", " fill=\"#ffffff\">4.00</text>",
                           "\">1.00</text>", "\">1.20</text>"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  // The black of these numbers comes from the group around them, so they need no fill of their
  // own; white on their pale cells would be hard to read.
  EXPECT_EQ(svg.find("fill=\"#ffffff\">1.00<"), std::string::npos);
  EXPECT_EQ(svg.find("fill=\"#ffffff\">1.20<"), std::string::npos);
  // The rule's own class is off the scale: its cell shows no number.
  EXPECT_EQ(svg.find(">10.0</text>"), std::string::npos);
  // The numbers let the pointer through to their cells' tooltips.
  EXPECT_NE(svg.find("<g font-size=\"10\" text-anchor=\"middle\" fill=\"#000000\" "
                     "pointer-events=\"none\">\n<text "),
            std::string::npos);
}

// The labels of the columns, left to right.
std::vector<std::string> column_labels(const std::string& svg) {
  // Each label is read from the end of the mark to the next tag, so this fits labels that are
  // plain text and hold no tooltip of their own.
  std::vector<std::string> labels;
  const std::string mark = "rotate(-90)\">";
  for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at)) {
    at += mark.size();
    labels.push_back(svg.substr(at, svg.find('<', at) - at));
  }
  return labels;
}

TEST(RuleWriters, SvgDrawsTheClassesColumnsAfterTheItemsInClassListOrder) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  // The classes are held by more rows, and m's lift in k's rule is the highest of all.
  rules.rules.push_back({"k",
                         {{"b", 1, 0.1, 0.25, 1.5, 1},
                          {"base", 4, 0.4, 1, 1, 1},
                          {"k", 4, 0.4, 1, 2.5, 1},
                          {"m", 2, 0.2, 0.5, 5, 1}}});
  rules.rules.push_back(
      {"m", {{"a", 2, 0.2, 0.5, 1.2, 1}, {"base", 4, 0.4, 1, 1, 1}, {"m", 4, 0.4, 1, 2.5, 1}}});
  struct Case {
    const char* name;
    ARL::ItemList classes;
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {"the class list", {"base", "m", "k"}, {"a", "b", "base", "m", "k"}},
      // Without a class list the rows' classes are still classes.
      {"the rows' classes alone", {}, {"base", "a", "b", "k", "m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the list, base is a class and goes behind the items, in the list's order and not the
    // rows'. Without it base is no rule's class, so it is an ordinary item, and it leads the
    // items, being held by both rows.
    EXPECT_EQ(column_labels(svg_of(rules, {.classes = c.classes})), c.columns);
  }
}

TEST(RuleWriters, SvgClassesGiveWayToTheItemsWhenTheColumnsRunOut) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 100;
  rules.slice_count = 1;
  ARL::tagMeasuredRule& rule = rules.rules.emplace_back();
  rule.class_name = "k";
  // Another class of the highest lift, then more items than the columns hold.
  rule.items.push_back({"k", 10, 0.1, 1, 10, 1});
  rule.items.push_back({"m", 10, 0.1, 1, 50, 1});
  for (std::size_t i = 0; i < ARL::kHeatmapColumns + 2; ++i) {
    // 42 items of equal lift compete for 40 columns. Counting from 100 gives all names three
    // digits, so their order by name is also their order in the rule.
    rule.items.push_back({"i" + std::to_string(100 + i), 1, 0.01, 0.1, 2, 1});
  }
  const std::string svg = svg_of(rules, {.classes = {"z", "k", "m"}});
  const std::vector<std::string> columns = column_labels(svg);
  ASSERT_EQ(columns.size(), ARL::kHeatmapColumns);
  EXPECT_EQ(columns.front(), "i100");
  EXPECT_EQ(columns.back(), "i139");
  EXPECT_EQ(svg.find("k =&gt; m:"), std::string::npos);
  // The four are i140, i141 and the classes k and m; z is in the list but in no rule, so it does
  // not count. Even a lift of 50 does not win m a column.
  EXPECT_NE(svg.find(">4 more items not shown"), std::string::npos);
}

TEST(RuleWriters, SvgWritesEachLongNameWholeOnceInItsLabelsTooltip) {
  const std::string class_name = "c" + std::string(1000, 'x');
  // The ampersand lies beyond the cut, so it shows up, escaped, in the whole name's tooltip and
  // not in the cut label.
  const std::string item = "i" + std::string(1000, 'y') + "&";
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  rules.rules.push_back({class_name, {{item, 2, 0.2, 0.5, 2, 1}, {class_name, 4, 0.4, 1, 2.5, 1}}});
  const std::string svg = svg_of(rules);
  const auto count = [&svg](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) {
      ++n;
    }
    return n;
  };
  // Once as a row, once as a column; the cells' tooltips hold the labels, cut.
  EXPECT_EQ(count("<title>" + class_name + "</title>c" + std::string(39, 'x') + "\xe2\x80\xa6"),
            2u);
  EXPECT_EQ(count(class_name), 2u);
  EXPECT_EQ(count("<title>i" + std::string(1000, 'y') + "&amp;</title>i"), 1u);
  EXPECT_EQ(count(std::string(1000, 'y')), 1u);
  // A label keeps 40 characters, the first letter and 39 more, and then an ellipsis.
  const std::string cut_class = "c" + std::string(39, 'x') + "\xe2\x80\xa6";
  const std::string cut_item = "i" + std::string(39, 'y') + "\xe2\x80\xa6";
  EXPECT_NE(svg.find("<title>" + cut_class + " =&gt; " + cut_item + ": count 2"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>" + cut_class + ": items not in the rule</title>"), std::string::npos);
  // The whole names take about 3000 bytes, the class twice and the item once, and the bound is 2 *
  // 2003 + 6000 = 10006. Whole names in the cells' tooltips would make the size grow with the
  // number of cells times the length of the names.
  EXPECT_LT(svg.size(), 2 * (class_name.size() + item.size()) + 6000);
}

}  // namespace
