// The reminder letter with a fixed-width measurer: it carries the level as its title,
// the invoice's number and dates, the text and the claim with each interest segment
// and the deadline, and nothing of the invoice's lines, taxes or payment code.
#include "sales/pdf/reminder_letter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sales/pdf/layout.h"

namespace velkor::sales::pdf {
namespace {

// Gives every character half the font size plus the letter spacing, so widths are predictable
// without fonts.
class FixedMeasure final : public TextMeasure {
 public:
  double width(std::string_view text, bool, bool, double size, double letter_spacing) const override {
    double chars = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "Mü" is three bytes but
    // two characters, so at size 10 with no spacing it is 10 wide.
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return chars * (size * 0.5 + letter_spacing);
  }
};

// The invoice is filled with lines, taxes, legal notes, an intro and a payment code on purpose, so
// the test can check that none of it reaches the letter.
ReminderLetter letter() {
  ReminderLetter l;
  PrintDocument& doc = l.invoice;
  doc.kind_label = "Rechnung";
  doc.tax_document = true;
  doc.document.doc_type = "invoice";
  doc.document.number = "RE-2026-0042";
  doc.document.issue_date = CivilDate(2026, 1, 5);
  doc.document.due_date = CivilDate(2026, 1, 19);
  doc.document.intro = "Vielen Dank für Ihren Auftrag.";
  doc.document.legal_notes = {"Es gelten unsere AGB."};
  doc.document.tax_groups = {{"standard", "19", Cents(10000), Cents(1900), {}}};
  documents::engine::ItemRow item;
  item.description = "Wartungsvertrag";
  item.quantity = "1";
  item.tax_category = "standard";
  doc.items.push_back(item);
  doc.payment_code = "BCD\n002\n1\nSCT";
  doc.recipient = {{"company", "Muster GmbH"}, {"address", {{"street", "Beispielstraße 1"}, {"zip", "10115"}}}};
  doc.issuer = {{"name", "Müller Beratung"}, {"street", "Hauptstraße 5"}, {"zip", "80331"}, {"city", "München"}};
  l.level_name = "1. Mahnung";
  l.letter_date = CivilDate(2026, 3, 2);
  l.due_by = CivilDate(2026, 3, 16);
  l.text = "Sehr geehrte Damen und Herren,\n\nbitte zahlen Sie.";
  l.open_cents = 11900;
  l.fee_cents = 500;
  // The segments' interest, 36 and 52 cents, adds up to the 88 cents in the total below.
  l.interest = {{CivilDate(2026, 1, 20), CivilDate(2026, 1, 31), 12, 11900, "9,12", 36},
                {CivilDate(2026, 2, 1), CivilDate(2026, 3, 2), 30, 6900, "9,12", 52}};
  // 11900 + 500 + 88 = 12488 cents, which prints as "124,88 €".
  l.total_cents = 11900 + 500 + 88;
  return l;
}

// Only text runs are collected, one per line, so the checks see each run's text but not its
// position.
std::string all_text(const DisplayList& list) {
  std::string out;
  for (const Page& page : list.pages)
    for (const Item& item : page.items)
      if (const auto* run = std::get_if<TextRun>(&item)) out += run->text + "\n";
  return out;
}

TEST(ReminderLetter, NamesLevelInvoiceClaimAndDeadlineAndNoTaxOrLines) {
  static const FixedMeasure measure;
  auto list = layout_reminder(letter(), measure);
  ASSERT_TRUE(list) << list.error().message;
  const std::string text = all_text(*list);
  // The level is expected in capitals, "1. MAHNUNG", as the layout draws the title.
  for (const char* want : {"1. MAHNUNG", "Muster GmbH", "RE-2026-0042", "05.01.2026", "19.01.2026", "02.03.2026",
                           "bitte zahlen Sie.", "Offener Rechnungsbetrag", "119,00 €", "Mahngebühr", "5,00 €", "0,36 €",
                           "0,52 €", "Gesamtforderung, zahlbar bis 16.03.2026", "124,88 €"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " missing in:\n" << text;
  }
  // Each of these would come from the invoice's items, tax groups, intro or legal notes, which
  // letter_shell removes.
  for (const char* never : {"Wartungsvertrag", "USt", "Zwischensumme", "Vielen Dank", "Es gelten", "Entwurf"})
    EXPECT_EQ(text.find(never), std::string::npos) << never;
  // Each interest segment with its rate, amount and span.
  EXPECT_NE(text.find("Verzugszinsen 9,12 % p. a. auf 69,00 €, 01.02.2026 – 02.03.2026"), std::string::npos) << text;
}

}  // namespace
}  // namespace velkor::sales::pdf
