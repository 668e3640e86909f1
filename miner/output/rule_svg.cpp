#include "miner/output/rule_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 18;
constexpr int kMargin = 12;
constexpr double kCharWidth = 7.2;  // of the 12px sans-serif labels, roughly
constexpr std::size_t kLabelChars = 40;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Returns the length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return 1;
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
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0u) != 0x80u) return 0;
    code = code << 6 | (at(i + k) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF || (code >= 0x80 && code <= 0x9F)) return 0;
  return length;
}

std::string number(double value) {
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::general, 4);
  return std::string(digits.data(), end);
}

// A label cut to kLabelChars code points, with an ellipsis where it was cut.
std::string label(std::string_view text) {
  std::size_t i = 0;
  std::size_t chars = 0;
  while (i < text.size() && chars < kLabelChars) {
    const std::size_t length = utf8_length(text, i);
    i += length == 0 ? 1 : length;
    ++chars;
  }
  std::string out = xml_text(text.substr(0, i));
  if (i < text.size()) out += "\xE2\x80\xA6";
  return out;
}

std::size_t label_width(std::string_view text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < kLabelChars + 1; ++chars) {
    const std::size_t length = utf8_length(text, i);
    i += length == 0 ? 1 : length;
  }
  return static_cast<std::size_t>(static_cast<double>(chars) * kCharWidth) + 1;
}

// The shade of a lift: log2(lift) / span, clamped to [-1, 1], from blue through white to red.
std::string shade(double lift, double span) {
  const double t = lift <= 0 ? -1 : std::clamp(std::log2(lift) / span, -1.0, 1.0);
  const std::array<double, 3> low{33, 102, 172};
  const std::array<double, 3> high{178, 24, 43};
  const std::array<double, 3>& end = t < 0 ? low : high;
  const double w = std::abs(t);
  std::string colour = "#";
  for (const double c : end) {
    const auto v = static_cast<unsigned>(std::lround(255 + (c - 255) * w));
    constexpr char kHex[] = "0123456789abcdef";
    colour.push_back(kHex[v >> 4]);
    colour.push_back(kHex[v & 15]);
  }
  return colour;
}

}  // namespace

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
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

bool write_rules_svg(std::ostream& out, const ARL::tagMeasuredRules& rules, std::size_t top) {
  // Per row the items it shows, and per item how many rows show it.
  std::vector<std::vector<const ARL::tagItemMeasure*>> rows;
  std::map<std::string_view, std::size_t> held;
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    std::vector<const ARL::tagItemMeasure*>& row = rows.emplace_back();
    for (const ARL::tagItemMeasure& m : rule.items) row.push_back(&m);
    if (top != 0 && row.size() > top) {
      std::stable_sort(row.begin(), row.end(),
                       [](const auto* a, const auto* b) { return a->lift > b->lift; });
      row.resize(top);
    }
    for (const ARL::tagItemMeasure* m : row) ++held[m->item];
  }
  std::vector<std::string_view> columns;
  for (const auto& [item, count] : held) columns.push_back(item);
  std::stable_sort(columns.begin(), columns.end(),
                   [&held](std::string_view a, std::string_view b) { return held[a] > held[b]; });
  std::map<std::string_view, std::size_t> column_of;
  for (std::size_t c = 0; c < columns.size(); ++c) column_of[columns[c]] = c;

  double span = 1;
  for (const auto& row : rows) {
    for (const ARL::tagItemMeasure* m : row) {
      if (m->lift > 0) span = std::max(span, std::abs(std::log2(m->lift)));
    }
  }

  std::size_t left = 0;
  for (const ARL::tagMeasuredRule& rule : rules.rules) {
    left = std::max(left, label_width(rule.class_name));
  }
  std::size_t head = 0;
  for (const std::string_view item : columns) head = std::max(head, label_width(item));
  const int x0 = kMargin + static_cast<int>(left) + 6;
  const int y0 = kMargin + static_cast<int>(head) + 6;
  const int grid_w = static_cast<int>(columns.size()) * kCell;
  const int grid_h = static_cast<int>(rows.size()) * kCell;
  const int legend_y = y0 + grid_h + 24;
  constexpr int kSwatches = 9;
  const int width = std::max(x0 + grid_w, kMargin + 80 + kSwatches * kCell + 60) + kMargin;
  const int height = legend_y + kCell + 30;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<title>lodeminer rules: lift of each class's items</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int x = x0 + static_cast<int>(c) * kCell + kCell / 2 + 4;
    out << "<text transform=\"translate(" << x << ',' << y0 - 6 << ") rotate(-90)\">"
        << label(columns[c]) << "</text>\n";
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int y = y0 + static_cast<int>(r) * kCell;
    const std::string& class_name = rules.rules[r].class_name;
    out << "<text x=\"" << x0 - 6 << "\" y=\"" << y + kCell - 5 << "\" text-anchor=\"end\">"
        << label(class_name) << "</text>\n";
    out << "<rect x=\"" << x0 << "\" y=\"" << y << "\" width=\"" << grid_w << "\" height=\""
        << kCell << "\" fill=\"#eeeeee\"/>\n";
    for (const ARL::tagItemMeasure* m : rows[r]) {
      const int x = x0 + static_cast<int>(column_of[m->item]) * kCell;
      out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << kCell << "\" height=\""
          << kCell << "\" fill=\"" << shade(m->lift, span) << "\" stroke=\"#ffffff\">"
          << "<title>" << xml_text(class_name) << " =&gt; " << xml_text(m->item) << ": count "
          << m->count << ", support " << number(m->support) << ", confidence "
          << number(m->confidence) << ", lift " << number(m->lift) << ", in " << m->slices << " of "
          << rules.slice_count << " slices</title></rect>\n";
    }
  }
  if (rows.empty()) {
    out << "<text x=\"" << kMargin << "\" y=\"" << y0 << "\">no rules</text>\n";
  }
  out << "<text x=\"" << kMargin << "\" y=\"" << legend_y + kCell - 5 << "\">lift</text>\n";
  for (int k = 0; k < kSwatches; ++k) {
    const double v = span * (2.0 * k / (kSwatches - 1) - 1);
    const double lift = std::exp2(v);
    const int x = kMargin + 40 + k * kCell;
    out << "<rect x=\"" << x << "\" y=\"" << legend_y << "\" width=\"" << kCell << "\" height=\""
        << kCell << "\" fill=\"" << shade(lift, span) << "\" stroke=\"#999999\"><title>lift "
        << number(lift) << "</title></rect>\n";
    if (k == 0 || k == kSwatches / 2 || k == kSwatches - 1) {
      out << "<text x=\"" << x + kCell / 2 << "\" y=\"" << legend_y + kCell + 14
          << "\" text-anchor=\"middle\">" << number(lift) << "</text>\n";
    }
  }
  out << "</svg>\n";
  return static_cast<bool>(out);
}
