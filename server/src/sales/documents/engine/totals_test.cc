/*
 * Checks calculate_totals, printed_notes and the tax-group JSON column against hand-worked cents.
 * The helpers item, rate and invoice_dated build minimal rows, and kRates is a shared table in
 * which the standard rate moves from 19 to 16 and back, so the dates decide the rate. Each test
 * passes an empty CompanySettings unless it needs the small-business note. It then checks either
 * the figures or the exact error code and German message.
 */
#include "sales/documents/engine/totals.h"

#include <gtest/gtest.h>

namespace velkor::sales::documents::engine {
namespace {

// Quantity and discount stay text because the engine parses them and refuses bad text, while the
// price is already whole cents; the description is fixed.
ItemRow item(std::string id, int position, std::string quantity, int64_t price, std::string discount,
             std::string category) {
  ItemRow i;
  i.id = std::move(id);
  i.position = position;
  i.description = "Leistung";
  i.quantity = std::move(quantity);
  i.unit_price_net_cents = Cents(price);
  i.discount_percent = std::move(discount);
  i.tax_category = std::move(category);
  return i;
}

// The id joins the category and the start date, and the label is simply the category; an absent
// valid_to leaves the period open-ended.
TaxRateRow rate(std::string category, std::string percent, CivilDate from, std::optional<CivilDate> to = {},
                std::optional<std::string> note = {}) {
  TaxRateRow r;
  r.id = category + "-" + format_iso(from);
  r.category = std::move(category);
  r.rate = std::move(percent);
  r.valid_from = from;
  r.valid_to = to;
  r.label = r.category;
  r.note = std::move(note);
  return r;
}

// The three standard periods meet without gap or overlap, with 16.00 from 2020-07-01 to
// 2020-12-31. The trailing zeros in the rate texts matter, because the tests expect them back as
// 16 and 19.
const std::vector<TaxRateRow> kRates = {
    rate("standard", "19", {2007, 1, 1}, CivilDate{2020, 6, 30}),
    rate("standard", "16.00", {2020, 7, 1}, CivilDate{2020, 12, 31}),
    rate("standard", "19.00", {2021, 1, 1}),
    rate("reduced", "7", {2007, 1, 1}),
    rate("reverse_charge", "0", {2007, 1, 1}, {}, "Steuerschuldnerschaft des Leistungsempfängers"),
};

// Only the issue date and the optional delivery date vary between the tests that use this invoice.
DocumentRow invoice_dated(CivilDate issue, std::optional<CivilDate> delivery = {}) {
  DocumentRow d;
  d.id = "doc-1";
  d.doc_type = "invoice";
  d.issue_date = issue;
  d.delivery_date = delivery;
  return d;
}

TEST(Totals, TaxIsRoundedPerGroupNotPerLine) {
  // Per line the standard tax would be 949.62 + 170.81 → 950 + 171 = 1121;
  // per group it is 5897 × 19 % = 1120.43 → 1120.
  const std::vector<ItemRow> items = {
      item("a", 0, "2.5", 1999, "0", "standard"),   // 4997.5 → 4998
      item("b", 1, "3", 333, "10", "standard"),     // 899.1 → 899
      item("c", 2, "1", 10050, "0.00", "reduced"),  // 10050; 703.5 → 704
  };
  auto t = calculate_totals(invoice_dated({2026, 3, 2}), items, kRates, {});
  ASSERT_TRUE(t.ok()) << t.error().message;
  ASSERT_EQ(t->lines.size(), 3u);
  EXPECT_EQ(t->lines[0].line_net_cents.value(), 4998);
  EXPECT_EQ(t->lines[1].line_net_cents.value(), 899);
  EXPECT_EQ(t->lines[2].line_net_cents.value(), 10050);
  const std::vector<TaxGroup> groups = {{"standard", "19", Cents(5897), Cents(1120), std::nullopt},
                                        {"reduced", "7", Cents(10050), Cents(704), std::nullopt}};
  EXPECT_EQ(t->tax_groups, groups);
  // The totals add up the group figures: net 4998 + 899 + 10050 = 15947, tax 1120 + 704 = 1824,
  // gross 15947 + 1824 = 17771.
  EXPECT_EQ(t->total_net_cents.value(), 15947);
  EXPECT_EQ(t->total_tax_cents.value(), 1824);
  EXPECT_EQ(t->total_gross_cents.value(), 17771);
}

TEST(Totals, LinesComeInPositionOrderAndGroupsInCategoryOrder) {
  // The positions come in the order 2, 0, 1. The result is sorted by position, and the groups
  // follow the category order standard, reduced, reverse_charge whatever the line order.
  const std::vector<ItemRow> items = {item("late", 2, "1", 100, "0", "reduced"),
                                      item("first", 0, "1", 100, "0", "reverse_charge"),
                                      item("mid", 1, "1", 100, "0", "standard")};
  auto t = calculate_totals(invoice_dated({2026, 3, 2}), items, kRates, {});
  ASSERT_TRUE(t.ok()) << t.error().message;
  EXPECT_EQ(t->lines[0].item_id, "first");
  EXPECT_EQ(t->lines[2].item_id, "late");
  ASSERT_EQ(t->tax_groups.size(), 3u);
  EXPECT_EQ(t->tax_groups[0].tax_category, "standard");
  EXPECT_EQ(t->tax_groups[1].tax_category, "reduced");
  EXPECT_EQ(t->tax_groups[2].tax_category, "reverse_charge");
  // The group note comes from the rate row of its category.
  EXPECT_EQ(t->tax_groups[2].note, "Steuerschuldnerschaft des Leistungsempfängers");
}

TEST(Totals, RateFollowsTheDeliveryDateElseTheIssueDate) {
  const std::vector<ItemRow> items = {item("a", 0, "1", 10000, "0", "standard")};
  struct Case {
    CivilDate issue;
    std::optional<CivilDate> delivery;
    const char* rate;
  } cases[] = {
      {{2021, 1, 10}, CivilDate{2020, 8, 15}, "16"},  // service of 2020 billed in 2021
      {{2021, 1, 10}, std::nullopt, "19"},
      {{2020, 12, 31}, std::nullopt, "16"},  // last day of the period counts
      {{2020, 6, 30}, std::nullopt, "19"},
  };
  // In the first case the delivery date 2020-08-15 lies in the 16 % period while the issue date
  // lies in the 19 % one, so the delivery date wins. The stored texts 16.00 and 19.00 come back as
  // 16 and 19, so the rate text is normalised.
  for (const Case& c : cases) {
    SCOPED_TRACE(format_iso(c.issue));
    auto t = calculate_totals(invoice_dated(c.issue, c.delivery), items, kRates, {});
    ASSERT_TRUE(t.ok()) << t.error().message;
    EXPECT_EQ(t->tax_groups.at(0).rate, c.rate);
  }
}

TEST(Totals, NegatedPricesGiveExactlyNegatedFigures) {
  // A cancellation carries the amounts with negative sign; rounding half away from zero
  // keeps it the mirror image of the original, cent for cent.
  std::vector<ItemRow> items = {item("a", 0, "2.5", 1999, "0", "standard"),
                                item("b", 1, "0.5", 333, "12.5", "standard"), item("c", 2, "1", 10050, "0", "reduced")};
  auto original = calculate_totals(invoice_dated({2026, 3, 2}), items, kRates, {});
  // Only the prices flip sign, since quantities must stay above 0. Line a gives 2.5 × 1999 =
  // 4997.5 → 4998 and −4997.5 → −4998; rounding half up would give −4997 and break the mirror.
  // Line b gives 0.5 × 333 × 87.5 % = 145.6875 → 146.
  for (ItemRow& i : items) i.unit_price_net_cents = Cents(-i.unit_price_net_cents.value());
  auto negated = calculate_totals(invoice_dated({2026, 3, 2}), items, kRates, {});
  ASSERT_TRUE(original.ok() && negated.ok());
  EXPECT_EQ(negated->total_gross_cents.value(), -original->total_gross_cents.value());
  EXPECT_EQ(negated->total_tax_cents.value(), -original->total_tax_cents.value());
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(negated->lines[i].line_net_cents.value(), -original->lines[i].line_net_cents.value());
}

TEST(Totals, TaxFreeCategoriesNeedNoRateRow) {
  CompanySettings ku;
  ku.small_business = true;
  ku.small_business_note = "  Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.  ";
  const std::vector<ItemRow> items = {item("a", 0, "1", 5000, "0", "small_business"),
                                      item("b", 1, "1", 700, "0", "exempt")};
  // There are no rate rows at all, yet small_business and exempt still count 0 %. So tax is 0,
  // gross is 5000 + 700 = 5700, and the note comes back with its surrounding spaces trimmed.
  auto t = calculate_totals(invoice_dated({2026, 3, 2}), items, {}, ku);
  ASSERT_TRUE(t.ok()) << t.error().message;
  EXPECT_EQ(t->total_tax_cents.value(), 0);
  EXPECT_EQ(t->total_gross_cents.value(), 5700);
  EXPECT_EQ(t->tax_groups.at(0).rate, "0");
  EXPECT_EQ(t->legal_notes, std::vector<std::string>{"Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."});
}

TEST(Totals, EmptyDocumentIsAllZero) {
  DocumentRow d;  // no dates either: nothing needs a rate
  // No items and no dates: a missing date only becomes an error once a line needs a rate.
  auto t = calculate_totals(d, {}, kRates, {});
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->total_gross_cents.value(), 0);
  EXPECT_TRUE(t->tax_groups.empty());
}

TEST(Totals, RefusalsNameTheLineAndTheCause) {
  struct Case {
    ItemRow line;
    std::vector<TaxRateRow> rates;
    std::string code;
    std::string message;
  } cases[] = {
      {item("a", 0, "0", 100, "0", "standard"), kRates, "quantity_invalid",
       "Position 1: Die Menge muss größer als 0 sein."},
      {item("a", 1, "abc", 100, "0", "standard"), kRates, "quantity_invalid",
       "Position 2: Die Menge ist keine gültige Zahl: „abc“"},
      {item("a", 0, "1,5", 100, "0", "standard"), kRates, "quantity_invalid",
       "Position 1: Die Menge ist keine gültige Zahl: „1,5“"},
      {item("a", 0, "1", 100, "150", "standard"), kRates, "discount_invalid",
       "Position 1: Der Rabatt muss zwischen 0 und 100 % liegen."},
      {item("a", 0, "1", 100, "0", "luxury"), kRates, "category_unknown",
       "Position 1: Unbekannte Steuerkategorie „luxury“."},
      {item("a", 0, "1", 100, "0", "reduced"),
       {},
       "rate_missing",
       "Für „Ermäßigt“ ist am 02.03.2026 kein Steuersatz hinterlegt. Leg ihn in den Einstellungen unter "
       "„Steuersätze“ an."},
      {item("a", 0, "1", 100, "0", "standard"),
       {rate("standard", "19", {2007, 1, 1}), rate("standard", "7", {2026, 1, 1})},
       "rate_ambiguous",
       "Für „Regelsteuersatz“ gelten am 02.03.2026 mehrere Steuersätze. Befriste in den Einstellungen unter "
       "„Steuersätze“ den älteren, damit feststeht, welcher auf dem Beleg steht."},
      {item("a", 0, "1", 100, "0", "standard"),
       {rate("standard", "neunzehn", {2007, 1, 1})},
       "rate_invalid",
       "Der Steuersatz „standard“ ist keine gültige Zahl: „neunzehn“"},
      {item("a", 0, "1000000000", 9007199254740, "0", "reduced"), kRates, "cents_out_of_range",
       "Cent-Betrag außerhalb des sicheren Integer-Bereichs: 9007199254740000000000"},
  };
  // Position messages count from 1, so the line at position 1 is reported as Position 2. A comma
  // decimal such as 1,5 is refused rather than read. rate_missing and rate_ambiguous name the
  // category and the day as DD.MM.YYYY instead of a position; two open-ended rows both cover
  // 2026-03-02. The last case needs 1000000000 × 9007199254740 = 9007199254740000000000 cents, far
  // beyond 2^53 − 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::vector<ItemRow> items = {c.line};
    auto t = calculate_totals(invoice_dated({2026, 3, 2}), items, c.rates, {});
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().code, c.code);
    EXPECT_EQ(t.error().message, c.message);
  }
  // A document that has a line but neither an issue nor a delivery date cannot pick a rate.
  const std::vector<ItemRow> items = {item("a", 0, "1", 100, "0", "standard")};
  auto undated = calculate_totals(DocumentRow{}, items, kRates, {});
  ASSERT_FALSE(undated.ok());
  EXPECT_EQ(undated.error().message, "Ohne Rechnungs- oder Leistungsdatum lässt sich kein Steuersatz bestimmen.");
}

