// The check of a VAT identification number, the same as the interface's
// (web/src/shared/vatId.ts, tested on the same reference numbers): the number is
// normalised, split into the member-state prefix and the rest, matched against the
// country's structure and, where a check-digit procedure is known, checked. A valid
// check digit proves only that the number could exist — never that it does.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkor {

enum class VatVerdict {
  Leer,
  LandUnbekannt,
  FormatFalsch,
  PruefzifferFalsch,
  FormatOkPruefzifferUnbekannt,
  Gueltig,
};

// "leer", "land_unbekannt", … as the interface names them.
const char* vat_verdict_key(VatVerdict verdict);

struct VatCheck {
  VatVerdict verdict = VatVerdict::Leer;
  std::string text;        // German explanation (also for Leer)
  std::string normalized;  // upper case, only A–Z, 0–9, "+" and "*"
  std::string prefix;      // the first two characters ("EL" for Greece)
  std::string rest;        // everything after the prefix
  std::string country;     // GR for the prefix EL, else the prefix
  bool eu_member = false;  // Northern Ireland (XI) is not
};

std::string normalize_vat_id(std::string_view input);

VatCheck check_vat_id(std::string_view input);

// The text that stops saving (unknown country, wrong structure, wrong check digit),
// else nullopt.
std::optional<std::string> vat_id_blocking_error(std::string_view input);

}  // namespace velkor
