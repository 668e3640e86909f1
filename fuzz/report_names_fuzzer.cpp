// Checks that no name reaches the HTML report as markup or script: each line of the input is a
// name (the first the class of a rule whose items are all of them), and every piece the report
// makes of names is held to what it must be: names made valid UTF-8 as the JSON Lines writer
// makes them, JSON that reads back and holds nothing that could end its script element, text
// that holds no markup, and a page whose only script elements are its own two.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "miner/output/html_text.h"
#include "miner/output/rule_output.h"

namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void check_name(const std::string& name) {
  const std::string shown = ARL::utf8_replaced(name);
  FUZZ_CHECK(ARL::utf8_replaced(shown) == shown);
  const std::string dumped =
      nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  FUZZ_CHECK(nlohmann::json::parse(dumped).get<std::string>() == shown);

  std::string json;
  ARL::append_script_json_string(json, shown);
  FUZZ_CHECK(json.find_first_of("<>&") == std::string::npos);
  for (const char c : json) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(json.find("\xE2\x80\xA8") == std::string::npos);
  FUZZ_CHECK(json.find("\xE2\x80\xA9") == std::string::npos);
  FUZZ_CHECK(nlohmann::json::parse(json).get<std::string>() == shown);

  const std::string text = ARL::html_escape(shown);
  FUZZ_CHECK(text.find_first_of("<>\"'\r") == std::string::npos);
  FUZZ_CHECK(occurrences(text, "&") == occurrences(text, "&amp;") + occurrences(text, "&lt;") +
                                           occurrences(text, "&gt;") + occurrences(text, "&quot;") +
                                           occurrences(text, "&apos;") +
                                           occurrences(text, "&#13;"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ARL::tagMeasuredRules rules;
  rules.transactions = 10;
  rules.slice_count = 1;
  ARL::tagMeasuredRule& rule = rules.rules.emplace_back();
  for (const std::string_view line : model_lines(input)) {
    const std::string name(line);
    check_name(name);
    if (rule.class_name.empty()) rule.class_name = name;
    rule.items.push_back({.item = name, .count = 1, .lift = 1.5, .class_count = 2});
  }
  std::ostringstream out;
  const ARL::tagOutputTerms terms{.dataset = rule.class_name, .title = rule.class_name};
  FUZZ_CHECK(ARL::write_rules_as(out, ARL::OutputFormat::html, terms, {}, rules));
  const std::string page = out.str();
  // The page's own two script elements, and nothing in the data that a parser of script data
  // would take for an end or an escape.
  FUZZ_CHECK(occurrences(page, "<script") == 2);
  FUZZ_CHECK(occurrences(page, "</script") == 2);
  const std::size_t data_at = page.find("<script type=\"application/json\"");
  const std::size_t data_end = page.find("</script", data_at);
  FUZZ_CHECK(page.find("<!--") == std::string::npos || page.find("<!--") > data_end);
  FUZZ_CHECK(page.substr(data_at, data_end - data_at).find('<', 1) == std::string::npos);
  return 0;
}
