/*
 * Computes a document's line nets, per-category tax groups and totals from its items and the dated
 * rate table. Lines are handled in position order, and each line net is rounded once to cents. The
 * first line of a category fixes the rate for the tax day, and tax is computed once per group on
 * the summed net, not per line. Groups follow the order of tax_categories(), and every amount
 * passes a safe-integer range check. printed_notes merges document and group notes without
 * duplicates.
 */
#include "sales/documents/engine/totals.h"

#include <algorithm>
#include <map>

#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"
#include "sales/documents/engine/tax_rates.h"

namespace velkor::sales::documents::engine {
namespace {

using decimal::BigInt;
using decimal::pow10;

// Returns an empty string for input that is empty or only whitespace.
std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

// The label is 1-based for users, while position is 0-based.
std::string line_label(const ItemRow& item) { return "Position " + std::to_string(item.position + 1); }

// Limits the value to ±kMaxSafeCents. The detail says which amount went out of range.
Result<Cents> to_guarded_cents(const BigInt& value, std::string_view what) {
  if (value > BigInt(kMaxSafeCents) || value < BigInt(-kMaxSafeCents))
    return make_error("cents_out_of_range", "Cent-Betrag außerhalb des sicheren Integer-Bereichs: " + value.str(),
                      std::string(what));
  return Cents(static_cast<int64_t>(value));
}

// quantity × price × (100 − discount) ÷ 100 in cents, one rounding at the end.
Result<Cents> line_net(const ItemRow& item) {
  auto quantity = parse_number_text(item.quantity, line_label(item) + ": Die Menge");
  if (!quantity) return make_error("quantity_invalid", quantity.error().message, quantity.error().detail);
  // Zero and negative quantities are refused.
  if (quantity->sign() <= 0)
    return make_error("quantity_invalid", line_label(item) + ": Die Menge muss größer als 0 sein.", item.quantity);
  auto discount = parse_number_text(item.discount_percent, line_label(item) + ": Der Rabatt");
  if (!discount) return make_error("discount_invalid", discount.error().message, discount.error().detail);
  const Decimal hundred = Decimal::from_integer(100);
  if (discount->sign() < 0 || *discount > hundred)
    return make_error("discount_invalid", line_label(item) + ": Der Rabatt muss zwischen 0 und 100 % liegen.",
                      item.discount_percent);
  // raw() is the value times 10^kScale. The numerator therefore carries that factor twice, and the
  // denominator divides it out together with the 100. Example: quantity 2, price 1250 cents and 10
  // % discount give 2·1250·90/100 = 2250 cents.
  const BigInt numerator = quantity->raw() * BigInt(item.unit_price_net_cents.value()) * (hundred - *discount).raw();
  const BigInt denominator = pow10(Decimal::kScale) * hundred.raw();
  return to_guarded_cents(decimal::div_nonzero(numerator, denominator), "line " + item.id);
}

// Per-category running sum: the net of the lines in cents, the rate fixed on the category's first
// line, and the optional rate note.
struct GroupSum {
  BigInt net;
  Decimal rate;
  std::optional<std::string> note;
};

}  // namespace

Result<DocumentTotals> calculate_totals(const DocumentRow& document, std::span<const ItemRow> items,
                                        std::span<const TaxRateRow> tax_rates, const CompanySettings& company) {
  DocumentTotals out;
  std::vector<const ItemRow*> ordered;
  for (const ItemRow& item : items) ordered.push_back(&item);
  // stable_sort keeps the input order among lines with equal positions.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ItemRow* a, const ItemRow* b) { return a->position < b->position; });

  // The delivery date is preferred and the issue date is the fallback; one tax day applies to all
  // lines. A missing day is an error only when there are lines, so an empty document totals zero
  // without any date.
  const std::optional<CivilDate> tax_day = document.delivery_date ? document.delivery_date : document.issue_date;
  if (!ordered.empty() && !tax_day)
    return make_error("tax_date_missing", "Ohne Rechnungs- oder Leistungsdatum lässt sich kein Steuersatz bestimmen.",
                      document.id);

  std::map<std::string, GroupSum> groups;
  BigInt net_total = 0;
  for (const ItemRow* item : ordered) {
    const TaxCategory* category = find_tax_category(item->tax_category);
    if (!category)
      return make_error("category_unknown",
                        line_label(*item) + ": Unbekannte Steuerkategorie „" + item->tax_category + "“.", item->id);
    auto net = line_net(*item);
    if (!net) return net.error();
    out.lines.push_back({item->id, *net});
    net_total += net->value();

    // The rate is looked up once per category, on its first line; later lines only add their net.
    auto it = groups.find(item->tax_category);
    if (it == groups.end()) {
      auto row = rate_on(tax_rates, item->tax_category, *tax_day);
      if (!row) return row.error();
      GroupSum group;
      if (*row) {
        auto rate = parse_number_text((*row)->rate, "Der Steuersatz „" + (*row)->label + "“");
        if (!rate) return make_error("rate_invalid", rate.error().message, rate.error().detail);
        // Only the sign is checked here.
        if (rate->sign() < 0)
          return make_error("rate_invalid", "Der Steuersatz „" + (*row)->label + "“ ist negativ.", (*row)->rate);
        group.rate = *rate;
        // A note that is only whitespace is dropped; a kept note is stored untrimmed.
        if ((*row)->note && !trimmed(*(*row)->note).empty()) group.note = *(*row)->note;
      } else if (!category->zero_by_law) {
        return make_error("rate_missing",
                          "Für „" + std::string(category->rate_table_label) + "“ ist am " + format_german(*tax_day) +
                              " kein Steuersatz hinterlegt. Leg ihn in den Einstellungen unter „Steuersätze“ an.",
                          item->tax_category + " " + format_iso(*tax_day));
      }
      it = groups.emplace(item->tax_category, std::move(group)).first;
    }
    it->second.net += net->value();
  }

  BigInt tax_total = 0;
  // Iterating tax_categories() fixes the output order regardless of line order or the map's key
  // order.
  for (const TaxCategory& category : tax_categories()) {
    auto it = groups.find(std::string(category.key));
    if (it == groups.end()) continue;
    const GroupSum& g = it->second;
    // Tax is net·rate/100, rounded once per group. Example: 100000 cents at 19 gives 19000 cents.
    const BigInt tax = decimal::div_nonzero(g.net * g.rate.raw(), pow10(Decimal::kScale) * BigInt(100));
    auto net = to_guarded_cents(g.net, "group net");
    if (!net) return net.error();
    auto guarded_tax = to_guarded_cents(tax, "group tax");
    if (!guarded_tax) return guarded_tax.error();
    out.tax_groups.push_back({std::string(category.key), number_text(g.rate), *net, *guarded_tax, g.note});
    // The rounded group taxes are summed, so total tax equals the sum of the groups' tax.
    tax_total += tax;
  }

  auto net = to_guarded_cents(net_total, "total net");
  if (!net) return net.error();
  auto tax = to_guarded_cents(tax_total, "total tax");
  if (!tax) return tax.error();
  // Gross is guarded on its own, because the sum can leave the range even when net and tax each
  // stay inside.
  auto gross = to_guarded_cents(net_total + tax_total, "total gross");
  if (!gross) return gross.error();
  out.total_net_cents = *net;
  out.total_tax_cents = *tax;
  out.total_gross_cents = *gross;

  // The small-business note goes into legal_notes only when it is set and not blank after
  // trimming.
  if (company.small_business && company.small_business_note) {
    std::string note = trimmed(*company.small_business_note);
    if (!note.empty()) out.legal_notes.push_back(std::move(note));
  }
  return out;
}

std::vector<std::string> printed_notes(std::span<const std::string> legal_notes, std::span<const TaxGroup> tax_groups) {
  std::vector<std::string> out;
  // Trims each text, drops empty ones and exact duplicates after trimming, and keeps first
  // occurrences in order: document notes first, then group notes.
  auto add = [&out](std::string_view text) {
    std::string t = trimmed(text);
    if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
  };
  for (const std::string& note : legal_notes) add(note);
  for (const TaxGroup& group : tax_groups)
    if (group.note) add(*group.note);
  return out;
}

}  // namespace velkor::sales::documents::engine
