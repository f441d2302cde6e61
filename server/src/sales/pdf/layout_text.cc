// Metrics, colours and text helpers of the page layout.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

#include "sales/pdf/layout_parts.h"

namespace velkor::sales::pdf::detail {

// Accepts an optional '#' and exactly six hex digits; anything else falls back to the accent
// hard-coded here. Each pair becomes a channel from 0 to 1, so "#333333" gives 0x33 = 51, and 51 /
// 255 = 0.2 for each of red, green and blue.
Colour hex_colour(std::string_view hex, double alpha) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    hex = "6d28d9";  // the accent of last resort
  }
  const auto channel = [&](size_t at) {
    int value = 0;
    for (size_t k = at; k < at + 2; ++k) {
      // Lower-casing first lets 'A'–'F' take the same branch as 'a'–'f'; digits are below 'a' and
      // take the other branch.
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[k])));
      value = value * 16 + (c >= 'a' ? c - 'a' + 10 : c - '0');
    }
    return value / 255.0;
  };
  return Colour{channel(0), channel(2), channel(4), alpha};
}

// Each colour is a function-local static, built on the first call and returned by a reference that
// stays valid for the rest of the program.
const Colour& payment_colour() {
  static const Colour c = hex_colour("#333333");
  return c;
}
const Colour& meta_colour() {
  static const Colour c = hex_colour("#6b6b6b");
  return c;
}
const Colour& muted_colour() {
  static const Colour c = hex_colour("#999999");
  return c;
}
const Colour& legal_colour() {
  static const Colour c = hex_colour("#555555");
  return c;
}
const Colour& discount_colour() {
  static const Colour c = hex_colour("#737380");
  return c;
}

// Margins in millimetres become points through kMm, and the bottom margin always equals the top.
// Every size is proportional to base_size; only the title, the number and the grand total are also
// scaled by heading_size / 15, so a heading size of 30 doubles those three and nothing else.
Metrics::Metrics(const Design& d, const std::string& accent_hex) : design(d), accent(hex_colour(accent_hex)) {
  left = d.margin_x * kMm;
  right = page_w - left;
  width = right - left;
  top = d.margin_y * kMm;
  bottom_margin = top;
  heading_factor = d.heading_size / 15.0;
  const double b = d.base_size;
  body = b;
  issuer_name = b * 1.143;
  issuer_address = b * 0.81;
  kind_title = b * 1.048 * heading_factor;
  number = b * 1.333 * heading_factor;
  label = b * 0.762;
  own_fields = b * 0.9;
  table_body = b * 0.952;
  table_head = b * 0.771;
  grand = b * 1.35 * heading_factor;
  legal = b * 0.81;
  footer = b * 0.81;  // legal and bank data must stay readable on paper
  radius = 0.9 * b;
}

double Metrics::baseline(double size, double h) const {
  const double a = design.serif ? 0.891 : 0.905;
  const double d = design.serif ? 0.216 : 0.212;
  // Centres the glyph box (ascent + descent) inside a box of height h and returns the baseline's
  // offset from the box top; for sans at size 10 and h 20, (20 − 11.17) / 2 + 9.05 = 13.465.
  return (h - size * (a + d)) / 2 + size * a;
}

double Typesetter::width(std::string_view text, const Font& font) const {
  // Measures the cleaned text, the same string that run prints, so widths match what is drawn.
  return measure_.width(clean_text(text), m_.design.serif, font.bold, font.size, font.letter_spacing);
}

// Cleans the text, splits it at '\n' into paragraphs and fills each one greedily, word by word.
// Runs of spaces separate words and are rejoined as single spaces. A word wider than max_width is
// kept whole on a line of its own. An empty or all-space paragraph still yields one empty string,
// so blank lines keep their height.
std::vector<std::string> Typesetter::wrap(std::string_view text, const Font& font, double max_width) const {
  const std::string clean = clean_text(text);
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = clean.find('\n', start);
    const std::string_view paragraph =
        std::string_view(clean).substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      while (i < paragraph.size() && paragraph[i] == ' ') ++i;
      const size_t word_start = i;
      while (i < paragraph.size() && paragraph[i] != ' ') ++i;
      // Only trailing spaces were left, so the paragraph is done.
      if (i == word_start) break;
      const std::string_view word = paragraph.substr(word_start, i - word_start);
      if (line.empty()) {
        line = std::string(word);
      } else if (width(line + " " + std::string(word), font) <= max_width) {
        line += " ";
        line += word;
      } else {
        lines.push_back(std::move(line));
        line = std::string(word);
      }
    }
    lines.push_back(std::move(line));  // an empty line stays as an empty line
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TextRun Typesetter::run(std::string text, double x, double box_top, double box_h, const Font& font,
                        Colour colour) const {
  TextRun r;
  r.x = x;
  // The baseline is centred in the box from box_top to box_top + box_h, following
  // Metrics::baseline.
  r.baseline = box_top + m_.baseline(font.size, box_h);
  r.text = clean_text(text);
  r.serif = m_.design.serif;
  r.bold = font.bold;
  r.size = font.size;
  r.letter_spacing = font.letter_spacing;
  r.colour = colour;
  return r;
}

TextRun Typesetter::run_right(std::string text, double right_x, double box_top, double box_h, const Font& font,
                              Colour colour) const {
  TextRun r = run(std::move(text), 0, box_top, box_h, font, colour);
  // The cleaned text is measured, so the run's right edge lands exactly on right_x.
  r.x = right_x - width(r.text, font);
  return r;
}

double Group::height() const {
  double h = 0;
  for (const Chunk& c : chunks) h += c.h;
  return h;
}

double Block::height() const {
  // The block's gap is counted once, ahead of all its groups.
  double h = gap;
  for (const Group& g : groups) h += g.height();
  return h;
}

Group text_group(const Typesetter& ts, const std::vector<std::string>& lines, double x, const Font& font,
                 Colour colour) {
  Group g;
  const double lh = ts.metrics().line(font.size);
  for (const std::string& line : lines) {
    g.chunks.push_back(Chunk{lh, [&ts, line, x, lh, font, colour](Page& page, double top) {
                               if (!line.empty()) page.items.push_back(ts.run(line, x, top, lh, font, colour));
                             }});
  }
  return g;
}

// Decodes UTF-8 with ICU and maps each code point one to one with u_toupper, so no character
// expands into two. Invalid sequences decode to a negative value and are dropped.
std::string upper_case(std::string_view utf8) {
  std::string out;
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) continue;
    const UChar32 upper = u_toupper(c);
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    // Four bytes hold any UTF-8 code point; a code point that cannot be encoded is skipped.
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, upper, error);
    if (!error) out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// Returns the string at the key with surrounding spaces, tabs, CRs and LFs trimmed. A non-object,
// a missing key, a non-string value or an all-whitespace value each give an empty string.
std::string json_text(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  const std::string& value = it->get_ref<const std::string&>();
  const size_t first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

}  // namespace velkor::sales::pdf::detail
