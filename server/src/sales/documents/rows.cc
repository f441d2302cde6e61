/*
 * Maps document data between the database and the engine records. Readers turn documents_fin,
 * document_items, areas, tax rates, contacts and firms into DocumentRow, ItemRow, AreaContext and
 * JSON, and writers insert new drafts and their lines. All of them use the caller's session, so
 * they run inside its transaction. Dates are read from the first ten characters of their text. A
 * null or unreadable date becomes an empty optional rather than an error, and so does a missing
 * contact or firm row.
 */
#include "sales/documents/rows.h"

#include <set>

#include "common/json_reader.h"
#include "sales/documents/engine/number_text.h"

namespace velkor::sales::documents {
namespace {

// The columns that view_row parses as JSON or turns into booleans; every other column is text
// unless its name marks an integer.
const std::set<std::string, std::less<>> kJsonColumns{"recipient", "issuer",     "custom_fields",
                                                      "design",    "tax_groups", "legal_notes"};
const std::set<std::string, std::less<>> kBoolColumns{"is_cancelled"};

// Reads the leading YYYY-MM-DD part of a text value, so a full timestamp also works. Null, text
// shorter than 10 characters, or text that does not parse gives nullopt.
std::optional<CivilDate> date_of(const db::Value& v) {
  auto t = optional_text(v);
  if (!t || t->size() < 10) return std::nullopt;
  auto d = parse_date(std::string_view(*t).substr(0, 10));
  if (!d) return std::nullopt;
  return *d;
}

// The letterhead: the company's data object with name and legal form from its row;
// an area with its own letterhead overrides with its non-empty values.
Json issuer_of(const db::Value& company_json, const db::Value& company_name, const db::Value& legal_form,
               const db::Value& level, const db::Value& area_sender) {
  Json issuer = json_of(company_json, Json::object());
  if (!issuer.is_object()) issuer = Json::object();
  // The company row's name is used only when the data object has no non-empty string name.
  // legal_form is added only when the key is missing entirely, so an existing empty value stays.
  if (!issuer.contains("name") || !issuer["name"].is_string() || issuer["name"].get<std::string>().empty())
    if (auto n = optional_text(company_name)) issuer["name"] = *n;
  if (!issuer.contains("legal_form"))
    if (auto f = optional_text(legal_form)) issuer["legal_form"] = *f;
  // At level "bereich", every sender value that is neither null nor an empty string overrides,
  // including non-string values such as numbers or false.
  if (text_of(level) == "bereich") {
    Json own = json_of(area_sender, Json::object());
    if (own.is_object())
      for (auto& [k, v] : own.items())
        if (!(v.is_null() || (v.is_string() && v.get<std::string>().empty()))) issuer[k] = v;
  }
  issuer.erase("logo");  // pictures stay out of the frozen record
  issuer.erase("doc_design");
  return issuer;
}

}  // namespace

// Writers use this for date columns: nullopt stays nullopt, which insert_document turns into NULL.
std::optional<std::string> date_text(const std::optional<CivilDate>& d) {
  if (!d) return std::nullopt;
  return format_iso(*d);
}

// The order here is fixed: load_document reads the result by position, from c[0] id to c[25]
// prev_hash, so any change must be mirrored there.
const std::string& document_columns() {
  static const std::string kColumns =
      "id, workspace_id, doc_type, status, number, contact_id, company_id, recipient, issuer, issue_date, "
      "delivery_date, due_date, intro, outro, payment_terms, custom_fields, design, currency, total_net_cents, "
      "total_tax_cents, total_gross_cents, tax_groups, legal_notes, finalized_at, hash, prev_hash";
  return kColumns;
}

Result<DocumentRow> load_document(db::Session& s, const std::string& id, bool lock) {
  std::string sql = "SELECT " + document_columns() + " FROM documents_fin WHERE id = ?1";
  if (lock) sql += s.dialect().for_update();
  auto r = s.query(sql, {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Beleg gibt es nicht mehr.");
  const auto& c = r->rows[0];
  DocumentRow d;
  d.id = text_of(c[0]);
  d.workspace_id = text_of(c[1]);
  d.doc_type = text_of(c[2]);
  d.status = text_of(c[3]);
  d.number = optional_text(c[4]);
  d.contact_id = optional_text(c[5]);
  d.company_id = optional_text(c[6]);
  d.recipient = json_of(c[7], Json::object());
  d.issuer = json_of(c[8], Json::object());
  d.issue_date = date_of(c[9]);
  d.delivery_date = date_of(c[10]);
  d.due_date = date_of(c[11]);
  d.intro = optional_text(c[12]);
  d.outro = optional_text(c[13]);
  d.payment_terms = optional_text(c[14]);
  d.custom_fields = json_of(c[15], Json::object());
  d.design = json_of(c[16], Json::object());
  d.currency = text_of(c[17]);
  d.total_net_cents = Cents(int_of(c[18]));
  d.total_tax_cents = Cents(int_of(c[19]));
  d.total_gross_cents = Cents(int_of(c[20]));
  // Tax groups that the engine cannot read make the whole load fail.
  auto groups = engine::tax_groups_from_json(json_of(c[21], Json::array()));
  if (!groups) return groups.error();
  d.tax_groups = *groups;
  Json notes = json_of(c[22], Json::array());
  // Entries in legal_notes that are not strings are dropped.
  if (notes.is_array())
    for (const Json& n : notes)
      if (n.is_string()) d.legal_notes.push_back(n.get<std::string>());
  d.finalized_at = optional_text(c[23]);
  d.hash = optional_text(c[24]);
  d.prev_hash = optional_text(c[25]);
  return d;
}

Result<std::vector<ItemRow>> load_items(db::Session& s, const std::string& document_id) {
  // Sorted by position with id as tie-breaker, so items that share a position still come back in a
  // stable order.
  auto r = s.query(
      "SELECT id, position, description, quantity, unit, unit_price_net_cents, discount_percent, tax_category, "
      "line_net_cents FROM document_items WHERE document_id = ?1 ORDER BY position, id",
      {document_id});
  if (!r) return r.error();
  std::vector<ItemRow> items;
  for (const auto& c : r->rows) {
    ItemRow i;
    i.id = text_of(c[0]);
    i.position = static_cast<int>(int_of(c[1]));
    i.description = text_of(c[2]);
    i.quantity = text_of(c[3]);
    i.unit = text_of(c[4]);
    i.unit_price_net_cents = Cents(int_of(c[5]));
    i.discount_percent = text_of(c[6]);
    i.tax_category = text_of(c[7]);
    i.line_net_cents = Cents(int_of(c[8]));
    items.push_back(std::move(i));
  }
  return items;
}

Result<AreaContext> load_area(db::Session& s, const std::string& area_id) {
  // The LEFT JOIN lets an area without a company still load; company_id then stays empty and the
  // company settings keep their defaults.
  auto r = s.query(
      "SELECT w.unternehmen_id, u.small_business, u.small_business_note, u.taxation, u.default_payment_days, "
      "u.default_payment_terms, u.legal_form, u.company, u.name, w.beleg_ebene, w.beleg_absender, "
      "w.eigener_nummernkreis, w.nummernkreis_praefix "
      "FROM workspaces w LEFT JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = ?1",
      {area_id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  const auto& c = r->rows[0];
  AreaContext a;
  a.area_id = area_id;
  a.company_id = optional_text(c[0]);
  if (a.company_id) {
    a.company.small_business = int_of(c[1]) != 0;
    a.company.small_business_note = optional_text(c[2]);
    a.company.taxation = text_of(c[3]);
    a.company.default_payment_days = static_cast<int>(int_of(c[4]));
    a.company.default_payment_terms = optional_text(c[5]);
    a.company.legal_form = text_of(c[6]);
  }
  // Column c[6] (legal form) feeds both the settings and the letterhead. The letterhead is built
  // even without a company, and then it can come only from the area's own sender at level
  // "bereich".
  a.issuer = issuer_of(c[7], c[8], c[6], c[9], c[10]);
  a.own_range = int_of(c[11]) != 0;
  a.prefix = text_of(c[12]);
  return a;
}

Result<std::vector<TaxRateRow>> load_tax_rates(db::Session& s, const AreaContext& area) {
  // The company's rates when the area has a company; otherwise only the rates stored on the area
  // itself and not tied to any company.
  auto r = area.company_id ? s.query(
                                 "SELECT id, category, rate, valid_from, valid_to, label, note FROM tax_rates "
                                 "WHERE unternehmen_id = ?1 ORDER BY category, valid_from",
                                 {*area.company_id})
                           : s.query(
                                 "SELECT id, category, rate, valid_from, valid_to, label, note FROM tax_rates "
                                 "WHERE workspace_id = ?1 AND unternehmen_id IS NULL ORDER BY category, valid_from",
                                 {area.area_id});
  if (!r) return r.error();
  std::vector<TaxRateRow> rates;
  for (const auto& c : r->rows) {
    TaxRateRow t;
    t.id = text_of(c[0]);
    t.category = text_of(c[1]);
    t.rate = text_of(c[2]);
    // An unreadable valid_from leaves the record's default, and a null or unreadable valid_to
    // stays empty.
    if (auto from = date_of(c[3])) t.valid_from = *from;
    t.valid_to = date_of(c[4]);
    t.label = text_of(c[5]);
    t.note = optional_text(c[6]);
    rates.push_back(std::move(t));
  }
  return rates;
}

Result<Json> current_recipient(db::Session& s, const DocumentRow& d) {
  Json out = Json::object();
  Json address = Json::object();
  // Copies only street, zip, city and country, and only when each is a non-empty string; other
  // keys and empty values are ignored.
  auto merge_address = [&](const db::Value& v) {
    Json a = json_of(v, Json::object());
    if (!a.is_object()) return;
    for (const char* k : {"street", "zip", "city", "country"})
      if (a.contains(k) && a[k].is_string() && !a[k].get<std::string>().empty()) address[k] = a[k];
  };
  // The document's own firm comes first; the contact's firm is used only when the document names
  // none.
  std::optional<std::string> firm = d.company_id;
  if (d.contact_id) {
    auto r = s.query("SELECT first_name, last_name, email, address, company_id FROM contacts WHERE id = ?1",
                     {*d.contact_id});
    if (!r) return r.error();
    // A contact id with no row is skipped without an error; the same holds for the firm below.
    if (!r->rows.empty()) {
      const auto& c = r->rows[0];
      std::string name = text_of(c[0]);
      std::string last = text_of(c[1]);
      // First and last name are joined by one space. Either may be empty, and when both are empty
      // the name key is left out.
      if (!last.empty()) name += (name.empty() ? "" : " ") + last;
      if (!name.empty()) out["name"] = name;
      if (auto e = optional_text(c[2]); e && !e->empty()) out["email"] = *e;
      merge_address(c[3]);
      if (!firm) firm = optional_text(c[4]);
    }
  }
  if (firm) {
    auto r = s.query("SELECT name, vat_id, address, leitweg_id FROM companies WHERE id = ?1", {*firm});
    if (!r) return r.error();
    if (!r->rows.empty()) {
      const auto& c = r->rows[0];
      // company is set whenever the firm row exists, even to an empty string.
      out["company"] = text_of(c[0]);
      if (auto v = optional_text(c[1]); v && !v->empty()) out["vat_id"] = *v;
      // The buyer reference of e-invoices to authorities (Leitweg-ID).
      if (auto v = optional_text(c[3]); v && !v->empty()) out["buyer_reference"] = *v;
      Json firm_address = json_of(c[2], Json::object());
      // A firm's address wins over the person's: the document goes to the firm.
      if (firm_address.is_object() && !firm_address.empty()) {
        // The person's address is dropped first so that its street never mixes with the firm's
        // city. If all of the firm's values are empty, the address ends up empty.
        address = Json::object();
        merge_address(c[2]);
      }
    }
  }
  // address is always present, at least as an empty object.
  out["address"] = address;
  return out;
}

Result<Json> view_row(db::Session& s, const std::string& id) {
  auto r = s.query("SELECT * FROM documents_view WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Beleg gibt es nicht mehr.");
  Json out = Json::object();
  for (size_t i = 0; i < r->columns.size(); ++i) {
    const std::string& name = r->columns[i];
    const db::Value& v = r->rows[0][i];
    if (std::holds_alternative<std::nullptr_t>(v)) {
      out[name] = nullptr;
    } else if (kJsonColumns.count(name)) {
      out[name] = json_of(v, Json());
    } else if (kBoolColumns.count(name)) {
      out[name] = int_of(v) != 0;
    } else if (name.ends_with("_cents") || name == "dunning_level" || name == "chain_seq") {
      out[name] = int_of(v);
    } else {
      out[name] = text_of(v);
    }
  }
  return out;
}

// Always inserts with status 'draft'. The number, totals, hashes and frozen recipient and issuer
// are not written here. recurring_id and recurring_run are the pair the recurring job looks up to
// avoid a second invoice for the same run date.
Status insert_document(db::Session& s, const DocumentRow& d, const std::string& now,
                       const std::optional<std::string>& cancels_id, const std::optional<std::string>& recurring_id,
                       const std::optional<std::string>& recurring_run) {
  auto opt = [](const std::optional<std::string>& v) { return v ? db::Value(*v) : db::Value(nullptr); };
  auto r = s.query(
      "INSERT INTO documents_fin (id, workspace_id, doc_type, status, contact_id, company_id, issue_date, "
      "delivery_date, due_date, intro, outro, payment_terms, custom_fields, design, cancels_id, recurring_id, "
      "recurring_run, created_at) VALUES (?1, ?2, ?3, 'draft', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
      "?16, ?17)",
      {d.id, d.workspace_id, d.doc_type, opt(d.contact_id), opt(d.company_id), opt(date_text(d.issue_date)),
       opt(date_text(d.delivery_date)), opt(date_text(d.due_date)), opt(d.intro), opt(d.outro), opt(d.payment_terms),
       d.custom_fields.dump(), d.design.dump(), opt(cancels_id), opt(recurring_id), opt(recurring_run), now});
  if (!r) return r.error();
  return ok_status();
}

// One INSERT per item in list order. The first failure returns at once and leaves the lines
// already inserted to the caller's transaction. line_net_cents is written exactly as the item
// holds it.
Status insert_items(db::Session& s, const std::string& area_id, const std::string& document_id,
                    const std::vector<ItemRow>& items, const std::string& now) {
  for (const ItemRow& i : items) {
    auto r = s.query(
        "INSERT INTO document_items (id, workspace_id, document_id, position, description, quantity, unit, "
        "unit_price_net_cents, discount_percent, tax_category, line_net_cents, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        {i.id, area_id, document_id, static_cast<int64_t>(i.position), i.description, i.quantity, i.unit,
         i.unit_price_net_cents.value(), i.discount_percent, i.tax_category, i.line_net_cents.value(), now});
    if (!r) return r.error();
  }
  return ok_status();
}

}  // namespace velkor::sales::documents
