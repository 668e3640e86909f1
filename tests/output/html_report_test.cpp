// The HTML report's pieces: names made valid UTF-8, text for markup and for a script element,
// its numbers, and the page as a whole: the records it holds for its script and the rows it
// writes for reading without one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "miner/output/html_text.h"
#include "miner/output/rule_html.h"
#include "miner/output/rule_output.h"

namespace {

TEST(HtmlText, InvalidUtf8BecomesOneReplacementPerMaximalPart) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"ascii", "milk", "milk"},
      {"controls stay", std::string("a\0b\x1b\x7f", 5), std::string("a\0b\x1b\x7f", 5)},
      {"valid sequences", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 byte", "caf\xE9", "caf" + r},
      {"cut sequence", "\xE2\x82", r},
      {"cut sequence before ascii", "\xE2\x82x", r + "x"},
      {"cut sequence before a whole one", "a\xE2\x82\xE2\x82\xACz",
       "a" + r +
           "\xE2\x82\xAC"
           "z"},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"overlong", "\xC0\xAF", r + r},
      {"overlong of three bytes", "\xE0\x80\xAF", r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"bytes that start nothing", "\xFF\xFE\x80", r + r + r},
  };
  // A cut sequence that is right as far as it goes, such as E2 82, gives one replacement. ED A0 80
  // gives three, because A0 may not follow ED: the ED stands alone, and the two bytes after it
  // start nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::utf8_replaced(c.text), c.shown);
  }
}

// The report shows a name as the JSON Lines writer (nlohmann::json) does.
TEST(HtmlText, NamesReadAsTheJsonLinesShowThem) {
  std::mt19937 engine(7);
  // Lead bytes, bytes that are never valid, and continuation bytes at the edges of the ranges that
  // E0, ED, F0 and F4 allow next. Each piece is one byte, so a text has 6 bytes, room for a
  // four-byte sequence and its neighbours.
  const std::string pieces[] = {"a",    "\x80", "\xBF", "\xC2", "\xDF", "\xE0", "\xED", "\xEF",
                                "\xF0", "\xF4", "\xF5", "\xFF", "\xA0", "\x9F", "\x90", "\x8F"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int k = 0; k < 6; ++k) text += pieces[pick(engine)];
    // Invalid bytes are replaced while dumping, so parsing the dump back gives the name as a
    // reader of the JSON Lines sees it.
    const std::string dumped =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ASSERT_EQ(ARL::utf8_replaced(text), nlohmann::json::parse(dumped).get<std::string>())
        << nlohmann::json(ARL::utf8_replaced(text)).dump(-1, ' ', true);
  }
}

TEST(HtmlText, CutCountsCodePoints) {
  EXPECT_EQ(ARL::cut_code_points("abc", 3), "abc");
  // The ellipsis comes on top of the limit: 3 code points and then the mark. A text of just 3 is
  // left as it is.
  EXPECT_EQ(ARL::cut_code_points("abcd", 3), "abc\xE2\x80\xA6");
  EXPECT_EQ(ARL::cut_code_points("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
  EXPECT_EQ(ARL::cut_code_points("", 0), "");
}

TEST(HtmlText, EscapedTextHoldsNoMarkup) {
  // An ampersand is escaped even where the text already looks like an entity, so the page shows
  // the name as typed.
  EXPECT_EQ(ARL::html_escape("</script><b a=\"x\" b='y'>&amp;"),
            "&lt;/script&gt;&lt;b a=&quot;x&quot; b=&apos;y&apos;&gt;&amp;amp;");
  // An HTML parser turns a raw carriage return into a line feed, so only a character reference
  // keeps it.
  EXPECT_EQ(ARL::html_escape("a\rb\nc"), "a&#13;b\nc");
}

TEST(HtmlText, JsonForAScriptCannotEndItAndReadsBack) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "milk", "\"milk\""},
      {"end of script", "</script>", "\"\\u003c/script\\u003e\""},
      {"comment", "<!--", "\"\\u003c!--\""},
      {"ampersand", "&amp;", "\"\\u0026amp;\""},
      {"quotes and backslash", "\"\\'", "\"\\\"\\\\'\""},
      {"controls", std::string("\0\n\x1f", 3), "\"\\u0000\\u000a\\u001f\""},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "\"a\\u2028b\\u2029\""},
      {"other text stays", "\xE2\x80\xAE\xC3\xA9\x7f", "\"\xE2\x80\xAE\xC3\xA9\x7f\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json;
    ARL::append_script_json_string(json, c.text);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), c.text);
  }
}

