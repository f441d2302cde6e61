/*
 * Tests check_invoice_ready by starting from one complete invoice draft and changing one thing per
 * case. complete_invoice builds the baseline, which must pass with no problems and no warnings.
 * Each table case in MissingMandatoryDataBlocks changes a fresh copy and compares the whole
 * problem list, so both the wording and the order of the messages are pinned. The remaining tests
 * show that a small-amount invoice, hints and warnings leave the draft ready, and that a quote
 * needs only its lines.
 */
#include "sales/documents/engine/readiness.h"

#include <gtest/gtest.h>

#include <functional>

namespace velkor::sales::documents::engine {
namespace {

// Bundles the five arguments of check_invoice_ready so each case can alter any one of them before
// the call.
struct Draft {
  DocumentRow document;
  std::vector<ItemRow> items;
  Json issuer;
  Json recipient;
  CompanySettings company;
};

Draft complete_invoice() {
  Draft d;
  d.document.doc_type = "invoice";
  d.document.issue_date = CivilDate{2026, 3, 2};
  d.document.delivery_date = CivilDate{2026, 2, 27};
  d.document.total_gross_cents = Cents(119000);
  // The recalculated figures are set by hand, because check_invoice_ready reads total_gross_cents
  // and tax_groups from the document rather than computing them from the items.
  d.document.tax_groups = {{"standard", "19", Cents(100000), Cents(19000), std::nullopt}};
  ItemRow line;
  line.id = "i1";
  line.description = "Beratung";
  line.tax_category = "standard";
  d.items = {line};
  // The issuer has a tax number but no vat_id and no register data. This is enough for the default
  // legal form, and the GmbH and intra-community cases depend on these gaps.
  d.issuer = {{"name", "Beispiel Werkstatt"},
              {"street", "Hauptstraße 1"},
              {"zip", "12345"},
              {"city", "Musterstadt"},
              {"tax_number", "12/345/67890"}};
  d.recipient = {{"company", "Muster GmbH"},
                 {"name", "Erika Musterfrau"},
                 {"address", {{"street", "Beispielstraße 1"}, {"zip", "10115"}, {"city", "Berlin"}}}};
  return d;
}

Readiness check(const Draft& d) { return check_invoice_ready(d.document, d.items, d.issuer, d.recipient, d.company); }

TEST(Readiness, CompleteInvoiceIsReady) {
  Readiness r = check(complete_invoice());
  EXPECT_TRUE(r.ready);
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  EXPECT_TRUE(r.warnings.empty());
}

// Each case expects exactly the listed problems in that order. A new check that fires on the
// baseline plus one change would therefore break these comparisons.
TEST(Readiness, MissingMandatoryDataBlocks) {
  struct Case {
    const char* name;
    std::function<void(Draft&)> change;
    std::vector<std::string> problems;
  } cases[] = {
      {"no lines", [](Draft& d) { d.items.clear(); }, {"Der Beleg hat noch keine Positionen."}},
      {"line without description",
       [](Draft& d) { d.items[0].description = " \n"; },
       {"Position 1 hat keine Beschreibung — Art und Umfang der Leistung gehören auf den Beleg."}},
      {"issuer incomplete",
       [](Draft& d) {
         // Replacing the issuer leaves only name and vat_id. Only street and city are expected as
         // problems: the vat_id satisfies the tax-number-or-VAT-id rule, and no message for the
         // zip is expected.
         d.issuer = {{"name", "Beispiel Werkstatt"}, {"vat_id", "DE136695976"}};
       },
       {"Im Absender fehlt: Straße (Einstellungen → Firma & Recht).",
        "Im Absender fehlt: Ort (Einstellungen → Firma & Recht)."}},
      {"no tax number",
       [](Draft& d) { d.issuer.erase("tax_number"); },
       {"Im Absender fehlt: Steuernummer oder USt-IdNr. (Einstellungen → Firma & Recht)."}},
      {"GmbH without register data",
       [](Draft& d) { d.company.legal_form = "gmbh"; },
       {"Im Absender fehlt: Handelsregisternummer (Einstellungen → Firma & Recht).",
        "Im Absender fehlt: Geschäftsführer (Einstellungen → Firma & Recht).",
        "Im Absender fehlt: Sitz der Gesellschaft (Einstellungen → Firma & Recht)."}},
      {"own IBAN with a typo",
       [](Draft& d) { d.issuer["iban"] = "DE89 3704 0044 0532 0130 01"; },
       {"Die IBAN im Absender ist falsch: Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen. "
        "(Einstellungen → Firma & Recht)"}},
      {"no recipient above 250 €",
       [](Draft& d) { d.recipient = Json::object(); },
       {"Der Empfänger fehlt — wähle einen Kontakt oder eine Firma mit Anschrift."}},
      {"recipient without address",
       [](Draft& d) {
         // Overwrites the whole address with only a city, so street and zip are missing and the
         // message lists them in that order.
         d.recipient["address"] = {{"city", "Berlin"}};
       },
       {"Die Anschrift des Empfängers ist unvollständig — es fehlt: Straße, PLZ."}},
      {"Kleinunternehmer without note",
       [](Draft& d) {
         // A small business whose line uses the small_business category but has no note yields
         // only the problem about the missing § 19 note.
         d.company.small_business = true;
         d.items[0].tax_category = "small_business";
       },
       {"Als Kleinunternehmer braucht der Beleg den Hinweis auf § 19 UStG — trag ihn in den Einstellungen unter "
        "„Firma & Recht“ ein."}},
      {"Kleinunternehmer note without the paragraph",
       [](Draft& d) {
         // A note without any reference to § 19 is present, so the problem is the wording of the
         // note, not its absence.
         d.company.small_business = true;
         d.company.small_business_note = "Keine Umsatzsteuer.";
         d.items[0].tax_category = "small_business";
       },
       {"Der Kleinunternehmer-Hinweis muss auf § 19 UStG verweisen."}},
      {"Kleinunternehmer charging VAT",
       [](Draft& d) {
         // The note is present (written "§19" without a space and accepted), but the line stays on
         // the standard category. The only expected problem is therefore the line charging VAT.
         d.company.small_business = true;
         d.company.small_business_note = "Gemäß §19 UStG keine Umsatzsteuer.";
       },
       {"Position 1: Als Kleinunternehmer weist du keine Umsatzsteuer aus — wähle „Kleinunternehmer (§19)“."}},
      {"intra-community without VAT ids and note",
       [](Draft& d) {
         // Line, tax group and recipient country are switched to intra-community delivery to
         // Austria, with no VAT ids and no group note. This yields three problems: the recipient's
         // id, the own id and the note.
         d.items[0].tax_category = "intra_community";
         d.recipient["address"]["country"] = "AT";
         d.document.tax_groups = {{"intra_community", "0", Cents(100000), Cents(0), std::nullopt}};
       },
       {"Für „Innergemeinschaftlich“ braucht der Beleg die USt-IdNr. des Empfängers.",
        "Für „Innergemeinschaftlich“ braucht der Beleg deine eigene USt-IdNr. (Einstellungen → Firma & Recht).",
        "Für „Innergemeinschaftlich“ fehlt der Hinweis auf dem Beleg (der Grund der Steuerfreiheit bzw. der "
        "Steuerschuldnerschaft) — hinterlege ihn beim Steuersatz unter „Steuersätze“."}},
      {"no issue date", [](Draft& d) { d.document.issue_date.reset(); }, {"Das Rechnungsdatum fehlt."}},
  };
  // SCOPED_TRACE prefixes any failure with the case name. Every case starts from a new baseline,
  // so changes never accumulate.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draft d = complete_invoice();
    c.change(d);
    Readiness r = check(d);
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(r.problems, c.problems);
  }
}

// 25000 cents is exactly 250.00 €, and with an empty recipient the draft is still ready. The test
// thereby shows that the limit includes 250 €; only a hint about § 33 UStDV is given.
TEST(Readiness, SmallAmountInvoiceMayGoWithoutRecipient) {
  Draft d = complete_invoice();
  d.recipient = Json::object();
  d.document.total_gross_cents = Cents(25000);
  Readiness r = check(d);
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(r.hints, std::vector<std::string>{
                         "Ohne vollständigen Empfänger geht das nur als Kleinbetragsrechnung bis 250 € brutto "
                         "(§ 33 UStDV)."});
}

// A missing delivery date gives a hint. A foreign recipient VAT id on a 19 % line gives a warning.
// Neither changes ready.
TEST(Readiness, WarningsAndHintsNeverBlock) {
  Draft d = complete_invoice();
  d.document.delivery_date.reset();
  d.recipient["vat_id"] = "ATU13585627";
  Readiness r = check(d);
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(r.hints, std::vector<std::string>{"Kein Leistungsdatum eingetragen — es gilt das Rechnungsdatum."});
  EXPECT_EQ(r.warnings,
            std::vector<std::string>{"Deutsche Umsatzsteuer an einen Empfänger mit ausländischer USt-IdNr. — prüfe, ob "
                                     "Reverse Charge oder eine innergemeinschaftliche Lieferung vorliegt."});

  // Intra-community with both VAT ids and a group note is complete. Only the German recipient id
  // raises a warning, and the test checks just the start of its text.
  Draft domestic = complete_invoice();
  domestic.items[0].tax_category = "intra_community";
  domestic.issuer["vat_id"] = "DE136695976";
  domestic.recipient["vat_id"] = "DE129273398";
  domestic.document.tax_groups = {{"intra_community", "0", Cents(100000), Cents(0), "Steuerfreie ig. Lieferung"}};
  Readiness rd = check(domestic);
  EXPECT_TRUE(rd.ready);
  ASSERT_EQ(rd.warnings.size(), 1u);
  EXPECT_TRUE(rd.warnings[0].starts_with("Innergemeinschaftlich an einen Empfänger in Deutschland?"));
}

// A quote with an empty issuer and recipient is ready, but clearing its lines makes it not ready:
// kinds that are not tax documents are checked for content only.
TEST(Readiness, KindsWithoutTaxRelevanceNeedOnlyContent) {
  Draft quote = complete_invoice();
  quote.document.doc_type = "quote";
  quote.issuer = Json::object();
  quote.recipient = Json::object();
  EXPECT_TRUE(check(quote).ready);
  quote.items.clear();
  EXPECT_FALSE(check(quote).ready);
}

}  // namespace
}  // namespace velkor::sales::documents::engine
