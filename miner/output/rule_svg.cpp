#include "miner/output/rule_svg.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_name.h"
#include "miner/output/html_text.h"

namespace ARL {

namespace {

// A row's height, and a legend swatch's side.
constexpr int kCell = 18;
// A column's width: room for a lift of five digits.
constexpr int kCellWidth = 36;
constexpr int kMargin = 12;
constexpr int kLine = 18;
constexpr double kCharWidth = 7.2;  // of the 12px sans-serif labels, roughly
constexpr std::size_t kLabelChars = 40;
constexpr std::size_t kTitleChars = 120;
// The lifts in the cells: 10px sans-serif, whose digits are at most this wide (DejaVu Sans's),
// with this room on either side.
constexpr double kLiftCharWidth = 6.4;
constexpr double kLiftPadding = 2;
// An odd number, so that one swatch, k = 4, lies exactly in the middle of the range and can carry
// its label.
constexpr int kSwatches = 9;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr const char* kClassFill = "#8c8c8c";

// Returns the length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
  // numbers.
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // ASCII control bytes also give 1 here; xml_text tests for them itself.
  if (lead < 0x80) return 1;
  // The leads 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the refusal
  // below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of text is refused, which also keeps the reads in the loop
  // within text.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 80 A6 goes from 0x2 to 0x80 to 0x2026.
    code = code << 6 | (at(i + k) & 0x3Fu);
  }
  // Two-byte forms need no overlong test, as a lead of 0xC2 or more gives at least 0x80.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool not_xml = code == 0xFFFE || code == 0xFFFF;
  // The controls 0x80 to 0x9F are well-formed UTF-8 but are refused as well, so xml_text replaces
  // them.
  if (overlong || surrogate || not_xml || code > 0x10FFFF || (code >= 0x80 && code <= 0x9F)) {
    return 0;
  }
  return length;
}

// The number in 4 significant digits, for labels and tooltips.
std::string number(double value) {
  // Four digits with sign and exponent fit well within 32 characters, so error is not looked at.
  // 0.123456 gives 0.1235, and 12345.6 gives 1.235e+04.
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::general, 4);
  return std::string(digits.data(), end);
}

// The number in the shortest form that reads back as the same double, as given on the command
// line.
std::string exact(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer suffices.
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), end);
}

// The code points of text up to limit, and the bytes they take.
std::size_t prefix_bytes(std::string_view text, std::size_t limit, std::size_t& chars) {
  std::size_t i = 0;
  chars = 0;
  while (i < text.size() && chars < limit) {
    const std::size_t length = utf8_length(text, i);
    // An invalid byte counts as one character, just as xml_text puts one replacement for it;
    // stepping by 1 also keeps the loop moving.
    i += length == 0 ? 1 : length;
    ++chars;
  }
  return i;
}

// shown cut to limit code points, with an ellipsis where it was cut, as XML text; width is set to
// its width in pixels, roughly, and cut to whether it was cut.
std::string cut_text(std::string_view shown, std::size_t limit, std::size_t& width, bool& cut) {
  std::size_t chars = 0;
  const std::size_t bytes = prefix_bytes(shown, limit, chars);
  std::string out = xml_text(shown.substr(0, bytes));
  cut = bytes < shown.size();
  if (cut) {
    out += kEllipsis;
    ++chars;
  }
  width = static_cast<std::size_t>(static_cast<double>(chars) * kCharWidth) + 1;
  return out;
}

// A label of name: heatmap_name cut to limit code points (cut_text).
std::string label(std::string_view name, std::size_t limit, std::size_t& width) {
  bool cut = false;
  return cut_text(heatmap_name(name), limit, width, cut);
}

std::string label(std::string_view name) {
  std::size_t width = 0;
  return label(name, kLabelChars, width);
}

// The content of a text element that labels name: label(name), after the whole name as its
// tooltip when the label is cut.
std::string label_content(std::string_view name) {
  const std::string shown = heatmap_name(name);
  std::size_t width = 0;
  bool cut = false;
  std::string out = cut_text(shown, kLabelChars, width, cut);
  if (!cut) return out;
  return "<title>" + xml_text(shown) + "</title>" + out;
}

