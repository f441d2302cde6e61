// The VAT id check on the reference numbers the interface's check is tested on
// (web/src/shared/vatId.fixture.json), with the same rule of agreement and the same
// known differences, so that server and form judge every number alike.
#include "common/vat_id.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/case_file.h"

namespace velkor {
namespace {

// Countries whose numbers are checked only for their structure.
const std::set<std::string> kWithoutCheckDigit = {"BG", "CY", "CZ", "EE", "EL", "HR", "HU", "IE",
                                                  "LT", "LV", "MT", "PT", "RO", "SI", "SK", "XI"};

// Numbers on which we and the reference disagree on purpose (reasons in vatId.test.ts).
const std::set<std::string> kKnownDifferences = {"BE 428759497",  "BE403019261",    "BE431150351",   "BE065325560",
                                                 "BE102163884",   "EL00255283",     "EL70979226",    "ESS39062005",
                                                 "FRIO334175221", "IT14427691118",  "IT98908442681", "IT92585913530",
                                                 "NL4495445B01",  "RO1630615123457"};

// Maps our verdict onto the reference's label: Gueltig agrees only with "valid", PruefzifferFalsch
// only with "checksum", FormatFalsch only with "format". FormatOkPruefzifferUnbekannt agrees with
// any label for a country in kWithoutCheckDigit, and elsewhere with anything but "format", since
// we could not judge the digit. Leer and LandUnbekannt fall to the default and never agree.
bool agrees(const std::string& land, VatVerdict ours, const std::string& reference) {
  switch (ours) {
    case VatVerdict::Gueltig:
      return reference == "valid";
    case VatVerdict::FormatOkPruefzifferUnbekannt:
      return kWithoutCheckDigit.count(land) > 0 || reference != "format";
    case VatVerdict::PruefzifferFalsch:
      return reference == "checksum";
    case VatVerdict::FormatFalsch:
      return reference == "format";
    default:
      return false;
  }
}

// Each case carries the input, its country and the reference's label under "stdnum".
TEST(VatId, AgreesWithTheReferenceNumbersOfTheInterface) {
  const auto fixture = testing::load_cases("web/src/shared/vatId.fixture.json");
  size_t seen = 0;
  for (const auto& f : fixture.at("faelle")) {
    const std::string input = f.at("eingabe");
    const std::string land = f.at("land");
    const VatVerdict ours = check_vat_id(input).verdict;
    const bool ok = agrees(land, ours, f.at("stdnum"));
    // A listed number must still disagree, so one that comes to agree also fails the test until it
    // is taken off kKnownDifferences.
    if (kKnownDifferences.count(input))
      EXPECT_FALSE(ok) << input << " is listed as a known difference";
    else
      EXPECT_TRUE(ok) << input << ": " << vat_verdict_key(ours) << " vs " << f.at("stdnum");
    ++seen;
  }
  // Guards against a fixture that loads empty or cut short, on which the loop above would pass
  // without checking anything.
  EXPECT_GT(seen, 400u);
}

TEST(VatId, RulesAndTextsAsTheInterfaceHasThem) {
  // Input is normalised before judging: "de 136 695 976" loses its spaces and case and is valid, "
  // - " keeps nothing and is leer, and the prefix GR is not accepted because Greece uses EL.
  const std::map<std::string, std::string> cases = {
      {"NL100000024B01", "gueltig"},
      {"NLB2XCDSIFVB01", "gueltig"},
      {"NLB2XCDSIFVB02", "pruefziffer_falsch"},
      {"NL12345678", "format_falsch"},
      {"ESK1234567L", "gueltig"},
      {"ESK1234567D", "pruefziffer_falsch"},
      {"SE556188840402", "format_falsch"},
      {"FRK7399859412", "format_ok_pruefziffer_unbekannt"},
      {"FR41303265045", "pruefziffer_falsch"},
      {"XIGD123", "format_ok_pruefziffer_unbekannt"},
      {"GR094259216", "land_unbekannt"},
      {" - ", "leer"},
      {"de 136 695 976", "gueltig"},
  };
  for (const auto& [input, verdict] : cases) EXPECT_EQ(vat_verdict_key(check_vat_id(input).verdict), verdict) << input;

  // The structure text names the country's expected layout, the number of characters entered after
  // the prefix (8) and those characters themselves.
  EXPECT_EQ(check_vat_id("NL12345678").text,
            "Die Nummer passt nicht zum Aufbau von NL: erwartet wird 9 Zeichen + B + 2 Ziffern nach dem Präfix \"NL\". "
            "Eingetragen sind 8 Zeichen (\"12345678\"). Bitte gegen den Beleg des Geschäftspartners prüfen — das ist "
            "fast immer ein Tippfehler.");
  // The lower-case GR input is normalised first, and the text offers the same rest under EL.
  EXPECT_EQ(check_vat_id("gr 094259216").text,
            "Griechenland verwendet in der USt-IdNr. das Präfix \"EL\", nicht \"GR\". Richtig wäre \"EL094259216\" — "
            "bitte so eintragen.");
  EXPECT_TRUE(check_vat_id("EL094259216").eu_member);
  EXPECT_FALSE(check_vat_id("XI123456782").eu_member);
  // DE136695977 differs from the valid DE136695976 only in its last digit, so it blocks with
  // exactly the check's text; EL has no known check digit, and empty input is Leer, so neither
  // blocks.
  EXPECT_EQ(vat_id_blocking_error("DE136695977"), check_vat_id("DE136695977").text);
  EXPECT_EQ(vat_id_blocking_error("EL094259216"), std::nullopt);
  EXPECT_EQ(vat_id_blocking_error(""), std::nullopt);
}

}  // namespace
}  // namespace velkor
