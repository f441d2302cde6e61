/*
 * Converts the tax_groups JSON column to and from TaxGroup records. Writing stores each rate as a
 * JSON number when its text parses as one, and as text otherwise. Reading accepts a number or
 * numeric text for the rate, puts it into canonical form and requires net and tax cents. It stops
 * at the first bad entry with a German error that names the entry by its 1-based position.
 */
#include "sales/documents/engine/records.h"

#include <charconv>

#include "common/json_reader.h"
#include "sales/documents/engine/number_text.h"

namespace velkor::sales::documents::engine {
namespace {

// Example: index 2 gives the message "Steuergruppe 3 ist unvollständig: …" and the detail
// "tax_groups[2]", so users see 1-based counting and the detail keeps the array index.
Error bad_group(size_t index, std::string_view what) {
  return make_error("tax_groups_invalid",
                    "Steuergruppe " + std::to_string(index + 1) + " ist unvollständig: " + std::string(what) + ".",
                    "tax_groups[" + std::to_string(index) + "]");
}

// A JSON number or numeric text as decimal text.
std::optional<std::string> json_number_text(const Json& v) {
  if (v.is_number_integer()) return v.dump();
  // Floats go through std::to_chars without a precision, which gives the shortest text that reads
  // back to the same double; for example 5.5 becomes "5.5". If the conversion fails, the caller
  // reports the rate as missing.
  if (v.is_number_float()) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.get<double>());
    if (ec != std::errc()) return std::nullopt;
    return std::string(buf, end);
  }
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

Json tax_groups_to_json(const std::vector<TaxGroup>& groups) {
  Json out = Json::array();
  for (const TaxGroup& g : groups) {
    // The canonical rate text is a JSON number literal; anything else stays text, which
    // tax_groups_from_json reads as well.
    Json rate = read_json_or_discarded(g.rate);
    // A rate that is no JSON number after parsing, including a discarded parse, is stored as its
    // original text.
    if (!rate.is_number()) rate = g.rate;
    out.push_back({{"tax_category", g.tax_category},
                   {"rate", rate},
                   {"net", g.net.value()},
                   {"tax", g.tax.value()},
                   {"note", g.note ? Json(*g.note) : Json(nullptr)}});
  }
  return out;
}

Result<std::vector<TaxGroup>> tax_groups_from_json(const Json& value) {
  std::vector<TaxGroup> groups;
  // A null column means no groups and is not an error.
  if (value.is_null()) return groups;
  if (!value.is_array()) return make_error("tax_groups_invalid", "Die Steuergruppen sind keine Liste.", value.dump());
  for (size_t i = 0; i < value.size(); ++i) {
    const Json& g = value[i];
    if (!g.is_object()) return bad_group(i, "kein Objekt");
    TaxGroup group;
    if (!g.contains("tax_category") || !g["tax_category"].is_string()) return bad_group(i, "Kategorie fehlt");
    group.tax_category = g["tax_category"].get<std::string>();
    // The rate may be an integer, a float or a string. A missing key or any other type gives "Satz
    // fehlt".
    auto rate_text = g.contains("rate") ? json_number_text(g["rate"]) : std::nullopt;
    if (!rate_text) return bad_group(i, "Satz fehlt");
    auto rate = parse_number_text(*rate_text, "Steuersatz");
    if (!rate) return rate.error();
    // Storing the canonical text makes equal rates written differently compare equal under
    // TaxGroup's defaulted operator==.
    group.rate = number_text(*rate);
    auto net = require_cents(g, "net");
    if (!net) return net.error();
    auto tax = require_cents(g, "tax");
    if (!tax) return tax.error();
    group.net = *net;
    group.tax = *tax;
    // The note is kept only when it is a string. Null or any other type leaves it empty.
    if (g.contains("note") && g["note"].is_string()) group.note = g["note"].get<std::string>();
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace velkor::sales::documents::engine