// The title as XML text: terms.title as typed, cut to kTitleChars, or the dataset's file name
// without its folders as a label of that length, or "standard input".
std::string title_text(const tagOutputTerms& terms) {
  std::size_t width = 0;
  if (terms.title) {
    bool cut = false;
    return cut_text(*terms.title, kTitleChars, width, cut);
  }
  if (terms.dataset == "-") return "standard input";
  std::string_view file = terms.dataset;
  // A name that ends in a slash names no file: it is shown whole.
  if (const std::size_t slash = file.rfind('/');
      slash != std::string_view::npos && slash + 1 < file.size()) {
    file.remove_prefix(slash + 1);
  }
  return label(file, kTitleChars, width);
}

// Builds the whole label just to measure it, so that the space reserved follows the same cut and
// ellipsis as the label drawn.
std::size_t label_width(std::string_view name) {
  std::size_t width = 0;
  static_cast<void>(label(name, kLabelChars, width));
  return width;
}

// Measures text uncut and as it stands: an entity in text already escaped counts by its letters,
// so the estimate errs on the wide side.
std::size_t text_width(std::string_view text) {
  std::size_t chars = 0;
  static_cast<void>(prefix_bytes(text, text.size(), chars));
  return static_cast<std::size_t>(static_cast<double>(chars) * kCharWidth) + 1;
}

using tagRgb = std::array<unsigned, 3>;

// The shade of a lift: log2(lift) / span, clamped to [-1, 1], from blue through white to red.
tagRgb shade_rgb(double lift, double span) {
  const double t = lift <= 0 ? -1 : std::clamp(std::log2(lift) / span, -1.0, 1.0);
  const std::array<double, 3> low{33, 102, 172};
  const std::array<double, 3> high{178, 24, 43};
  const std::array<double, 3>& end = t < 0 ? low : high;
  const double w = std::abs(t);
  tagRgb rgb{};
  for (std::size_t k = 0; k < rgb.size(); ++k) {
    rgb[k] = static_cast<unsigned>(std::lround(255 + (end[k] - 255) * w));
  }
  return rgb;
}

std::string hex_colour(const tagRgb& rgb) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string colour = "#";
  for (const unsigned v : rgb) {
    colour.push_back(kHex[v >> 4]);
    colour.push_back(kHex[v & 15]);
  }
  return colour;
}

std::string shade(double lift, double span) { return hex_colour(shade_rgb(lift, span)); }

