/*
 * Turns finalised documents and confirmed expenses into rows of steuer_buchungen. record_document
 * and record_expense each read their source, resolve its regime through regime_of, delete the
 * source's existing rows, then classify each tax group or the expense and write the result through
 * insert. Because every call deletes before it inserts, calling it again for the same source
 * replaces its rows instead of adding more, and rebuild_all simply runs both over every qualifying
 * source in workspace and chain order. Reading the regime before the delete keeps a source's
 * stored Kleinunternehmer flag over the company's current one.
 */
#include "books/tax/tax_bookings.h"

#include <cstdlib>
#include <optional>

#include "books/tax/engine/classify.h"
#include "books/tax/engine/countries.h"
#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::books::tax {
namespace {

using db::int_of;
using db::optional_text;
using db::text_of;

// Without a workspace row every field stays at its default: no company, both flags false.
struct Regime {
  std::optional<std::string> company;
  bool small_business = false;
  bool oss_active = false;
};

// An empty string becomes NULL; the optional overload maps only nullopt to NULL, so an optional
// holding "" is stored as empty text.
db::Value opt(const std::string& v) { return v.empty() ? db::Value(nullptr) : db::Value(v); }
db::Value opt(const std::optional<std::string>& v) { return v ? db::Value(*v) : db::Value(nullptr); }

// The regime a source was booked under: the stored one when it was classified before
// (a rebuild must not move history to today's regime), else the company's today.
Result<Regime> regime_of(db::Session& s, const std::string& area, const std::string& source) {
  // The LEFT JOIN with coalesce lets a workspace without a company yield a NULL company and both
  // flags 0 instead of no row.
  auto r = s.query(
      "SELECT w.unternehmen_id, coalesce(u.small_business, 0), coalesce(u.oss_aktiv, 0) FROM workspaces w "
      "LEFT JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = ?1",
      {area});
  if (!r) return r.error();
  Regime g;
  if (!r->rows.empty()) {
    g.company = optional_text(r->rows[0][0]);
    g.small_business = int_of(r->rows[0][1]) != 0;
    g.oss_active = int_of(r->rows[0][2]) != 0;
  }
  // Any one stored row of the source decides; only small_business is taken from it, while the
  // company and oss_active always come from today's data.
  auto old = s.query("SELECT kleinunternehmer FROM steuer_buchungen WHERE quelle_id = ?1 LIMIT 1", {source});
  if (!old) return old.error();
  if (!old->rows.empty()) g.small_business = int_of(old->rows[0][0]) != 0;
  return g;
}

// The fields of one written row; record_document fills one as a base and copies it per tax group,
// changing only the group, category, rate and amounts.
struct Row {
  std::string area, kind, source_id, type, side, category, rate, day, invoice_day;
  std::optional<std::string> company, refers_to, number, party, raw_country, vat_id;
  int group = 0;
  int64_t net = 0, tax = 0;
  bool small_business = false;
};

// Each row gets a fresh random id, so the rows are never matched by id across rebuilds; brutto is
// stored as net plus tax and regelstand as kRulesVersion. The 39 values must stay in the order of
// the column list.
Status insert(db::Session& s, const Row& r, const TaxBooking& b, const std::string& now) {
  auto q = s.query(
      "INSERT INTO steuer_buchungen (id, workspace_id, unternehmen_id, quelle, quelle_id, gruppe, beleg_typ, bezug_id, "
      "beleg, gegenpartei, seite, kategorie, satz, land, land_roh, land_klasse, ustid, kleinunternehmer, tag, "
      "rechnungstag, netto_cents, steuer_cents, brutto_cents, kz_basis, basis_cents, kz_steuer, kz_vorsteuer, "
      "geschuldet_cents, vorsteuer_cents, nicht_abziehbar_cents, euer_zeile, euer_cents, zm_art, oss_klasse, "
      "vorsteuer_gruppe, herkunft, hinweis, regelstand, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, "
      "?33, ?34, ?35, ?36, ?37, ?38, ?39)",
      {random_uuid(),
       r.area,
       opt(r.company),
       r.kind,
       r.source_id,
       int64_t{r.group},
       r.type,
       opt(r.refers_to),
       opt(r.number),
       opt(r.party),
       r.side,
       r.category,
       r.rate,
       opt(b.country),
       opt(r.raw_country),
       std::string(country_class_key(b.country_class)),
       opt(r.vat_id),
       int64_t{r.small_business ? 1 : 0},
       r.day,
       r.invoice_day,
       r.net,
       r.tax,
       r.net + r.tax,
       opt(b.kz_base),
       b.base_cents,
       opt(b.kz_tax),
       opt(b.kz_input),
       b.owed_cents,
       b.input_cents,
       b.not_deductible_cents,
       opt(b.euer_line),
       b.euer_cents,
       opt(b.zm_kind),
       opt(b.oss_class),
       opt(b.input_group),
       opt(b.origin),
       opt(b.note),
       int64_t{kRulesVersion},
       now});
  if (!q) return q.error();
  return ok_status();
}

// A missing key or a non-string value both give "", which the callers treat as absent.
std::string text_at(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// The documents' address form treats an empty country (and its German spellings) as DE.
std::string document_country(const std::string& raw) {
  const std::string c = normalize_country(raw);
  if (c == "D" || c == "DEUTSCHLAND" || c == "GERMANY") return "DE";
  return c;
}

// An integer rate gives e.g. "19", another number is written by the JSON dump, e.g. 5.5 gives
// "5.5", a string stays as it is, and anything else becomes "0".
std::string rate_text(const Json& rate) {
  if (rate.is_number_integer()) return std::to_string(rate.get<int64_t>());
  if (rate.is_number()) {
    std::string t = Json(rate.get<double>()).dump();
    return t;
  }
  return rate.is_string() ? rate.get<std::string>() : "0";
}

}  // namespace

// A missing document, a draft or any other kind returns success before the delete, so their stored
// rows, if any, are left untouched.
Status record_document(db::Session& s, const Clock& clock, const std::string& document_id) {
  auto r = s.query(
      "SELECT workspace_id, doc_type, status, number, issue_date, delivery_date, recipient, tax_groups, cancels_id "
      "FROM documents_fin WHERE id = ?1",
      {document_id});
  if (!r) return r.error();
  if (r->rows.empty()) return ok_status();
  const auto& c = r->rows[0];
  const std::string type = text_of(c[1]);
  if (text_of(c[2]) != "finalized" || (type != "invoice" && type != "credit_note" && type != "cancellation"))
    return ok_status();
  Row base;
  base.area = text_of(c[0]);
  base.kind = "dokument";
  base.source_id = document_id;
  base.type = type;
  base.side = "ausgang";
  base.number = optional_text(c[3]);
  base.invoice_day = text_of(c[4]);
  // The booking day is the delivery date when one is stored, else the issue date; invoice_day
  // always keeps the issue date.
  base.day = optional_text(c[5]).value_or(base.invoice_day);
  base.refers_to = optional_text(c[8]);
  const Json recipient = db::json_of(c[6], Json::object());
  // The party is the recipient's company, falling back to the name; if both are empty it stays
  // unset.
  std::string party = text_at(recipient, "company");
  if (party.empty()) party = text_at(recipient, "name");
  if (!party.empty()) base.party = party;
  const Json address =
      recipient.contains("address") && recipient["address"].is_object() ? recipient["address"] : Json::object();
  const std::string raw_country = text_at(address, "country");
  if (!raw_country.empty()) base.raw_country = raw_country;
  const std::string vat_id = text_at(recipient, "vat_id");
  if (!vat_id.empty()) base.vat_id = vat_id;
  // regime_of has to run before the delete below, because it reads the Kleinunternehmer flag from
  // this source's stored rows.
  auto regime = regime_of(s, base.area, document_id);
  if (!regime) return regime.error();
  base.company = regime->company;
  base.small_business = regime->small_business;
  std::string country = document_country(raw_country);
  // Only when neither a country nor a VAT id is given is the country set to DE; a VAT id with an
  // empty country leaves the country empty for classify.
  if (country.empty() && vat_id.empty()) country = "DE";

  if (auto del = s.query("DELETE FROM steuer_buchungen WHERE quelle = 'dokument' AND quelle_id = ?1", {document_id});
      !del)
    return del.error();
  const Json groups = db::json_of(c[7], Json::array());
  // A groups value that is not an array is an error, returned after this source's rows were
  // already deleted in the same session.
  if (!groups.is_array()) return make_error("P0001", "Die Steuergruppen des Belegs sind keine Liste.", document_id);
  // A credit note lowers the turnover: its positive groups count negated, and so does
  // the cancellation of a credit note (whose groups are the credit note's, negated).
  int64_t sign = type == "credit_note" ? -1 : 1;
  // A cancellation of an invoice, or one without refers_to, keeps the sign +1; e.g. a credit note
  // group with net 10000 is stored as -10000.
  if (type == "cancellation" && base.refers_to) {
    auto orig = s.query("SELECT doc_type FROM documents_fin WHERE id = ?1", {*base.refers_to});
    if (!orig) return orig.error();
    if (!orig->rows.empty() && text_of(orig->rows[0][0]) == "credit_note") sign = -1;
  }
  const std::string now = iso_timestamp(clock.now());
  // The group number is the position in the array, and non-object entries are skipped, so the
  // stored group numbers can have gaps.
  for (size_t i = 0; i < groups.size(); ++i) {
    const Json& g = groups[i];
    if (!g.is_object()) continue;
    Row row = base;
    row.group = static_cast<int>(i);
    row.category = text_at(g, "tax_category");
    row.rate = rate_text(g.value("rate", Json(0)));
    // A missing or non-integer net or tax counts as 0, not as an error.
    row.net = sign * (g.contains("net") && g["net"].is_number_integer() ? g["net"].get<int64_t>() : 0);
    row.tax = sign * (g.contains("tax") && g["tax"].is_number_integer() ? g["tax"].get<int64_t>() : 0);
    TaxSource src;
    src.side = Side::Out;
    // The year is the first four characters of the day; atoi yields 0 if they are not digits.
    src.year = std::atoi(row.day.substr(0, 4).c_str());
    src.category = row.category;
    src.rate = row.rate;
    src.net_cents = row.net;
    src.tax_cents = row.tax;
    src.country = country;
    src.vat_id = vat_id;
    src.small_business = regime->small_business;
    src.oss_active = regime->oss_active;
    // The first failing insert ends the loop and is returned; the groups already inserted stay in
    // the session.
    if (auto st = insert(s, row, classify(src), now); !st) return st;
  }
  return ok_status();
}

// Unconfirmed expenses and those with deleted_at set return success before the delete, so any rows
// stored for them stay.
Status record_expense(db::Session& s, const Clock& clock, const std::string& expense_id) {
  auto r = s.query(
      "SELECT e.workspace_id, e.confirmed_at, e.supplier, e.supplier_vat_id, e.supplier_country, e.invoice_number, "
      "e.expense_date, e.net_cents, e.tax_cents, e.tax_category, e.steuersatz, e.deductible_percent, e.is_private, "
      "a.code, a.name, a.euer_line, e.reverses_id, e.deleted_at, e.description FROM expenses e "
      "LEFT JOIN accounts a ON a.id = e.account_id WHERE e.id = ?1",
      {expense_id});
  if (!r) return r.error();
  if (r->rows.empty()) return ok_status();
  const auto& c = r->rows[0];
  if (!optional_text(c[1]) || optional_text(c[17])) return ok_status();
  Row row;
  row.area = text_of(c[0]);
  row.kind = "ausgabe";
  row.source_id = expense_id;
  row.type = "expense";
  row.side = "eingang";
  row.party = optional_text(c[2]);
  // Without a supplier the description stands in as the party.
  if (!row.party) row.party = optional_text(c[18]);
  row.vat_id = optional_text(c[3]);
  row.raw_country = optional_text(c[4]);
  row.number = optional_text(c[5]);
  row.day = row.invoice_day = text_of(c[6]);
  row.net = int_of(c[7]);
  row.tax = int_of(c[8]);
  row.category = text_of(c[9]);
  row.refers_to = optional_text(c[16]);
  auto regime = regime_of(s, row.area, expense_id);
  if (!regime) return regime.error();
  row.company = regime->company;
  row.small_business = regime->small_business;

  TaxSource src;
  src.side = Side::In;
  src.year = std::atoi(row.day.substr(0, 4).c_str());
  src.category = row.category;
  // Reverse charge and acquisitions use the rate stored on the expense, "19" if none; all other
  // categories look up the company's dated rate in hundredths of a percent.
  if (row.category == "reverse_charge" || row.category == "intra_community_acquisition") {
    src.rate = optional_text(c[10]).value_or("19");
  } else {
    // The dated rate of the category on the invoice date (16 % in late 2020).
    auto rate = s.query(
        "SELECT CAST(round(t.rate * 100) AS bigint) FROM tax_rates t JOIN workspaces w ON w.unternehmen_id = "
        "t.unternehmen_id WHERE w.id = ?1 AND t.category = ?2 AND t.valid_from <= ?3 AND (t.valid_to IS NULL OR "
        "t.valid_to >= ?3) ORDER BY t.valid_from DESC LIMIT 1",
        {row.area, row.category, row.day});
    if (!rate) return rate.error();
    // Without a matching dated rate, standard falls back to 1900, reduced to 700 and every other
    // category to 0.
    int64_t h = row.category == "standard" ? 1900 : row.category == "reduced" ? 700 : 0;
    if (!rate->rows.empty()) h = int_of(rate->rows[0][0]);
    // Whole rates print without decimals, e.g. 1600 gives "16"; otherwise the quotient is dumped,
    // e.g. 550 gives "5.5", matching rate_text for documents.
    src.rate = h % 100 == 0 ? std::to_string(h / 100) : Json(static_cast<double>(h) / 100.0).dump();
  }
  row.rate = src.rate;
  src.net_cents = row.net;
  src.tax_cents = row.tax;
  src.country = row.raw_country.value_or("");
  src.vat_id = row.vat_id.value_or("");
  src.small_business = regime->small_business;
  src.deductible_percent = static_cast<int>(int_of(c[11]));
  src.is_private = int_of(c[12]) != 0;
  src.account_code = text_of(c[13]);
  const std::string account_name = text_of(c[14]);
  std::string lower;
  // Only ASCII letters are lowered, e.g. "Bewirtungskosten" becomes "bewirtungskosten" and sets
  // entertainment; umlauts stay as they are.
  for (char ch : account_name) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  src.entertainment = lower.find("bewirtung") != std::string::npos;
  src.euer_line = text_of(c[15]);
  // The delete comes after every read, including regime_of, and just before the single insert.
  if (auto del = s.query("DELETE FROM steuer_buchungen WHERE quelle = 'ausgabe' AND quelle_id = ?1", {expense_id});
      !del)
    return del.error();
  return insert(s, row, classify(src), iso_timestamp(clock.now()));
}

// The count includes every source handed to record_document or record_expense, also those that
// write no rows; the first error aborts and no count is returned.
Result<int64_t> rebuild_all(db::Session& s, const Clock& clock) {
  int64_t count = 0;
  auto docs = s.query(
      "SELECT id FROM documents_fin WHERE status = 'finalized' AND doc_type IN ('invoice', 'credit_note', "
      "'cancellation') ORDER BY workspace_id, chain_seq");
  if (!docs) return docs.error();
  for (const auto& d : docs->rows) {
    if (auto st = record_document(s, clock, text_of(d[0])); !st) return st.error();
    ++count;
  }
  auto exps = s.query("SELECT id FROM expenses WHERE confirmed_at IS NOT NULL ORDER BY workspace_id, chain_seq");
  if (!exps) return exps.error();
  for (const auto& e : exps->rows) {
    if (auto st = record_expense(s, clock, text_of(e[0])); !st) return st.error();
    ++count;
  }
  return count;
}

}  // namespace velkor::books::tax
