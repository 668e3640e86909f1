#include "miner/output/rule_writers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "miner/output/rule_svg.h"

namespace {

// One rule whose class and item are name, with round measures.
ARL::tagMeasuredRules one_rule(const std::string& class_name, const std::string& item) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 4;
  rules.slice_count = 2;
  rules.rules.push_back({class_name, {{item, 2, 0.5, 0.25, 1.5, 1}}});
  return rules;
}

TEST(RuleWriters, TextIsTheDialoguesRuleLines) {
  std::ostringstream out;
  EXPECT_TRUE(write_rules_text(out, {{"m", {"a", "b c", "m"}}, {"k", {}}}));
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
    EXPECT_EQ(tsv_field(c.item), c.field);
    std::ostringstream out;
    EXPECT_TRUE(write_rules_tsv(out, one_rule("k", c.item)));
    EXPECT_EQ(out.str(),
              "class\titem\tcount\tsupport\tconfidence\tlift\tslices\tslice_count\n"
              "k\t" +
                  c.field + "\t2\t0.5\t0.25\t1.5\t1\t2\n");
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
    EXPECT_EQ(out.str(), "{\"class\":\"k\",\"item\":" + c.json +
                             ",\"count\":2,\"support\":0.5,\"confidence\":0.25,\"lift\":1.5,"
                             "\"slices\":1,\"slice_count\":2}\n");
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xml_text(c.text), c.xml);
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
  for (const Case& c : {Case{"all items", 0, 3}, Case{"top one", 1, 2}}) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    EXPECT_TRUE(write_rules_svg(out, rules, c.top));
    const std::string svg = out.str();
    std::size_t cells = 0;
    for (std::size_t at = svg.find("lift "); at != std::string::npos;
         at = svg.find("lift ", at + 1)) {
      if (svg.compare(at - 2, 2, ", ") == 0) ++cells;
    }
    EXPECT_EQ(cells, c.cells);
    EXPECT_NE(svg.find("<title>k =&gt; x: count 2"), std::string::npos);
    EXPECT_EQ(svg.find("k =&gt; y") != std::string::npos, c.top == 0);
  }
}

}  // namespace
