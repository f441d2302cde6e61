/*
 * Turns a stored receipt file into an expense awaiting review. The handler checks sign-in and the
 * create right, then finds or makes the file row in a first write transaction. It reads the
 * receipt outside any transaction, and in a second write inserts the expense from whatever was
 * extracted and links the file to it. Because the file row commits before reading, a failed read
 * still leaves the file stored and an expense with zero amounts. failure turns errors from either
 * write into HTTP statuses.
 */
#include "books/receipt_intake.h"

#include "common/crypto.h"
#include "common/dates.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/caller.h"

namespace velkor::books {
namespace {

using rpc::FunctionAnswer;

FunctionAnswer failure(const Error& e) {
  // "42501" maps to 403, "P0001" and "22023" to 422, and any other code, including database
  // errors, to 500; only the message reaches the client.
  const int status = e.code == "42501" ? 403 : e.code == "P0001" || e.code == "22023" ? 422 : 500;
  return {status, Json{{"error", e.message}}};
}

// A missing key and a non-string value both give an empty string, which the handler treats as not
// given.
std::string field(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The file row for a stored object of the area's folder, made when there is none.
Result<std::string> file_for_key(db::Session& s, const std::string& area, const std::string& key,
                                 const std::string& name, const std::string& now) {
  // The key must begin with the area id and a slash, so objects in other areas' folders are
  // refused before any lookup; rfind at position 0 matches only a prefix.
  if (key.rfind(area + "/", 0) != 0)
    return make_error("P0001", "Der Anhang liegt nicht in der Ablage dieses Bereichs.");
  auto known =
      s.query("SELECT id FROM files WHERE workspace_id = ?1 AND storage_key = ?2 AND deleted_at IS NULL", {area, key});
  if (!known) return known.error();
  // An existing, undeleted file row for the same key is reused, so repeating the call with that
  // key creates no second file row.
  if (!known->rows.empty()) return db::text_of(known->rows[0][0]);
  auto object = s.query(
      "SELECT content_type, size_bytes FROM storage_objects WHERE bucket = 'documents' AND key = ?1 AND "
      "workspace_id = ?2",
      {key, area});
  if (!object) return object.error();
  if (object->rows.empty()) return make_error("P0001", "Der Anhang ließ sich nicht laden (404).");
  // Without a given name, the last path segment is used: "area/inbox/bill.pdf" becomes "bill.pdf".
  // The prefix check guarantees at least one slash.
  std::string file_name = name.empty() ? key.substr(key.rfind('/') + 1) : name;
  if (file_name.size() > 500) file_name.resize(500);
  // The row takes its MIME type and size from the storage object and starts with entity_type
  // 'expense' but no entity_id; the handler's second transaction sets that.
  const std::string id = random_uuid();
  auto ins = s.query(
      "INSERT INTO files (id, workspace_id, entity_type, name, storage_key, mime_type, size_bytes, created_at) "
      "VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7)",
      {id, area, file_name, key, object->rows[0][0], object->rows[0][1], now});
  if (!ins) return ins.error();
  return id;
}

// 0 findings give the plain text, 1 the singular "Hinweis", and 3 give "3 Hinweise".
std::string hint_text(size_t findings) {
  if (findings == 0) return "Als Ausgabe angelegt — zu prüfen";
  return "Als Ausgabe angelegt (zu prüfen) — " + std::to_string(findings) +
         (findings == 1 ? " Hinweis, siehe Ausgaben" : " Hinweise, siehe Ausgaben");
}

// Only integer JSON numbers are taken; floats, strings and absent keys give 0, so a receipt
// without amounts becomes an expense of 0 cents.
db::Value cents_or_zero(const Json& extraction, const char* key) {
  auto it = extraction.find(key);
  return it != extraction.end() && it->is_number_integer() ? db::Value(it->get<int64_t>()) : db::Value(int64_t{0});
}

// A default-constructed Value stands for null here, and the handler tests for it with index() ==
// 0.
db::Value text_or_null(const Json& extraction, const char* key) {
  auto it = extraction.find(key);
  return it != extraction.end() && it->is_string() ? db::Value(it->get<std::string>()) : db::Value();
}

}  // namespace

FunctionAnswer ausgabe_aus_anhang(const receipts::ReceiptServices& services, rpc::FunctionContext& ctx,
                                  const Json& body) {
  if (!kit::signed_in(ctx.access)) return {401, Json{{"error", "Keine Berechtigung für diese Aktion."}}};
  const std::string area = field(body, "workspace_id");
  if (area.empty()) return {400, Json{{"error", "workspace_id fehlt."}}};
  if (!ctx.access.area_permits(area, "expenses", rest::Action::Create))
    return {403, Json{{"error", "Ausgaben anlegen darfst du in diesem Bereich nicht."}}};
  const std::string key = field(body, "storage_key");
  const std::string given_file = field(body, "file_id");
  if (key.empty() && given_file.empty()) return {400, Json{{"error", "storage_key oder file_id fehlt."}}};

  // The file row first, so a receipt that cannot be read is kept all the same.
  std::string file = given_file;
  // Given a file_id, the row is only checked to exist, be undeleted and belong to this area; given
  // a key, the row is found or created. A failure here ends the call before any reading.
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    if (file.empty()) {
      auto made = file_for_key(s, area, key, field(body, "name"), iso_timestamp(ctx.clock.now()));
      if (!made) return made.error();
      file = *made;
      return ok_status();
    }
    auto found =
        s.query("SELECT 1 FROM files WHERE id = ?1 AND workspace_id = ?2 AND deleted_at IS NULL", {file, area});
    if (!found) return found.error();
    if (found->rows.empty()) return make_error("P0001", "Diese Datei gibt es in diesem Bereich nicht.");
    return ok_status();
  });
  if (!st) return failure(st.error());

