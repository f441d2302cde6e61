/*
 * Builds the hash text of a finalised document and its lines, hashes it together with the previous
 * hash, and hands stored documents to the generic chain check. serialize_for_hash first validates
 * and normalises finalized_at and every decimal column, returning the first error before any hash
 * is taken. It then writes the document fields and the sorted lines through one CanonicalText.
 * document_hash and check_chain both go through it, so a stored hash and its later verification
 * come from the same text.
 */
#include "sales/documents/engine/finalization_hash.h"

#include <algorithm>

#include "common/timestamps.h"
#include "platform/chain/canonical_json.h"
#include "platform/chain/chain.h"
#include "sales/documents/engine/number_text.h"

namespace velkor::sales::documents::engine {
namespace {

using chain::canonical_json;
using chain::canonical_json_string;

// An empty optional becomes the bare token null and a present one a quoted JSON string, so an
// empty text or the word "null" stays distinct from no value.
std::string text_or_null(const std::optional<std::string>& v) { return v ? canonical_json_string(*v) : "null"; }

std::string date_or_null(const std::optional<CivilDate>& d) {
  return d ? canonical_json_string(format_iso(*d)) : "null";
}

// Parses and re-prints a decimal in canonical spelling, e.g. "19.00" becomes "19" and "2.50"
// becomes "2.5"; the field label starts the error message.
Result<std::string> decimal(std::string_view text, std::string_view field) {
  auto value = parse_number_text(text, field);
  if (!value) return value.error();
  return number_text(*value);
}

// The rate is inserted unquoted and forms a JSON number only because serialize_for_hash has
// already replaced it by its canonical decimal; note is the only nullable member.
std::string tax_groups_text(const std::vector<TaxGroup>& groups) {
  std::string out = "[";
  for (size_t i = 0; i < groups.size(); ++i) {
    const TaxGroup& g = groups[i];
    if (i > 0) out += ',';
    out += "{\"net\":" + std::to_string(g.net.value()) + ",\"note\":" + text_or_null(g.note) + ",\"rate\":" + g.rate +
           ",\"tax\":" + std::to_string(g.tax.value()) + ",\"tax_category\":" + canonical_json_string(g.tax_category) +
           "}";
  }
  return out + "]";
}

// Names the document in chain break messages; a document without a number is shown as "(ohne
// Nummer)".
std::string label_of(const DocumentRow& d) { return d.number ? *d.number : "(ohne Nummer)"; }

}  // namespace

Result<std::string> serialize_for_hash(const DocumentRow& d, std::span<const ItemRow> items) {
  chain::CanonicalText out("velkor-beleg 1");
  auto field = [&out](std::string_view name, const std::string& value) { out.field(name, value); };
  std::string finalized_at = "null";
  // This is checked before any field is written, so a bad timestamp fails the whole call; e.g.
  // "2026-03-02 10:15:30.123456+01:00" is written as "2026-03-02T09:15:30.123Z".
  if (d.finalized_at) {
    auto normalized = normalize_timestamp(*d.finalized_at);
    if (!normalized)
      return make_error("timestamp_invalid", "Der Zeitpunkt der Festschreibung ist kein gültiger Zeitstempel.",
                        *d.finalized_at);
    finalized_at = canonical_json_string(*normalized);
  }
  // tax_groups carry the rate already in canonical spelling; re-read it to be sure.
  std::vector<TaxGroup> groups = d.tax_groups;
  for (TaxGroup& g : groups) {
    auto rate = decimal(g.rate, "Der Steuersatz einer Steuergruppe");
    if (!rate) return rate.error();
    g.rate = *rate;
  }
  Json notes = Json::array();
  for (const std::string& n : d.legal_notes) notes.push_back(n);

  field("id", canonical_json_string(d.id));
  field("workspace_id", canonical_json_string(d.workspace_id));
  field("doc_type", canonical_json_string(d.doc_type));
  field("status", canonical_json_string(d.status));
  field("number", text_or_null(d.number));
  field("contact_id", text_or_null(d.contact_id));
  field("company_id", text_or_null(d.company_id));
  field("recipient", canonical_json(d.recipient));
  field("issuer", canonical_json(d.issuer));
  field("issue_date", date_or_null(d.issue_date));
  field("delivery_date", date_or_null(d.delivery_date));
  field("due_date", date_or_null(d.due_date));
  field("intro", text_or_null(d.intro));
  field("outro", text_or_null(d.outro));
  field("payment_terms", text_or_null(d.payment_terms));
  field("custom_fields", canonical_json(d.custom_fields));
  field("design", canonical_json(d.design));
  field("currency", canonical_json_string(d.currency));
  field("total_net_cents", std::to_string(d.total_net_cents.value()));
  field("total_tax_cents", std::to_string(d.total_tax_cents.value()));
  field("total_gross_cents", std::to_string(d.total_gross_cents.value()));
  field("tax_groups", tax_groups_text(groups));
  field("legal_notes", canonical_json(notes));
  field("finalized_at", finalized_at);

  // Sorts pointers rather than rows, so the items are not copied; ties in position fall back to
  // id, so the output never depends on the stored order.
  std::vector<const ItemRow*> ordered;
  for (const ItemRow& item : items) ordered.push_back(&item);
  std::sort(ordered.begin(), ordered.end(), [](const ItemRow* a, const ItemRow* b) {
    return a->position != b->position ? a->position < b->position : a->id < b->id;
  });
  // The count line comes before the lines, so removing the last item changes the text beyond the
  // loss of its fields.
  field("items", std::to_string(ordered.size()));
  for (size_t i = 0; i < ordered.size(); ++i) {
    const ItemRow& it = *ordered[i];
    const std::string p = "item." + std::to_string(i) + ".";
    // Error labels count positions from 1 (position + 1), independent of the sorted index i.
    auto quantity = decimal(it.quantity, "Position " + std::to_string(it.position + 1) + ": Die Menge");
    if (!quantity) return quantity.error();
    auto discount = decimal(it.discount_percent, "Position " + std::to_string(it.position + 1) + ": Der Rabatt");
    if (!discount) return discount.error();
    field(p + "id", canonical_json_string(it.id));
    field(p + "position", std::to_string(it.position));
    field(p + "description", canonical_json_string(it.description));
    field(p + "quantity", *quantity);
    field(p + "unit", canonical_json_string(it.unit));
    field(p + "unit_price_net_cents", std::to_string(it.unit_price_net_cents.value()));
    field(p + "discount_percent", *discount);
    field(p + "tax_category", canonical_json_string(it.tax_category));
    field(p + "line_net_cents", std::to_string(it.line_net_cents.value()));
  }
  return out.text();
}

Result<std::string> document_hash(const DocumentRow& document, std::span<const ItemRow> items,
                                  const std::optional<std::string>& prev_hash) {
  auto text = serialize_for_hash(document, items);
  if (!text) return text.error();
  return chain::link_hash(*text, prev_hash);
}

ChainReport check_chain(std::span<const ChainLink> links, const std::optional<std::string>& anchor) {
  std::vector<chain::Link> stored;
  stored.reserve(links.size());
  for (const ChainLink& l : links) {
    // The serialiser is passed as a callback that captures l by reference into the caller's span;
    // the stored hash and prev_hash are handed over as they are.
    stored.push_back(chain::Link{l.document.id, label_of(l.document), l.document.hash, l.document.prev_hash,
                                 [&l] { return serialize_for_hash(l.document, l.items); }});
  }
  const chain::Report checked = chain::check(stored, anchor);
  ChainReport report;
  report.checked = checked.checked;
  if (checked.first_break) {
    const chain::Break& b = *checked.first_break;
    report.first_break = ChainBreak{b.index, b.id, b.code, b.message};
  }
  return report;
}

}  // namespace velkor::sales::documents::engine
