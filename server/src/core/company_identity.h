// The company's own identity as printed on every invoice and written into every
// e-invoice: its bank account and VAT id are checked when they are entered, on every
// route that stores them (the settings procedure and /rest), and a wrong one is not
// saved. Also the legal form proposed from a company name's suffix.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/rest/catalog.h"

namespace velkor::core {

// Empty when the letterhead data (the company's `company` object or an area's
// `beleg_absender`) has a valid IBAN and VAT id or none, else the German reason.
std::string identity_problem(const Json& data);

// The write rule of `unternehmen` and `workspaces`: refuses a letterhead with a wrong
// IBAN or VAT id.
Status check_identity(const rest::WriteCheck& w);

// "Muster GmbH" → "gmbh", "X UG (haftungsbeschränkt)" → "ug", "… e.K." →
// "registered_trader"; "" when the name ends in no known suffix.
std::string legal_form_from_name(std::string_view name);

}  // namespace velkor::core
