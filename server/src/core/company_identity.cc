/*
 * Checks the identity data stored with a company before it is written, and proposes a legal form
 * from a company name. identity_problem checks the IBAN and the VAT id inside one JSON value.
 * check_identity applies it to the "company" and "beleg_absender" columns of a write and turns the
 * first problem into a 22023 error. legal_form_from_name matches the end of the name against a
 * fixed table of suffixes.
 */
#include "core/company_identity.h"

#include <array>
#include <cctype>

#include "common/iban.h"
#include "common/vat_id.h"

namespace velkor::core {
namespace {

std::string text_at(const Json& o, const char* key) {
  // A missing key, a non-string value or a non-object gives "", which the callers treat as blank.
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

std::string lower(std::string_view s) {
  std::string out;
  // Lower-cases byte by byte; under the default C locale, non-ASCII bytes such as those of "ä"
  // stay as they are. That is why the table spells the umlaut directly and also has an "ae"
  // variant.
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string identity_problem(const Json& data) {
  const std::string iban = text_at(data, "iban");
  // Only spaces and tabs count as blank here; a blank IBAN is not checked.
  if (iban.find_first_not_of(" \t") != std::string::npos)
    if (std::string problem = iban_problem(iban); !problem.empty()) return problem;
  const std::string vat_id = text_at(data, "vat_id");
  if (vat_id.find_first_not_of(" \t") != std::string::npos)
    if (auto problem = vat_id_blocking_error(vat_id)) return *problem;
  return {};
}

Status check_identity(const rest::WriteCheck& w) {
  // The columns are checked in this order, and the first problem found ends the check.
  for (const char* column : {"company", "beleg_absender"}) {
    auto it = w.values.find(column);
    if (it == w.values.end()) continue;
    if (std::string problem = identity_problem(*it); !problem.empty())
      return make_error("22023", "Nichts gespeichert: " + problem);
  }
  return ok_status();
}

std::string legal_form_from_name(std::string_view name) {
  // Longest suffixes first, so that "GmbH & Co. KG" is not taken for a KG alone.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSuffixes{{
      {"gmbh & co. kg", "gmbh_co_kg"},
      {"gmbh & co kg", "gmbh_co_kg"},
      {"ug (haftungsbeschränkt)", "ug"},
      {"ug (haftungsbeschraenkt)", "ug"},
      {"ug", "ug"},
      {"gmbh", "gmbh"},
      {"ag", "ag"},
      {"kg", "kg"},
      {"ohg", "ohg"},
      {"gbr", "gbr"},
      {"e.k.", "registered_trader"},
      {"e. k.", "registered_trader"},
      {"e.kfm.", "registered_trader"},
  }};
  std::string text = lower(name);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  for (const auto& [suffix, form] : kSuffixes) {
    if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // A whole word: "Flag" does not end in the AG of a stock corporation.
    if (text.size() > suffix.size() && !std::isspace(static_cast<unsigned char>(text[text.size() - suffix.size() - 1])))
      continue;
    return std::string(form);
  }
  // An empty result means no recognised suffix; create_unternehmen then falls back to
  // sole_proprietor.
  return {};
}

}  // namespace velkor::core