// Whether white text stands out more from rgb than black text: the contrast ratio of WCAG, of
// the relative luminances L + 0.05, is 1.05 / (L + 0.05) with white and (L + 0.05) / 0.05 with
// black.
bool white_stands_out(const tagRgb& rgb) {
  constexpr std::array<double, 3> kWeight{0.2126, 0.7152, 0.0722};
  double luminance = 0;
  for (std::size_t k = 0; k < rgb.size(); ++k) {
    const double c = rgb[k] / 255.0;
    luminance += kWeight[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return (luminance + 0.05) * (luminance + 0.05) < 1.05 * 0.05;
}

// The drawing of the heatmap: which rules and items it shows, and where.
struct tagHeatmapPlan {
  // Per drawn row: its rule's items that have a column.
  std::vector<std::vector<const ARL::tagItemMeasure*>> rows;
  // Views of the item names inside the rules, in drawing order from left to right.
  std::vector<std::string_view> columns;
  std::map<std::string_view, std::size_t> column_of;
  // Items of the drawn rows that have no column.
  std::size_t items_left_out = 0;
  // The lowest and highest log2 of a drawn lift that is not a row's own class; none when
  // lowest > highest.
  double lowest = std::numeric_limits<double>::infinity();
  // Starting from opposite infinities lets the first lift set both bounds, and leaves lowest >
  // highest when there is none.
  double highest = -std::numeric_limits<double>::infinity();
};

bool is_own_class(const ARL::tagMeasuredRule& rule, const ARL::tagItemMeasure& m) {
  return m.item == rule.class_name;
}

tagHeatmapPlan plan_heatmap(const ARL::tagMeasuredRules& rules, const ItemList& classes) {
  tagHeatmapPlan plan;
  // Each class's place among the class columns: the class list's order, then the classes of
  // rules that it does not hold.
  std::map<std::string_view, std::size_t> class_place;
  for (const std::string& name : classes) class_place.try_emplace(name, class_place.size());
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    class_place.try_emplace(rule.class_name, class_place.size());
  }
  const auto is_class = [&class_place](std::string_view item) {
    return class_place.contains(item);
  };
  const std::size_t row_count = std::min(rules.rules.size(), kHeatmapRows);
  // Per item: the rows that hold it, and how it ranks: its best place in a row's items ordered
  // by lift (the row's own class not among them; ties in rule order), then its highest lift there.
  struct tagRank {
    std::size_t place = SIZE_MAX;
    double lift = -std::numeric_limits<double>::infinity();
  };
  std::map<std::string_view, std::size_t> held;
  std::map<std::string_view, tagRank> rank;
  std::vector<const ARL::tagItemMeasure*> by_lift;
  for (std::size_t r = 0; r < row_count; ++r) {
    const ARL::tagMeasuredRule& rule = rules.rules[r];
    by_lift.clear();
    for (const ARL::tagItemMeasure& m : rule.items) {
      ++held[m.item];
      rank.try_emplace(m.item);
      if (!is_own_class(rule, m)) by_lift.push_back(&m);
    }
    std::stable_sort(by_lift.begin(), by_lift.end(),
                     [](const auto* a, const auto* b) { return a->lift > b->lift; });
    for (std::size_t place = 0; place < by_lift.size(); ++place) {
      tagRank& best = rank[by_lift[place]->item];
      best.place = std::min(best.place, place);
      best.lift = std::max(best.lift, by_lift[place]->lift);
    }
  }
  std::vector<std::string_view> items;
  for (const auto& [item, count] : held) items.push_back(item);
  std::stable_sort(items.begin(), items.end(),
                   [&held](std::string_view a, std::string_view b) { return held[a] > held[b]; });
  if (items.size() > kHeatmapColumns) {
    // The items before the classes; among them each row's best item first, then each row's
    // second, and so on: every row keeps its items of highest lift.
    std::vector<std::string_view> chosen = items;
    std::stable_sort(chosen.begin(), chosen.end(), [&](std::string_view a, std::string_view b) {
      if (is_class(a) != is_class(b)) return is_class(b);
      const tagRank& x = rank[a];
      const tagRank& y = rank[b];
      return x.place != y.place ? x.place < y.place : x.lift > y.lift;
    });
    chosen.resize(kHeatmapColumns);
    std::sort(chosen.begin(), chosen.end());
    std::erase_if(items, [&chosen](std::string_view item) {
      return !std::binary_search(chosen.begin(), chosen.end(), item);
    });
  }
  const auto classes_from = std::stable_partition(
      items.begin(), items.end(), [&is_class](std::string_view item) { return !is_class(item); });
  std::sort(classes_from, items.end(), [&class_place](std::string_view a, std::string_view b) {
    return class_place.at(a) < class_place.at(b);
  });
  plan.columns = std::move(items);
  for (std::size_t c = 0; c < plan.columns.size(); ++c) plan.column_of[plan.columns[c]] = c;

  for (std::size_t r = 0; r < row_count; ++r) {
    const ARL::tagMeasuredRule& rule = rules.rules[r];
    std::vector<const ARL::tagItemMeasure*>& row = plan.rows.emplace_back();
    for (const ARL::tagItemMeasure& m : rule.items) {
      if (!plan.column_of.contains(m.item)) continue;
      row.push_back(&m);
      if (is_own_class(rule, m) || m.lift <= 0) continue;
      plan.lowest = std::min(plan.lowest, std::log2(m.lift));
      plan.highest = std::max(plan.highest, std::log2(m.lift));
    }
  }
  plan.items_left_out = held.size() - plan.columns.size();
  return plan;
}

// The title's second line: the thresholds of the run and the filters that may drop an item.
std::string terms_line(const tagOutputTerms& terms) {
  std::string line = "support above " + exact(terms.mining.support_ratio) + " of ";
  line += terms.mining.slice_size == ARL::kWholeDataset
              ? std::string("the whole dataset as one slice")
              : "each slice of " + std::to_string(terms.mining.slice_size) + " transactions";
  if (const std::string filters = heatmap_filters_text(terms.filters); !filters.empty()) {
    line += "; " + filters;
  }
  return line;
}

// The notes under the grid: the rows and the items that have no room.
std::vector<std::string> left_out_notes(const ARL::tagMeasuredRules& rules,
                                        const tagHeatmapPlan& plan) {
  std::vector<std::string> notes;
  if (plan.items_left_out > 0) {
    notes.push_back(std::to_string(plan.items_left_out) + " more items not shown: the " +
                    std::to_string(plan.columns.size()) +
                    " drawn are each rule's items of highest lift in turn; --top N, --min-lift "
                    "and the other filters choose the items of each rule");
  }
  // With 250 rules and 200 rows drawn, the note speaks of 50 more.
  if (rules.rules.size() > plan.rows.size()) {
    notes.push_back(std::to_string(rules.rules.size() - plan.rows.size()) +
                    " more rules not shown: the first " + std::to_string(plan.rows.size()) +
                    " are; the output formats tsv and jsonl hold them all");
  }
  return notes;
}

// fill and tip are written unescaped, so they must already be fit for XML. The title child is what
// viewers show as the tooltip.
void write_swatch(std::ostream& out, int x, int y, const std::string& fill, std::string_view tip) {
  out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << kCell << "\" height=\"" << kCell
      << "\" fill=\"" << fill << "\" stroke=\"#999999\"><title>" << tip << "</title></rect>\n";
}

// text must already be XML text, and attributes must begin with a space, because it follows the
// closing quote of y directly.
void write_text(std::ostream& out, int x, int y, std::string_view text,
                std::string_view attributes = "") {
  out << "<text x=\"" << x << "\" y=\"" << y << '"' << attributes << '>' << text << "</text>\n";
}

// The legend at y: the lift scale over the plan's range, then the rule's class and the cells of
// items not in the rule. Returns its width.
int write_legend(std::ostream& out, const tagHeatmapPlan& plan, double span, int y) {
  int x = kMargin;
  // Without any ranked lift above 0 there is no range to show, and the scale is left out.
  if (plan.lowest <= plan.highest) {
    write_text(out, x, y + kCell - 5, "lift");
    x += 40;
    // A range of a single value would give nine equal swatches, so one is drawn.
    const int swatches = plan.lowest == plan.highest ? 1 : kSwatches;
    for (int k = 0; k < swatches; ++k) {
      // Steps are even in log2, not in lift: from -1 to 1 they are 0.25 apart, so k = 0, 4 and 8
      // show lifts 0.5, 1 and 2.
      const double v = swatches == 1 ? plan.lowest
                                     : plan.lowest + (plan.highest - plan.lowest) * k /
                                                         static_cast<double>(swatches - 1);
      const double lift = std::exp2(v);
      // Uses the same span as the grid, so a swatch and a cell of equal lift have equal colour.
      write_swatch(out, x, y, shade(lift, span), "lift " + number(lift));
      if (k == 0 || k == swatches / 2 || k == swatches - 1) {
        write_text(out, x + kCell / 2, y + kCell + 14, number(lift), " text-anchor=\"middle\"");
      }
      x += kCell;
    }
    x += 24;
  }
  // The second fill refers to the hatch pattern by its id, which write_rules_svg defines in the
  // same document.
  for (const auto& [fill, name] :
       {std::pair<std::string, std::string_view>{kClassFill, "the rule's class"},
        {"url(#absent)", "not in the rule"}}) {
    write_swatch(out, x, y, fill, name);
    write_text(out, x + kCell + 6, y + kCell - 5, name);
    x += kCell + 6 + static_cast<int>(text_width(name)) + 18;
  }
  // x started at the left margin, so that is taken off; the caller adds it again.
  return x - kMargin;
}

}  // namespace