  // Reading happens between the two transactions, so no lock or open transaction is held while the
  // receipt is read.
  auto read = receipts::read_stored_receipt(services, ctx, area, file);
  // After a failed read, extraction is an empty object, and every later lookup falls back to its
  // default.
  Json extraction = read ? read->body["extraktion"] : Json::object();
  const std::string today = format_iso(civil_date_at(ctx.clock.now()));

  Json answer;
  st = ctx.database.write([&](db::Session& s) -> Status {
    const std::string now = iso_timestamp(ctx.clock.now());
    const std::string expense = random_uuid();
    // The date falls back from rechnungsdatum to datum and then to today's date from the clock.
    // Index 0 is the state text_or_null returns when the key is absent or not text.
    db::Value date = text_or_null(extraction, "rechnungsdatum");
    if (date.index() == 0) date = text_or_null(extraction, "datum");
    if (date.index() == 0) date = today;
    const db::Value gross = cents_or_zero(extraction, "brutto_cent");
    const db::Value tax = cents_or_zero(extraction, "steuer_cent");
    // Net is gross minus tax: 11900 and 1900 give 10000. Both come from cents_or_zero, so they
    // always hold int64 and the std::get calls match.
    const int64_t net = std::get<int64_t>(gross) - std::get<int64_t>(tax);
    const double confidence = extraction.value("konfidenz", 0.0);
    // The expense always starts in status 'review'. Due date, extraction and confidence are stored
    // only after a successful read, and the tax category falls back to "standard".
    auto ins = s.query(
        "INSERT INTO expenses (id, workspace_id, supplier, invoice_number, expense_date, faellig_am, gross_cents, "
        "tax_cents, net_cents, tax_category, file_id, status, ai_extraction, ai_confidence, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'review', ?12, ?13, ?14)",
        {expense, area, text_or_null(extraction, "lieferant"), text_or_null(extraction, "rechnungsnummer"), date,
         read ? text_or_null(extraction, "faellig_am") : db::Value(), gross, tax, net,
         read ? read->body.value("steuerkategorie", "standard") : std::string("standard"), file,
         read ? db::Value(extraction.dump()) : db::Value(), read ? db::Value(confidence) : db::Value(), now});
    if (!ins) return ins.error();
    // Links the file to the new expense in the same transaction as the insert, so a failed insert
    // leaves the file unlinked.
    auto own = s.query("UPDATE files SET entity_type = 'expense', entity_id = ?2 WHERE id = ?1", {file, expense});
    if (!own) return own.error();
    const size_t findings = read ? read->body.value("auffaelligkeiten", Json::array()).size() : 0;
    // After a failed read, the read's error message sits between the fixed texts, telling the user
    // the receipt is saved and the values must be entered by hand.
    answer = Json{{"expense_id", expense},
                  {"file_id", file},
                  {"gelesen", static_cast<bool>(read)},
                  {"art", read ? read->body["art"] : Json(nullptr)},
                  {"hinweise", findings},
                  {"meldung", read ? hint_text(findings)
                                   : "Als Ausgabe angelegt — zu prüfen. " + read.error().message +
                                         " Der Beleg ist gespeichert — trage die Werte bitte von Hand ein."}};
    return ok_status();
  });
  if (!st) return failure(st.error());
  return {200, answer};
}

void register_functions(rpc::Registry& registry, const Settings& settings) {
  // The services are built once from settings and shared. The lambda holds the shared_ptr, so they
  // live as long as the registered function, and the same instance goes to the receipt functions.
  auto services = std::make_shared<receipts::ReceiptServices>(receipts::receipt_services(settings));
  registry.add_function("ausgabe-aus-anhang", [services](rpc::FunctionContext& ctx, const Json& body) {
    return ausgabe_aus_anhang(*services, ctx, body);
  });
  receipts::register_receipt_functions(registry, services);
}

}  // namespace velkor::books