TEST(HtmlText, NumbersAreTheTsvsRoundedToFourDigits) {
  struct Case {
    // The rounding works on decimal digits, half up: 1.0625 becomes 1.063, where rounding half to
    // even would give 1.062. Trailing zeros go, so 9.9995 is 10, and a value with more than four
    // digits before the point takes an exponent.
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {0.6014344262295082, "0.6014"},
      {4.5806125379246625, "4.581"},
      {1174, "1174"},
      {12345.6, "1.235e+04"},
      {4.588512e-05, "4.589e-05"},
      // The tsv's 0.00012345 rounds up, although the double lies just below it.
      {0.00012345, "0.0001235"},
      {1.0625, "1.063"},
      {9.9995, "10"},
      {99995, "1e+05"},
      {0.1 + 0.2, "0.3"},
      {-0.0123, "-0.0123"},
      {1e-7, "1e-07"},
      {1e100, "1e+100"},
      {0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "\xE2\x88\x9E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ARL::report_number(c.value), c.shown);
  }
}

// Two rules over names that markup, JSON and byte order all care about.
ARL::tagMeasuredRules hostile_rules() {
  // Count 5 equals class_count and so gives confidence 1, for which conviction is infinite; in
  // both rules below that is the class's own item.
  const auto measure = [](std::string item, std::uint64_t count, double lift) {
    return ARL::tagItemMeasure{
        .item = std::move(item),
        .count = count,
        .support = static_cast<double>(count) / 10,
        .confidence = static_cast<double>(count) / 5,
        .lift = lift,
        .slices = 1,
        .class_count = 5,
        .item_count = 6,
        .class_given_item = static_cast<double>(count) / 6,
        .leverage = -0.05,
        .conviction = count == 5 ? std::numeric_limits<double>::infinity() : 1.25};
  };
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  rules.rules.push_back(
      {"</script><script>alert(1)</script>",
       {measure("</script><script>alert(1)</script>", 5, 2), measure("caf\xE9 & <b>", 3, 1.2),
        measure("\xE2\x80\xAE"
                "abc",
                2, 0.8)}});
  rules.rules.push_back({"k\"'", {measure("caf\xE9 & <b>", 4, 1.6), measure("k\"'", 5, 2)}});
  return rules;
}

std::string html_of(const ARL::tagMeasuredRules& rules, bool class_record = true) {
  std::ostringstream out;
  const ARL::tagOutputTerms terms{
      .dataset = "a&b <c>.csv", .class_record = class_record, .program = "lodeminer 1.2.3"};
  // ASSERT macros cannot stand in a function that returns a value, so a failed write is recorded
  // here and the test goes on.
  EXPECT_TRUE(ARL::write_rules_as(out, ARL::OutputFormat::html, terms, {}, rules));
  return out.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search moves on by one byte, so overlapping matches count too: in a run of one letter, a
  // single letter too many gives an extra match.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

nlohmann::json page_data(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"lm-data\">";
  // The first closing tag after the data is taken as its end, which holds only because names have
  // their angle brackets escaped in the JSON.
  const std::size_t from = html.find(open) + open.size();
  return nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from));
}

TEST(HtmlReport, NamesNeverBecomeMarkup) {
  const std::string html = html_of(hostile_rules());
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n")) << html.substr(0, 100);
  // The page's own two script elements, and no other.
  EXPECT_EQ(occurrences(html, "<script"), 2u);
  EXPECT_EQ(occurrences(html, "</script>"), 2u);
  EXPECT_EQ(occurrences(html, "<b>"), 0u);
  EXPECT_NE(html.find("<title>a&amp;b &lt;c&gt;.csv - lodeminer rules</title>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"lm-name\">caf\xEF\xBF\xBD &amp; &lt;b&gt;</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"lm-name\">k&quot;&apos;</td>"), std::string::npos);
  EXPECT_NE(html.find("<dd>lodeminer 1.2.3</dd>"), std::string::npos);
  EXPECT_EQ(html.find("content=\"default-src 'none'; script-src 'sha256-"),
            html.find("content=\"default-src"));
  EXPECT_EQ(html.find("unsafe"), std::string::npos);
}

