// The EU member states with their standard VAT rates (July 2026) and the reading of a
// counterparty's country class from its country and VAT id. Greece writes its VAT ids
// with "EL"; Northern Ireland (XI) is no member state here. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "books/tax/engine/booking.h"

namespace velkor::books::tax {

// The standard rate of a member state in percent ("25.5" for FI), or nullopt for a
// country that is not one of the 27 (XI included).
std::optional<double> eu_standard_rate(std::string_view country);

// Trimmed upper case with EL read as GR; "" stays "".
std::string normalize_country(std::string_view country);

// The country a booking speaks of: the written country, else the VAT id's prefix.
std::string counterparty_country(std::string_view country, std::string_view vat_id);

// DE, EU member, third country, or unknown when neither country nor VAT id names one.
CountryClass classify_country(std::string_view country, std::string_view vat_id);

}  // namespace velkor::books::tax
