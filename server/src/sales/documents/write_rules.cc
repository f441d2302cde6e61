/*
 * Checks the writes that reach the document tables through /rest and declares how each of those
 * tables can be reached. table_rules builds one TableRule per table. Each rule names the columns
 * the server sets and those fixed after insert, switches off insert, update or delete where
 * needed, and attaches one of the check functions. A check receives a WriteCheck holding the
 * operation, the written values, the touched row ids, the session and the caller's access. It
 * returns on the first refusal, so a write touching several rows fails as a whole when any one of
 * them fails.
 */
#include "sales/documents/write_rules.h"

#include <regex>

#include "platform/kit/tables.h"
#include "platform/rest/access.h"
#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/numbering.h"
#include "sales/documents/engine/tax_rates.h"
#include "sales/documents/rows.h"

namespace velkor::sales::documents {
namespace {

using rest::WriteCheck;
using rest::WriteOp;

// Shared refusal for updating a finalised document; deleting one gets its own message in
// check_document.
const Error kFrozen =
    make_error("42501", "Dieser Beleg ist finalisiert und lässt sich nicht mehr ändern — Korrektur nur per Storno.");

// The rows a write touches, selected by their locators.
Result<db::Rows> touched(const WriteCheck& w, const std::string& table, const std::string& columns) {
  // Matches each row's dialect-specific locator against the JSON list of w.rowids bound as ?1, so
  // one query covers any number of touched rows. Rows that no longer exist simply don't come back,
  // and so they pass every loop over the result.
  const auto& d = w.session.dialect();
  return w.session.query("SELECT " + columns + " FROM " + table + " WHERE " + d.in_json_array(d.row_locator(), "?1"),
                         {db::locator_list(w.rowids)});
}

// Returns the status text of one document and, when area is given, writes its workspace_id there.
// A missing document is an error (23503) rather than an empty status, so callers never mistake a
// vanished parent for a draft.
Result<std::string> document_status(db::Session& s, const std::string& id, std::string* area = nullptr) {
  auto r = s.query("SELECT status, workspace_id FROM documents_fin WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("23503", "Diesen Beleg gibt es nicht mehr.");
  if (area) *area = text_of(r->rows[0][1]);
  return text_of(r->rows[0][0]);
}

// A contact or firm may only be linked from the address book of the document's area.
Status same_book(const WriteCheck& w, const std::string& area, const char* column, const char* table) {
  auto it = w.values.find(column);
  // A column that is absent or not a string, for example null, needs no check, so these writes
  // always pass here.
  if (it == w.values.end() || !it->is_string()) return ok_status();
  // The linked row qualifies when it belongs to the same company as the area. For an area without
  // a company, it qualifies only when it was created in that very area: an area with
  // unternehmen_id U accepts any contact of U, while a company-less area W accepts only contacts
  // whose workspace_id is W.
  auto r = w.session.query(
      std::string("SELECT 1 FROM ") + table +
          " t JOIN workspaces w ON w.id = ?2 WHERE t.id = ?1 AND "
          "(t.unternehmen_id = w.unternehmen_id OR (w.unternehmen_id IS NULL AND t.workspace_id = w.id))",
      {it->get<std::string>(), area});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("42501", "Dieser Empfänger gehört nicht zu diesem Adressbuch.");
  return ok_status();
}

Status check_document(const WriteCheck& w) {
  if (w.op == WriteOp::Insert) {
    const std::string area = w.values.value("workspace_id", std::string());
    const std::string kind = w.values.value("doc_type", std::string());
    // Cancellation documents are refused on every direct insert through this route, whatever else
    // is written.
    if (kind == "cancellation")
      return make_error("42501", "Storno-Belege entstehen nur durch „Stornieren“ eines finalisierten Belegs.");
    // Built-in kinds pass at once; any other kind must exist as a key in document_types of the
    // same area, so a type defined in another area is refused.
    if (!engine::find_built_in_kind(kind)) {
      auto r = w.session.query("SELECT 1 FROM document_types WHERE workspace_id = ?1 AND key = ?2", {area, kind});
      if (!r) return r.error();
      if (r->rows.empty()) return make_error("22023", "Diesen Belegtyp gibt es in diesem Bereich nicht.", kind);
    }
    // The contact is checked before the company, and the first refusal is returned.
    if (auto st = same_book(w, area, "contact_id", "contacts"); !st) return st;
    return same_book(w, area, "company_id", "companies");
  }
  // Update and delete: read the status, area and creator of every touched row.
  auto rows = touched(w, "documents_fin", "status, workspace_id, user_id");
  if (!rows) return rows.error();
  for (const auto& r : rows->rows) {
    // One finalised row refuses the whole write, whatever the state of the other touched rows.
    if (text_of(r[0]) == "finalized") {
      if (w.op == WriteOp::Delete)
        return make_error("42501", "Finalisierte Belege werden nie gelöscht — Korrektur nur per Storno.");
      return kFrozen;
    }
    // A draft is discarded by the person who made it, or by someone who may finalise.
    if (w.op == WriteOp::Delete && optional_text(r[2]) != w.access.caller().user_id &&
        !w.access.area_permits(text_of(r[1]), "invoices", rest::Action::Finalize))
      return make_error(
          "42501", "Diesen Entwurf hat jemand anderes angelegt — verwerfen darf ihn, wer Belege finalisieren darf.");
    // An update may relink the recipient, so each row is checked against that row's own stored
    // area.
    if (w.op == WriteOp::Update) {
      if (auto st = same_book(w, text_of(r[1]), "contact_id", "contacts"); !st) return st;
      if (auto st = same_book(w, text_of(r[1]), "company_id", "companies"); !st) return st;
    }
  }
  return ok_status();
}

Status check_item(const WriteCheck& w) {
  // Built on each call; inserts, updates and deletes all return this same text for a finalised
  // parent.
  const Error frozen = make_error("42501", "Die Positionen eines finalisierten Belegs lassen sich nicht mehr ändern.");
  if (w.op == WriteOp::Insert) {
    std::string area;
    // Insert: the parent comes from the written document_id. An empty or unknown id ends in the
    // not-found error of document_status.
    auto status = document_status(w.session, w.values.value("document_id", std::string()), &area);
    if (!status) return status.error();
    if (*status == "finalized") return frozen;
    // The item's workspace_id must equal its document's, so an item can't be attached to a
    // document of another area.
    if (area != w.values.value("workspace_id", std::string()))
      return make_error("42501", "Die Position gehört nicht zu einem Beleg dieses Bereichs.");
    return ok_status();
  }
  // Update and delete: each touched item's parent is looked up on its own, and the first finalised
  // parent refuses the write.
  auto rows = touched(w, "document_items", "document_id");
  if (!rows) return rows.error();
  for (const auto& r : rows->rows) {
    auto status = document_status(w.session, text_of(r[0]));
    if (!status) return status.error();
    if (*status == "finalized") return frozen;
  }
  return ok_status();
}

// New money is above 0; a counter-booking is the negative of one earlier payment of
// the same document, with a reason. Nothing booked changes or goes away (GoBD). A
// payment above what is open is booked only when the person confirmed it.
Status check_payment(const WriteCheck& w) {
  // Payments only grow: updates and deletes are refused before anything is read.
  if (w.op == WriteOp::Update)
    return make_error("42501", "Eine gebuchte Zahlung lässt sich nicht mehr ändern — Korrektur per Gegenbuchung.");
  if (w.op == WriteOp::Delete)
    return make_error("42501", "Eine gebuchte Zahlung lässt sich nicht mehr löschen — Korrektur per Gegenbuchung.");
  const std::string document_id = w.values.value("document_id", std::string());
  // documents_view supplies the open amount and the cancellation flag alongside the status and
  // kind.
  auto r = w.session.query(
      "SELECT status, is_cancelled, workspace_id, open_cents, doc_type FROM documents_view "
      "WHERE id = ?1",
      {document_id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("23503", "Diesen Beleg gibt es nicht mehr.");
  const auto& doc = r->rows[0];
  // The area check comes before any status check, so a mismatched area always gets this message.
  if (text_of(doc[2]) != w.values.value("workspace_id", std::string()))
    return make_error("42501", "Die Zahlung gehört nicht zu einem Beleg dieses Bereichs.");
  if (text_of(doc[0]) != "finalized")
    return make_error("P0001", "Zahlungen lassen sich erst zu einem finalisierten Beleg erfassen.");
  if (text_of(doc[4]) == "cancellation")
    return make_error("P0001", "Zu einem Storno-Beleg wird keine Zahlung erfasst — sie gehört zur Rechnung.");
  // The amount must be a JSON integer, non-zero and within ±kMaxSafeCents. A float such as 12.5,
  // or a numeric string, is refused.
  const Json amount = w.values.value("amount_cents", Json());
  if (!amount.is_number_integer() || amount.get<int64_t>() == 0 || amount.get<int64_t>() > kMaxSafeCents ||
      amount.get<int64_t>() < -kMaxSafeCents)
    return make_error("22023", "Der Betrag muss ein ganzzahliger Cent-Betrag sein, nicht 0.");
  const int64_t cents = amount.get<int64_t>();

  const Json corrects = w.values.value("corrects_id", Json());
  // No corrects_id: this is new money, which must be positive.
  if (corrects.is_null()) {
    if (cents < 0)
      return make_error("22023", "Der Betrag muss über 0 sein. Eine falsche Buchung korrigierst du per Gegenbuchung.");
    // is_cancelled only blocks new money; counter-bookings further down are not checked against
    // it.
    if (int_of(doc[1]) != 0) return make_error("P0001", "Zu einem stornierten Beleg wird keine Zahlung erfasst.");
    // Only a payment strictly greater than the open amount needs confirmation. With 5000 open,
    // 6000 is refused unless the flag is true, while 5000 passes.
    if (cents > int_of(doc[3]) && w.values.value("ueberzahlung_bestaetigt", false) != true)
      return make_error("P0001",
                        "Die Zahlung ist höher als der offene Betrag. Bitte die Überzahlung ausdrücklich bestätigen.");
    return ok_status();
  }
  // Counter-booking: a reason with at least one non-whitespace character is required before the id
  // of the reversed payment is even looked at.
  const Json reason = w.values.value("grund", Json());
  if (!reason.is_string() || reason.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
    return make_error("22023", "Bitte einen Grund für die Gegenbuchung angeben.");
  if (!corrects.is_string()) return make_error("22023", "Die zu korrigierende Zahlung fehlt.");
  // The original is found only within the same document, together with its own corrects_id and the
  // number of payments that already reverse it.
  auto original = w.session.query(
      "SELECT p.amount_cents, p.corrects_id, (SELECT count(*) FROM payments c WHERE c.corrects_id = p.id) "
      "FROM payments p WHERE p.id = ?1 AND p.document_id = ?2",
      {corrects.get<std::string>(), document_id});
  if (!original) return original.error();
  if (original->rows.empty()) return make_error("23503", "Diese Zahlung gibt es zu diesem Beleg nicht.");
  const auto& o = original->rows[0];
  // A counter-booking can't itself be reversed, and each payment is reversed at most once.
  if (optional_text(o[1])) return make_error("P0001", "Eine Gegenbuchung wird nicht noch einmal gegengebucht.");
  if (int_of(o[2]) > 0) return make_error("P0001", "Diese Zahlung wurde bereits gegengebucht.");
  // The reversal must be the exact negative: an original of 18250 allows only -18250, so partial
  // corrections are refused.
  if (int_of(o[0]) != -cents)
    return make_error("22023",
                      "Eine Gegenbuchung hebt die Zahlung in voller Höhe auf — buche danach den richtigen "
                      "Betrag neu.");
  return ok_status();
}

Status check_range(const WriteCheck& w) {
  // Deletes are refused here as well as by the rule's deletable flag.
  if (w.op == WriteOp::Delete) return make_error("42501", "Nummernkreise werden nicht gelöscht.");
  // A written pattern must be text and pass engine::check_pattern, on insert and update alike.
  if (w.values.contains("pattern")) {
    const Json& p = w.values["pattern"];
    if (!p.is_string()) return make_error("22023", "Das Nummernmuster muss ein Text sein.");
    if (auto st = engine::check_pattern(p.get<std::string>()); !st) return make_error("22023", st.error().message);
  }
  if (w.op == WriteOp::Insert) {
    const std::string kind = w.values.value("doc_type", std::string());
    // Only built-in kinds get a number range; custom types number through their own pattern.
    if (!engine::find_built_in_kind(kind))
      return make_error("22023",
                        "Nummernkreise gibt es für die eingebauten Belegarten; eigene Typen zählen mit ihrem Muster.");
    return ok_status();
  }
  // Update: each touched range is rebuilt as an engine row, so the engine judges any change
  // against the stored counter and start value.
  auto rows = touched(w, "number_ranges", "id, doc_type, year, pattern, current_value, startwert");
  if (!rows) return rows.error();
  for (const auto& r : rows->rows) {
    engine::NumberRangeRow range{text_of(r[0]), text_of(r[1]), static_cast<int>(int_of(r[2])),
                                 text_of(r[3]), int_of(r[4]),  int_of(r[5])};
    if (w.values.contains("current_value")) {
      const Json& v = w.values["current_value"];
      if (!v.is_number_integer()) return make_error("22023", "Die letzte vergebene Nummer muss eine ganze Zahl sein.");
      // The engine decides whether the new counter is allowed; its refusal text is passed on under
      // P0001.
      if (auto st = engine::check_counter_change(range, v.get<int64_t>()); !st)
        return make_error("P0001", st.error().message);
    }
    if (w.values.contains("startwert")) {
      const Json& v = w.values["startwert"];
      if (!v.is_number_integer()) return make_error("22023", "Der Startwert muss eine ganze Zahl sein.");
      // Resending the unchanged start value skips the engine check, so only real changes can be
      // refused.
      if (v.get<int64_t>() != range.startwert)
        if (auto st = engine::check_startwert_change(range, v.get<int64_t>()); !st)
          return make_error("P0001", st.error().message);
    }
  }
  return ok_status();
}

Result<std::optional<CivilDate>> date_value(const Json& v) {
  // null gives an empty optional; non-strings and unparseable text are errors carrying the
  // parser's message.
  if (v.is_null()) return std::optional<CivilDate>();
  if (!v.is_string()) return make_error("22023", "Ungültiges Datum.");
  auto d = parse_date(v.get<std::string>());
  if (!d) return make_error("22023", d.error().message);
  return std::optional<CivilDate>(*d);
}

// Periods of one category never overlap: every day has at most one rate.
Status check_tax_rate(const WriteCheck& w) {
  // Deleting a rate is always allowed; only inserts and updates can create an overlap.
  if (w.op == WriteOp::Delete) return ok_status();
  std::vector<Json> candidates;
  std::string company;
  if (w.op == WriteOp::Insert) {
    // Insert: the written values are the one candidate as they stand.
    candidates.push_back(w.values);
    company = w.values.value("unternehmen_id", std::string());
  } else {
    // Update: each touched row is turned into the JSON it will have after the write, with the
    // stored fields overlaid by the written ones. A partial update is therefore checked as the
    // full resulting row.
    auto rows = touched(w, "tax_rates", "id, category, rate, valid_from, valid_to, label, note, unternehmen_id");
    if (!rows) return rows.error();
    for (const auto& r : rows->rows) {
      Json row{{"id", text_of(r[0])},
               {"category", text_of(r[1])},
               {"rate", text_of(r[2])},
               {"valid_from", text_of(r[3])},
               {"valid_to", optional_text(r[4]) ? Json(text_of(r[4])) : Json()},
               {"label", text_of(r[5])}};
      for (const auto& [k, v] : w.values.items()) row[k] = v;
      candidates.push_back(row);
      // company takes each touched row's value in turn, and the existing rates below are loaded
      // for the last one.
      company = text_of(r[7]);
    }
  }
  // All of the company's rates are loaded, including rows being updated. Those rows keep their id
  // in the candidate, so the same id shows up on both sides.
  auto existing_rows = w.session.query(
      "SELECT id, category, rate, valid_from, valid_to, label FROM tax_rates WHERE unternehmen_id = ?1", {company});
  if (!existing_rows) return existing_rows.error();
  std::vector<engine::TaxRateRow> existing;
  for (const auto& r : existing_rows->rows) {
    engine::TaxRateRow t;
    t.id = text_of(r[0]);
    t.category = text_of(r[1]);
    t.rate = text_of(r[2]);
    // A stored date that fails to parse leaves the field at its default instead of failing the
    // write.
    if (auto d = parse_date(text_of(r[3]))) t.valid_from = *d;
    if (auto to = optional_text(r[4]))
      if (auto d = parse_date(*to)) t.valid_to = *d;
    t.label = text_of(r[5]);
    existing.push_back(std::move(t));
  }
  for (const Json& c : candidates) {
    engine::TaxRateRow t;
    t.id = c.value("id", std::string());
    // A missing category defaults to standard and must be a known tax category.
    t.category = c.value("category", std::string("standard"));
    if (!engine::find_tax_category(t.category)) return make_error("22023", "Diese Steuerkategorie gibt es nicht.");
    const Json rate = c.value("rate", Json());
    // A numeric rate is kept as its JSON text (9.12 becomes "9.12"), a string as it stands, and
    // anything else becomes empty text.
    t.rate = rate.is_number() ? rate.dump() : rate.is_string() ? rate.get<std::string>() : std::string();
    auto from = date_value(c.value("valid_from", Json()));
    if (!from) return from.error();
    // A period needs a start, so a missing or null valid_from refuses the write.
    if (!*from) return make_error("22023", "Es fehlt noch: ein Beginn des Zeitraums");
    t.valid_from = **from;
    auto to = date_value(c.value("valid_to", Json()));
    if (!to) return to.error();
    t.valid_to = *to;
    t.label = c.value("label", Json()).is_string() ? c["label"].get<std::string>() : std::string();
    // The first candidate the engine rejects refuses the write, with the engine's message under
    // P0001.
    if (auto st = engine::check_rate(existing, t); !st) return make_error("P0001", st.error().message);
  }
  return ok_status();
}

// Keys: lower-case letters, digits and "_", starting with a letter, 2 to 39 characters.
bool valid_key(const std::string& key) {
  // Static, so the pattern is compiled once. For example, "ab" and "rabatt_2" pass, while "a",
  // "2x" and "Ab" fail.
  static const std::regex kKey("^[a-z][a-z0-9_]{1,38}$");
  return std::regex_match(key, kKey);
}

Status check_document_type(const WriteCheck& w) {
  if (w.op == WriteOp::Delete) return ok_status();
  if (w.op == WriteOp::Insert) {
    const std::string key = w.values.value("key", std::string());
    if (!valid_key(key)) return make_error("22023", "Bitte einen Namen mit mindestens 2 Buchstaben.");
    // A custom key equal to a built-in kind is refused, since check_document looks up built-in
    // kinds first and would never reach the custom type.
    if (engine::find_built_in_kind(key)) return make_error("23505", "Diesen Typ gibt es schon.");
  }
  // The pattern and label checks run on inserts and updates whenever those fields are written.
  if (w.values.contains("number_pattern")) {
    const Json& p = w.values["number_pattern"];
    if (!p.is_string()) return make_error("22023", "Das Nummernmuster braucht einen Zähler wie {NNNN}.");
    if (auto st = engine::check_pattern(p.get<std::string>()); !st) return make_error("22023", st.error().message);
  }
  if (w.values.contains("label")) {
    const Json& l = w.values["label"];
    if (!l.is_string() || l.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
      return make_error("22023", "Die Bezeichnung darf nicht leer sein.");
  }
  return ok_status();
}

Status check_document_field(const WriteCheck& w) {
  // Field keys follow the same rule as type keys, checked only on insert.
  if (w.op == WriteOp::Insert && !valid_key(w.values.value("key", std::string())))
    return make_error("22023", "Bitte einen Feldnamen mit mindestens 2 Buchstaben.");
  // Only that options is an array is checked, not what its elements hold.
  if (w.values.contains("options") && !w.values["options"].is_array())
    return make_error("22023", "Die Auswahl muss eine Liste von Texten sein.");
  return ok_status();
}

Status check_recurring(const WriteCheck& w) {
  if (w.op == WriteOp::Delete) return ok_status();
  if (w.values.contains("template")) {
    const Json& t = w.values["template"];
    if (!t.is_array()) return make_error("22023", "Die Positionen des Abos müssen eine Liste sein.");
    // Each template line must be an object with a text description. A missing price counts as 0, a
    // missing quantity as 1 and a missing category as standard.
    for (const Json& line : t) {
      if (!line.is_object() || !line.value("description", Json()).is_string())
        return make_error("22023", "Jede Position des Abos braucht eine Beschreibung.");
      const Json price = line.value("unit_price_net_cents", Json(0));
      if (!price.is_number_integer())
        return make_error("22023", "Cent-Beträge müssen ganzzahlig sein, erhalten: " + price.dump());
      const Json qty = line.value("quantity", Json(1));
      // The quantity may be fractional but must be above 0: 0.5 passes, 0 and -1 fail.
      if (!qty.is_number() || qty.get<double>() <= 0) return make_error("22023", "Die Menge muss über 0 liegen.");
      const std::string cat = line.value("tax_category", std::string("standard"));
      if (!engine::find_tax_category(cat)) return make_error("22023", "Diese Steuerkategorie gibt es nicht.");
    }
  }
  // auto_send true with auto_finalize written as false is refused. When auto_finalize is absent
  // from the write, its stored value is not read.
  if (w.values.value("auto_send", false) && w.values.contains("auto_finalize") &&
      !w.values.value("auto_finalize", false))
    return make_error("22023", "Versenden geht nur zusammen mit automatischem Festschreiben.");
  std::string area = w.values.value("workspace_id", std::string());
  // Update: recipient links are checked against each touched row's stored area, not against a
  // written workspace_id.
  if (w.op == WriteOp::Update) {
    auto rows = touched(w, "recurring_invoices", "workspace_id");
    if (!rows) return rows.error();
    for (const auto& r : rows->rows) {
      if (auto st = same_book(w, text_of(r[0]), "contact_id", "contacts"); !st) return st;
      if (auto st = same_book(w, text_of(r[0]), "company_id", "companies"); !st) return st;
    }
    return ok_status();
  }
  // Insert: the area comes from the written workspace_id.
  if (auto st = same_book(w, area, "contact_id", "contacts"); !st) return st;
  return same_book(w, area, "company_id", "companies");
}

using kit::area_table;
using kit::company_table;

}  // namespace

// Returns the rules in a fixed order. Each table starts from kit::area_table or kit::company_table
// and is then adjusted field by field.
std::vector<rest::TableRule> table_rules() {
  std::vector<rest::TableRule> rules;

  rest::TableRule docs = area_table("documents_fin", "invoices");
  // These columns are filled by the server, which keeps numbering, totals, the hash chain,
  // cancellation links and dunning state out of client writes.
  docs.server_set = {"id",
                     "user_id",
                     "status",
                     "number",
                     "recipient",
                     "issuer",
                     "total_net_cents",
                     "total_tax_cents",
                     "total_gross_cents",
                     "tax_groups",
                     "legal_notes",
                     "finalized_at",
                     "hash",
                     "prev_hash",
                     "chain_seq",
                     "cancels_id",
                     "is_cancelled",
                     "cancelled_by_number",
                     "dunning_level",
                     "recurring_id",
                     "recurring_run",
                     "created_at",
                     "updated_at"};
  // Area, kind and currency are fixed after insert, so the kind and area checked at insert time
  // stay valid for the document's life.
  docs.immutable = {"workspace_id", "doc_type", "currency"};
  docs.check = check_document;
  rules.push_back(docs);

  rest::TableRule view = area_table("documents_view", "invoices");
  // Read-only here; check_payment reads status, cancellation and open amount from it.
  view.insertable = view.updatable = view.deletable = false;
  rules.push_back(view);

  rest::TableRule items = area_table("document_items", "invoices");
  // line_net_cents is server-set because it is derived from the line.
  items.server_set = {"id", "line_net_cents", "created_at", "updated_at"};
  items.immutable = {"workspace_id", "document_id"};
  items.check = check_item;
  rules.push_back(items);

  rest::TableRule payments = area_table("payments", "invoices");
  payments.server_set = {"id", "user_id", "created_at"};
  payments.limits = {{"grund", 500, "Grund"}};
  payments.check = check_payment;
  rules.push_back(payments);

  rest::TableRule relations = area_table("document_relations", "invoices");
  // Relations can be read through /rest but never written there.
  relations.insertable = relations.updatable = relations.deletable = false;
  rules.push_back(relations);

  rest::TableRule ranges = company_table("number_ranges", "");
  ranges.company_from_workspace = true;
  ranges.server_set = {"id", "unternehmen_id", "bereich_id", "created_at", "updated_at"};
  ranges.immutable = {"workspace_id", "doc_type", "year"};
  // Together with check_range's own refusal, this stops every delete of a range.
  ranges.deletable = false;
  ranges.check = check_range;
  rules.push_back(ranges);

  rest::TableRule rates = company_table("tax_rates", "");
  rates.company_from_workspace = true;
  rates.server_set = {"id", "unternehmen_id", "created_at", "updated_at"};
  rates.immutable = {"workspace_id"};
  rates.check = check_tax_rate;
  rules.push_back(rates);

  rest::TableRule types = area_table("document_types", "");
  types.server_set = {"id", "created_at"};
  types.immutable = {"workspace_id"};
  types.check = check_document_type;
  rules.push_back(types);

  rest::TableRule fields = area_table("document_fields", "");
  fields.server_set = {"id", "created_at"};
  fields.immutable = {"workspace_id"};
  fields.check = check_document_field;
  rules.push_back(fields);

  rest::TableRule recurring = area_table("recurring_invoices", "invoices");
  recurring.server_set = {"id", "last_run_at", "last_error", "created_at", "updated_at"};
  recurring.immutable = {"workspace_id"};
  recurring.check = check_recurring;
  rules.push_back(recurring);

  // Layouts are read by every member of the company; they are written only through
  // dokument_layout_speichern, which picks the level and checks the right there.
  rest::TableRule layouts = company_table("document_layouts", "");
  layouts.insertable = layouts.updatable = layouts.deletable = false;
  rules.push_back(layouts);
  return rules;
}

}  // namespace velkor::sales::documents