TEST(HtmlReport, DataHoldsTheTsvsRecordsWithNamesInByteOrder) {
  const ARL::tagMeasuredRules rules = hostile_rules();
  for (const bool class_record : {true, false}) {
    SCOPED_TRACE(class_record);
    const nlohmann::json data = page_data(html_of(rules, class_record));
    const std::vector<std::string> names = data["names"];
    // Names are ordered as unsigned bytes: the first bytes are 3C, 63, 6B and E2. Compared as
    // signed chars, the name that starts with E2 would come first.
    EXPECT_EQ(names, (std::vector<std::string>{"</script><script>alert(1)</script>",
                                               "caf\xEF\xBF\xBD & <b>", "k\"'",
                                               "\xE2\x80\xAE"
                                               "abc"}));
    // The rules' classes as places in names; both names stay there when the own-class records are
    // left out.
    EXPECT_EQ(data["rule_class"], nlohmann::json::parse("[0, 2]"));
    EXPECT_EQ(data["class_record"], class_record);
    // The index runs on over the rules, as the page keeps one flat array per measure and rule_size
    // says how many records each rule has. Without the own-class records 5 records become 3, and
    // the sizes 3 and 2 become 2 and 1.
    std::size_t i = 0;
    for (std::size_t r = 0; r < rules.rules.size(); ++r) {
      std::size_t size = 0;
      for (const ARL::tagItemMeasure& m : rules.rules[r].items) {
        if (!class_record && m.item == rules.rules[r].class_name) continue;
        SCOPED_TRACE(i);
        ++size;
        EXPECT_EQ(data["count"][i], m.count);
        EXPECT_EQ(data["lift"][i].get<double>(), m.lift);
        EXPECT_EQ(data["support"][i].get<double>(), m.support);
        EXPECT_EQ(data["class_given_item"][i].get<double>(), m.class_given_item);
        EXPECT_EQ(data["leverage"][i].get<double>(), m.leverage);
        // JSON has no infinity, so null stands for it.
        if (std::isinf(m.conviction)) {
          EXPECT_TRUE(data["conviction"][i].is_null());
        } else {
          EXPECT_EQ(data["conviction"][i].get<double>(), m.conviction);
        }
        ++i;
      }
      EXPECT_EQ(data["rule_size"][r], size);
    }
    EXPECT_EQ(data["item"].size(), i);
  }
}

TEST(HtmlReport, PageHoldsTheFirstRowsButNoOwnClass) {
  ARL::tagMeasuredRules rules;
  rules.transactions = 1000;
  rules.slice_count = 1;
  ARL::tagMeasuredRule& rule = rules.rules.emplace_back();
  rule.class_name = "c";
  const std::size_t items = ARL::kReportPageRows + 20;
  for (std::size_t k = 0; k < items; ++k) {
    // Record 3 is the rule's own class, so the records 0 to kReportPageRows without it are just as
    // many as the page has rows.
    rule.items.push_back({.item = k == 3 ? "c" : "i" + std::to_string(k), .count = 1});
  }
  const std::string html = html_of(rules);
  EXPECT_EQ(occurrences(html, "<tr data-record="), ARL::kReportPageRows);
  EXPECT_NE(html.find("<tr data-record=\"2\">"), std::string::npos);
  EXPECT_EQ(html.find("<tr data-record=\"3\">"), std::string::npos);
  EXPECT_NE(html.find("<tr data-record=\"" + std::to_string(ARL::kReportPageRows) + "\">"),
            std::string::npos);
  // One of the items is the own class: it counts among the records in all, but not among the
  // matching ones.
  EXPECT_NE(html.find("data-matching=\"" + std::to_string(items - 1) + "\">Showing 1 to " +
                      std::to_string(ARL::kReportPageRows) + " of " + std::to_string(items - 1) +
                      " matching records (own-class records hidden; " + std::to_string(items) +
                      " records in all).</p>"),
            std::string::npos);
}

TEST(HtmlReport, LongNamesAreCutInTheRowsAndWholeInTheData) {
  ARL::tagMeasuredRules rules = hostile_rules();
  const std::string name(50000, 'n');
  rules.rules[1].items[0].item = name;
  const std::string html = html_of(rules);
  EXPECT_NE(html.find("<td class=\"lm-name\">" + std::string(ARL::kReportStaticNameChars, 'n') +
                      "\xE2\x80\xA6</td>"),
            std::string::npos);
  // Once in the data, once as the tooltip of the heatmap's label, which is cut.
  EXPECT_EQ(occurrences(html, name), 2u);
  // The name sorts after k and before E2, hence place 3. A plain comparison keeps the two strings
  // of 50000 bytes out of a failure's message.
  EXPECT_TRUE(page_data(html)["names"][3] == name);
}

}  // namespace
