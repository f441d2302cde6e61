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
  const int status = e.code == "42501" ? 403 : e.code == "P0001" || e.code == "22023" ? 422 : 500;
  return {status, Json{{"error", e.message}}};
}

std::string field(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The file row for a stored object of the area's folder, made when there is none.
Result<std::string> file_for_key(db::Session& s, const std::string& area, const std::string& key,
                                 const std::string& name, const std::string& now) {
  if (key.rfind(area + "/", 0) != 0)
    return make_error("P0001", "Der Anhang liegt nicht in der Ablage dieses Bereichs.");
  auto known =
      s.query("SELECT id FROM files WHERE workspace_id = ?1 AND storage_key = ?2 AND deleted_at IS NULL", {area, key});
  if (!known) return known.error();
  if (!known->rows.empty()) return db::text_of(known->rows[0][0]);
  auto object = s.query(
      "SELECT content_type, size_bytes FROM storage_objects WHERE bucket = 'documents' AND key = ?1 AND "
      "workspace_id = ?2",
      {key, area});
  if (!object) return object.error();
  if (object->rows.empty()) return make_error("P0001", "Der Anhang ließ sich nicht laden (404).");
  std::string file_name = name.empty() ? key.substr(key.rfind('/') + 1) : name;
  if (file_name.size() > 500) file_name.resize(500);
  const std::string id = random_uuid();
  auto ins = s.query(
      "INSERT INTO files (id, workspace_id, entity_type, name, storage_key, mime_type, size_bytes, created_at) "
      "VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7)",
      {id, area, file_name, key, object->rows[0][0], object->rows[0][1], now});
  if (!ins) return ins.error();
  return id;
}

}  // namespace

FunctionAnswer ausgabe_aus_anhang(rpc::FunctionContext& ctx, const Json& body) {
  if (!kit::signed_in(ctx.access)) return {401, Json{{"error", "Keine Berechtigung für diese Aktion."}}};
  const std::string area = field(body, "workspace_id");
  if (area.empty()) return {400, Json{{"error", "workspace_id fehlt."}}};
  if (!ctx.access.area_permits(area, "expenses", rest::Action::Create))
    return {403, Json{{"error", "Ausgaben anlegen darfst du in diesem Bereich nicht."}}};
  const std::string key = field(body, "storage_key");
  const std::string given_file = field(body, "file_id");
  if (key.empty() && given_file.empty()) return {400, Json{{"error", "storage_key oder file_id fehlt."}}};

  Json answer;
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    const std::string now = iso_timestamp(ctx.clock.now());
    std::string file = given_file;
    if (file.empty()) {
      auto made = file_for_key(s, area, key, field(body, "name"), now);
      if (!made) return made.error();
      file = *made;
    } else {
      auto found =
          s.query("SELECT 1 FROM files WHERE id = ?1 AND workspace_id = ?2 AND deleted_at IS NULL", {file, area});
      if (!found) return found.error();
      if (found->rows.empty()) return make_error("P0001", "Diese Datei gibt es in diesem Bereich nicht.");
    }
    const std::string expense = random_uuid();
    auto ins = s.query(
        "INSERT INTO expenses (id, workspace_id, expense_date, file_id, status, created_at) "
        "VALUES (?1, ?2, ?3, ?4, 'review', ?5)",
        {expense, area, format_iso(civil_date_at(ctx.clock.now())), file, now});
    if (!ins) return ins.error();
    auto own = s.query("UPDATE files SET entity_type = 'expense', entity_id = ?2 WHERE id = ?1", {file, expense});
    if (!own) return own.error();
    answer = Json{{"expense_id", expense},
                  {"file_id", file},
                  {"gelesen", false},
                  {"meldung",
                   "Als Ausgabe angelegt — zu prüfen. Der Beleg ist gespeichert — trage die Werte bitte "
                   "von Hand ein."}};
    return ok_status();
  });
  if (!st) return failure(st.error());
  return {200, answer};
}

void register_functions(rpc::Registry& registry) { registry.add_function("ausgabe-aus-anhang", ausgabe_aus_anhang); }

}  // namespace velkor::books