TEST(PrintedNotes, LegalNotesFirstThenGroupNotesEachOnce) {
  // The blank legal entry is dropped after trimming. The reverse_charge note equals the first
  // legal note once trimmed, so it is dropped too. The group without a note adds nothing.
  const std::vector<std::string> legal = {"Kleinunternehmer gemäß § 19 UStG.", " "};
  const std::vector<TaxGroup> groups = {
      {"exempt", "0", Cents(1), Cents(0), "Steuerfrei nach § 4 Nr. 14 UStG."},
      {"reverse_charge", "0", Cents(1), Cents(0), " Kleinunternehmer gemäß § 19 UStG. "},
      {"intra_community", "0", Cents(1), Cents(0), std::nullopt},
  };
  EXPECT_EQ(printed_notes(legal, groups),
            (std::vector<std::string>{"Kleinunternehmer gemäß § 19 UStG.", "Steuerfrei nach § 4 Nr. 14 UStG."}));
}

TEST(TaxGroupsJson, RoundTripsThroughTheColumn) {
  const std::vector<TaxGroup> groups = {{"standard", "19", Cents(5897), Cents(1120), std::nullopt},
                                        {"reduced", "5.5", Cents(-100), Cents(-6), "Hinweis"}};
  const Json column = tax_groups_to_json(groups);
  // The expected text lists the keys alphabetically, writes rates as JSON numbers such as 19 and
  // 5.5, and writes null for an absent note.
  EXPECT_EQ(column.dump(), R"([{"net":5897,"note":null,"rate":19,"tax":1120,"tax_category":"standard"},)"
                           R"({"net":-100,"note":"Hinweis","rate":5.5,"tax":-6,"tax_category":"reduced"}])");
  auto back = tax_groups_from_json(column);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, groups);
  // PostgreSQL numerics may arrive as text.
  auto text_rate = tax_groups_from_json(Json::parse(R"([{"tax_category":"reduced","rate":"7.00","net":1,"tax":0}])"));
  ASSERT_TRUE(text_rate.ok());
  // The text 7.00 comes back as 7, and a group without a note key is accepted.
  EXPECT_EQ(text_rate->at(0).rate, "7");
  // A fractional cent amount is refused, not rounded.
  auto broken = tax_groups_from_json(Json::parse(R"([{"tax_category":"reduced","rate":7,"net":1.5,"tax":0}])"));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "Cent-Beträge müssen ganzzahlig sein, erhalten: 1.5");
}

}  // namespace
}  // namespace velkor::sales::documents::engine