std::string heatmap_filters_text(const ARL::tagRuleFilters& f) {
  std::vector<std::string> parts;
  if (decimal_positive(f.min_lift)) parts.push_back("lift at least " + decimal_text(f.min_lift));
  if (decimal_positive(f.min_confidence)) {
    parts.push_back("confidence at least " + decimal_text(f.min_confidence));
  }
  if (f.min_count > 0) parts.push_back("count at least " + std::to_string(f.min_count));
  if (f.min_slices > 0) parts.push_back("in at least " + std::to_string(f.min_slices) + " slices");
  if (f.top > 0) {
    parts.push_back("top " + std::to_string(f.top) + " items per rule by " +
                    std::string(rank_name(f.rank_by)));
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::string heatmap_title(const tagOutputTerms& terms) { return title_text(terms); }

std::string heatmap_terms_line(const tagOutputTerms& terms) { return terms_line(terms); }

std::string heatmap_lift_text(double lift) {
  if (!std::isfinite(lift) || lift < 0) return {};
  std::array<char, 32> digits{};
  std::string text;
  // Two decimals below 10, one below 100, none above: what rounding gives decides, so that
  // 9.996 is 10.0.
  for (int decimals = 2; decimals >= 0; --decimals) {
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), lift,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) return {};
    text.assign(digits.data(), end);
    const std::size_t whole = std::min(text.find('.'), text.size());
    if (whole + static_cast<std::size_t>(decimals) <= 3) break;
  }
  const double width = static_cast<double>(text.size()) * kLiftCharWidth + 2 * kLiftPadding;
  return width <= kCellWidth ? text : std::string();
}

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = utf8_length(text, i);
    const auto byte = static_cast<unsigned char>(c);
    if (length == 0 || (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f) {
      out += kReplacement;
      ++i;
      continue;
    }
    if (const std::string_view reference = markup_reference(c); !reference.empty()) {
      out += reference;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string heatmap_name(std::string_view name) {
  const std::string shown = display_name(name);
  const auto blank_at_end = [&shown](bool front) {
    if (shown.empty()) return false;
    if ((front ? shown.front() : shown.back()) == ' ') return true;
    // The no-break space takes two bytes in UTF-8, so comparing a single char cannot find it.
    return front ? shown.starts_with(kNoBreakSpace) : shown.ends_with(kNoBreakSpace);
  };
  if (!shown.empty() && !blank_at_end(true) && !blank_at_end(false)) return shown;
  // An empty name shows as '' and " a" as ' a'.
  return "'" + shown + "'";
}

bool write_rules_svg(std::ostream& out, const ARL::tagMeasuredRules& rules,
                     const tagOutputTerms& terms, bool in_page) {
  const tagHeatmapPlan plan = plan_heatmap(rules, terms.classes);
  // The shades are symmetric about a lift of 1, at least one doubling either way.
  const double span =
      plan.lowest <= plan.highest ? std::max({1.0, -plan.lowest, plan.highest}) : 1.0;

  const std::string title = title_text(terms);
  const std::string counts = std::to_string(rules.transactions) + " transactions, " +
                             std::to_string(rules.rules.size()) + " rules";
  const std::string heading = title.empty() ? counts : title + ": " + counts;
  const std::string thresholds = terms_line(terms);
  const std::vector<std::string> notes = left_out_notes(rules, plan);

  std::size_t left = 0;
  for (std::size_t r = 0; r < plan.rows.size(); ++r) {
    left = std::max(left, label_width(rules.rules[r].class_name));
  }
  std::size_t head = 0;
  for (const std::string_view item : plan.columns) head = std::max(head, label_width(item));
  const int title_y = kMargin + 14;
  const int x0 = kMargin + static_cast<int>(left) + 6;
  const int y0 = title_y + 2 * kLine + static_cast<int>(head) + 6;
  const int grid_w = static_cast<int>(plan.columns.size()) * kCellWidth;
  const int grid_h = static_cast<int>(plan.rows.size()) * kCell;
  const int notes_y = y0 + grid_h + 20;
  const int legend_y = notes_y + static_cast<int>(notes.size()) * kLine + 8;

  // The legend is written last but sized first: its width counts towards the picture's.
  std::ostringstream legend;
  const int legend_w = write_legend(legend, plan, span, legend_y);
  std::size_t text_w = std::max(text_width(heading) * 7 / 6, text_width(thresholds));
  for (const std::string& note : notes) text_w = std::max(text_w, text_width(note));
  const int width =
      std::max({x0 + grid_w, kMargin + legend_w, kMargin + static_cast<int>(text_w)}) + kMargin;
  const int height = legend_y + kCell + 30;
  assert(width <= kHeatmapMaxPixels && height <= kHeatmapMaxPixels);

  if (!in_page) out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<title>lodeminer rules" << (title.empty() ? "" : " of ") << title
      << ": lift of each class's items</title>\n"
      // Diagonal hatching drawn in the tile itself: a rotated pattern renders far slower.
      << "<defs><pattern id=\"absent\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
         "<rect width=\"6\" height=\"6\" fill=\"#f2f2f2\"/><path d=\"M0,6 L6,0 M-1,1 L1,-1 "
         "M5,7 L7,5\" stroke=\"#c4c4c4\" stroke-width=\"1.5\"/></pattern></defs>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  write_text(out, kMargin, title_y, heading, " font-size=\"14\" font-weight=\"bold\"");
  write_text(out, kMargin, title_y + kLine, thresholds);
  for (std::size_t c = 0; c < plan.columns.size(); ++c) {
    const int x = x0 + static_cast<int>(c) * kCellWidth + kCellWidth / 2 + 4;
    out << "<text transform=\"translate(" << x << ',' << y0 - 6 << ") rotate(-90)\">"
        << label_content(plan.columns[c]) << "</text>\n";
  }
  // The columns' names as the cells' tooltips show them, made once: a name's length counts once
  // per column, not once per cell.
  std::vector<std::string> column_names;
  column_names.reserve(plan.columns.size());
  for (const std::string_view item : plan.columns) column_names.push_back(label(item));
  // The lifts written in the cells, drawn over the whole grid; they let the pointer through to
  // their cells' tooltips.
  std::ostringstream lifts;
  for (std::size_t r = 0; r < plan.rows.size(); ++r) {
    const int y = y0 + static_cast<int>(r) * kCell;
    const ARL::tagMeasuredRule& rule = rules.rules[r];
    const std::string class_name = label(rule.class_name);
    // On a page, a class's label leads to its chart: the page's script finds it by its rule.
    const std::string anchor =
        in_page ? " class=\"lm-rule\" data-rule=\"" + std::to_string(r) + "\" tabindex=\"0\"" : "";
    write_text(out, x0 - 6, y + kCell - 5, label_content(rule.class_name),
               " text-anchor=\"end\"" + anchor);
    out << "<rect x=\"" << x0 << "\" y=\"" << y << "\" width=\"" << grid_w << "\" height=\""
        << kCell << "\" fill=\"url(#absent)\"><title>" << class_name
        << ": items not in the rule</title></rect>\n";
    for (const ARL::tagItemMeasure* m : plan.rows[r]) {
      const std::size_t column = plan.column_of.at(m->item);
      const int x = x0 + static_cast<int>(column) * kCellWidth;
      const bool own = is_own_class(rule, *m);
      const tagRgb rgb = shade_rgb(m->lift, span);
      out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << kCellWidth << "\" height=\""
          << kCell << "\" fill=\"" << (own ? std::string(kClassFill) : hex_colour(rgb))
          << "\" stroke=\"#ffffff\"><title>" << class_name << " =&gt; " << column_names[column]
          << (own ? " (the rule's class)" : "") << ": count " << m->count << ", support "
          << number(m->support) << ", confidence " << number(m->confidence) << ", lift "
          << number(m->lift) << ", in " << m->slices << " of " << rules.slice_count
          << " slices</title></rect>\n";
      const std::string lift = own ? std::string() : heatmap_lift_text(m->lift);
      if (lift.empty()) continue;
      lifts << "<text x=\"" << x + kCellWidth / 2 << "\" y=\"" << y + kCell - 5 << '"'
            << (white_stands_out(rgb) ? " fill=\"#ffffff\"" : "") << '>' << lift << "</text>\n";
    }
  }
  if (const std::string written = lifts.str(); !written.empty()) {
    out << "<g font-size=\"10\" text-anchor=\"middle\" fill=\"#000000\" pointer-events=\"none\">\n"
        << written << "</g>\n";
  }
  if (plan.rows.empty()) write_text(out, kMargin, y0, "no rules");
  for (std::size_t k = 0; k < notes.size(); ++k) {
    write_text(out, kMargin, notes_y + static_cast<int>(k) * kLine, notes[k]);
  }
  out << legend.str() << "</svg>\n";
  return static_cast<bool>(out);
}

}  // namespace ARL
