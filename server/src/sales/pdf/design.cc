/*
 * Turns stacked JSON design settings into a Design. merged_design lays the layers over one another
 * from first to last, and a later value wins only when it is not empty. resolve_design reads the
 * merged object and clamps and snaps numbers to ranges, picks the font, side positions and accent,
 * and settles block order and hidden blocks. resolve_accent then chooses the accent colour from
 * the design, the area and the company in that order.
 */
#include "sales/pdf/design.h"

#include <algorithm>
#include <cmath>

namespace velkor::sales::pdf {
namespace {

// An empty value counts as "not set", so it never overrides what an earlier layer gave.
bool empty_value(const Json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty()) ||
         (v.is_object() && v.empty());
}

// A stored number may arrive as a number or as its text; anything else takes the default.
double number_in(const Json& design, const char* key, double fallback, double lo, double hi, double step) {
  auto it = design.find(key);
  if (it == design.end()) return fallback;
  double v = 0;
  if (it->is_number()) {
    v = it->get<double>();
  } else if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole string must parse, so "12px" or "" fall back to the default instead of being read
    // partly.
    if (s.empty() || end != s.c_str() + s.size()) return fallback;
  } else {
    return fallback;
  }
  // strtod accepts "nan" and "inf", and clamping NaN would give no usable value, so both are
  // rejected here.
  if (!std::isfinite(v)) return fallback;
  v = std::clamp(v, lo, hi);
  // The value snaps to a grid starting at lo. For example, baseSize 10.7 gives (10.7 − 7) / 0.5 =
  // 7.4, which rounds to 7, so the result is 7 + 3.5 = 10.5.
  return lo + std::round((v - lo) / step) * step;
}

std::string text_in(const Json& design, const char* key) {
  auto it = design.find(key);
  return it != design.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool known_block(const std::string& name) {
  const auto& all = default_block_order();
  return std::find(all.begin(), all.end(), name) != all.end();
}

}  // namespace

bool Design::is_hidden(std::string_view block) const {
  return std::find(hidden.begin(), hidden.end(), block) != hidden.end();
}

// Layers that are not objects are skipped, and later layers win key by key.
Json merged_design(const std::vector<Json>& layers) {
  Json merged = Json::object();
  for (const Json& layer : layers) {
    if (!layer.is_object()) continue;
    for (const auto& [k, v] : layer.items())
      if (!empty_value(v)) merged[k] = v;
  }
  return merged;
}

// Accepts six hex digits, with or without a leading '#', and lowercases them. Three-digit short
// forms and any other value give nullopt.
std::optional<std::string> normalise_colour(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string s = value.get<std::string>();
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "#" + s;
}

Design resolve_design(const std::vector<Json>& layers, bool klassik) {
  const Json d = merged_design(layers);
  Design out;
  out.base_size = number_in(d, "baseSize", 10.5, 7, 16, 0.5);
  out.heading_size = number_in(d, "headingSize", 15, 10, 26, 0.5);
  out.density = number_in(d, "density", 1, 0.8, 1.5, 0.05);
  const std::string font = text_in(d, "font");
  // When no font is given, the klassik flag decides; any value other than "serif" means sans.
  out.serif = font.empty() ? klassik : font == "serif";
  // The tiny step keeps margins essentially as given within their 6–32 range.
  out.margin_x = number_in(d, "marginX", 18, 6, 32, 1e-9);
  out.margin_y = number_in(d, "marginY", 20, 6, 32, 1e-9);
  // An invalid accent stays unset, so resolve_accent falls through to the area or company colour.
  if (auto it = d.find("accent"); it != d.end()) out.accent = normalise_colour(*it);
  out.logo_right = text_in(d, "logoPos") == "right";
  out.logo_size = number_in(d, "logoSize", 56, 28, 120, 2);
  out.recipient_right = text_in(d, "recipientPos") == "right";

  // Unknown and repeated names are dropped; missing blocks follow in default order.
  std::vector<std::string> order;
  // For example, ["items","bogus","items"] gives items once, then every other default block in
  // default order.
  if (auto it = d.find("blockOrder"); it != d.end() && it->is_array())
    for (const Json& b : *it)
      if (b.is_string() && known_block(b.get<std::string>()) &&
          std::find(order.begin(), order.end(), b.get<std::string>()) == order.end())
        order.push_back(b.get<std::string>());
  for (const std::string& b : default_block_order())
    if (std::find(order.begin(), order.end(), b) == order.end()) order.push_back(b);
  out.block_order = std::move(order);

  // Only optional blocks can be hidden; parties, items, totals and legal always print.
  if (auto it = d.find("hidden"); it != d.end() && it->is_array())
    for (const Json& b : *it)
      if (b.is_string()) {
        const std::string name = b.get<std::string>();
        // Repeated hidden names are stored once, and names other than these four are ignored.
        if ((name == "fields" || name == "intro" || name == "payment" || name == "outro") && !out.is_hidden(name))
          out.hidden.push_back(name);
      }
  return out;
}

// Priority runs design accent, then area colour, then company accent, then the built-in colour.
// Invalid colours at any step are skipped.
std::string resolve_accent(const Design& design, const Json& area_colour, const Json& company_accent) {
  if (design.accent) return *design.accent;
  if (auto c = normalise_colour(area_colour)) return *c;
  if (auto c = normalise_colour(company_accent)) return *c;
  return "#6d28d9";
}

}  // namespace velkor::sales::pdf
