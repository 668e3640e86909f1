// The option table is the one place each option is written: the programs' --help texts and their
// manual pages name every option the programs take.

#include "miner/run/option_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generator/options.h"
#include "miner/cli/options.h"

namespace {

// The text of the sections named in sections of the manual page page, with the roff escapes of
// dashes undone ("\-\-top" reads "--top").
std::string man_sections(const std::string& page, const std::vector<std::string>& sections) {
  std::ifstream in(std::string(LODE_MAN_DIR) + "/" + page);
  EXPECT_TRUE(in) << page;
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH ")) {
      inside = false;
      for (const std::string& section : sections) inside = inside || line == ".SH " + section;
      continue;
    }
    if (!inside) continue;
    for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
      line.erase(at, 1);
    }
    text += line + "\n";
  }
  return text;
}

// Whether text names option as a word of its own (--min-count, not only --min-count-x).
bool names(const std::string& text, std::string_view option) {
  for (std::size_t at = text.find(option); at != std::string::npos;
       at = text.find(option, at + 1)) {
    const std::size_t end = at + option.size();
    const bool word_end =
        end == text.size() ||
        !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
    if (word_end) return true;
  }
  return false;
}

TEST(OptionTable, ManualPagesAndHelpNameEveryOption) {
  struct Case {
    const char* page;
    unsigned users;
    std::vector<std::string> sections;
    std::string help;
  };
  const Case cases[] = {
      {"lodeminer.1", ARL::kForLodeminer, {"OPTIONS", "ORDER LINES"}, ARL::miner_usage()},
      {"lodeminer-mpi.1", ARL::kForMpi, {"OPTIONS"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string text = man_sections(c.page, c.sections);
    for (const ARL::tagOptionSpec& option : ARL::option_table()) {
      // lodeminer-mpi reads the order-line options only to refuse them.
      if ((option.users & c.users) == 0 ||
          (c.users == ARL::kForMpi && option.group == ARL::OptionGroup::order)) {
        continue;
      }
      SCOPED_TRACE(option.name);
      EXPECT_TRUE(names(text, option.name));
      if (!c.help.empty()) {
        EXPECT_TRUE(names(c.help, option.name));
      }
      if (option.short_name != 0) {
        EXPECT_TRUE(names(text, std::string("-") + option.short_name));
      }
    }
  }
  const std::string forge = man_sections("lodeforge.1", {"OPTIONS"});
  for (const tagGenOption& option : gen_options()) {
    SCOPED_TRACE(option.name);
    EXPECT_TRUE(names(forge, option.name));
  }
}

TEST(OptionTable, EveryOptionIsFoundByItsNamesAndKeyword) {
  for (const ARL::tagOptionSpec& option : ARL::option_table()) {
    SCOPED_TRACE(option.name);
    EXPECT_EQ(ARL::find_option(option.name), &option);
    if (option.short_name != 0) {
      EXPECT_EQ(ARL::find_option(std::string("-") + option.short_name), &option);
    }
    if (!option.keyword.empty()) {
      EXPECT_EQ(ARL::find_keyword(option.keyword), &option);
    }
    EXPECT_EQ(option.keyword.empty(), (option.users & ARL::kForBindings) == 0);
  }
  EXPECT_EQ(ARL::find_option("--bogus"), nullptr);
  EXPECT_EQ(ARL::find_keyword("bogus"), nullptr);
}

}  // namespace
