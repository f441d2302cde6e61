/*
 * Checks the legal-form guess against a shared table of name and form cases, and that the identity
 * check accepts a valid or absent IBAN or VAT id while naming a wrong one.
 */
#include "core/company_identity.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor::core {
namespace {

TEST(CompanyIdentity, LegalFormFromTheNamesSuffix) {
  for (const auto& c : testing::load_cases("common/cases/legal_forms.json")["cases"])
    EXPECT_EQ(legal_form_from_name(c["name"].get<std::string>()), c["form"].get<std::string>()) << c["name"];
}

TEST(CompanyIdentity, AWrongIbanIsNamedAnEmptyOneIsFine) {
  EXPECT_EQ(identity_problem(Json{{"iban", "DE89 3704 0044 0532 0130 00"}}), "");
  EXPECT_EQ(identity_problem(Json{{"iban", ""}}), "");
  EXPECT_EQ(identity_problem(Json::object()), "");
  // This IBAN matches the accepted one except for its last digit, so only the check digits fail.
  EXPECT_EQ(identity_problem(Json{{"iban", "DE89 3704 0044 0532 0130 01"}}),
            "Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen.");
  EXPECT_EQ(identity_problem(Json{{"vat_id", "DE123456704"}}), "");
  EXPECT_NE(identity_problem(Json{{"vat_id", "DE123456789"}}), "");  // a wrong check digit
  EXPECT_NE(identity_problem(Json{{"vat_id", "DE12"}}), "");
}

}  // namespace
}  // namespace velkor::core
