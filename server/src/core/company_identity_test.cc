#include "core/company_identity.h"

#include <gtest/gtest.h>

namespace velkor::core {
namespace {

TEST(CompanyIdentity, LegalFormFromTheNamesSuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"Nordlicht GmbH", "gmbh"},
      {"Nordlicht gmbh ", "gmbh"},
      {"Kai UG (haftungsbeschränkt)", "ug"},
      {"Kai UG", "ug"},
      {"Hafen AG", "ag"},
      {"Hafen KG", "kg"},
      {"Meyer GmbH & Co. KG", "gmbh_co_kg"},
      {"Schmidt & Partner OHG", "ohg"},
      {"Studio GbR", "gbr"},
      {"Blumen Müller e.K.", "registered_trader"},
      {"Flag", ""},  // a word ending in the letters, not the suffix
      {"Nordlicht", ""},
      {"", ""},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(legal_form_from_name(name), form) << name;
}

TEST(CompanyIdentity, AWrongIbanIsNamedAnEmptyOneIsFine) {
  EXPECT_EQ(identity_problem(Json{{"iban", "DE89 3704 0044 0532 0130 00"}}), "");
  EXPECT_EQ(identity_problem(Json{{"iban", ""}}), "");
  EXPECT_EQ(identity_problem(Json::object()), "");
  EXPECT_EQ(identity_problem(Json{{"iban", "DE89 3704 0044 0532 0130 01"}}),
            "Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen.");
}

}  // namespace
}  // namespace velkor::core
