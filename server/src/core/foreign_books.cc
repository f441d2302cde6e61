/*
 * Serves this installation's error book to watchers and collects other installations' books into
 * the local database. book_export sits behind a per-address gate, checks the hash of a book key
 * against unrevoked keys and answers up to 1000 entries newer than an optional time. collect reads
 * the watch list and fetches each book over HTTP (first the public key from /fassung.json, then
 * the export); for each installation it merges the entries and records the run in one write
 * transaction. book_key_command issues or revokes keys, storing only their base64url-encoded
 * SHA-256.
 */
#include "core/foreign_books.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/http_client.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "core/operators.h"
#include "core/report_guard.h"
#include "platform/db/values.h"

namespace velkor::core {
namespace {

// Keys are stored and looked up only in this hashed form, so issuing and exporting must hash the
// same way.
std::string key_hash(const std::string& key) { return base64url_encode(sha256(key)); }

rpc::FunctionAnswer refuse(int status, std::string message) { return {status, Json{{"error", std::move(message)}}}; }

Json text_or_null(const db::Value& v) {
  auto t = db::optional_text(v);
  return t ? Json(*t) : Json(nullptr);
}

rpc::FunctionAnswer book_export(rpc::FunctionContext& ctx, const Json& body, AnonymousReportGate& gate) {
  // The gate is checked before the key, so requests with wrong keys also use up the address's
  // allowance.
  if (!gate.admit(ctx.remote_address, ctx.clock.now()))
    return refuse(429, "Zu viele Abrufe des Fehlerbuchs von dieser Adresse — bitte später erneut versuchen.");
  auto key = body.find("schluessel");
  if (key == body.end() || !key->is_string() || key->get_ref<const std::string&>().empty())
    return refuse(401, "Ohne gültigen Fehlerbuch-Schlüssel gibt es kein Fehlerbuch.");
  std::string since;
  // seit is optional, and a value that is not a string is ignored. A string must parse as a
  // timestamp and is compared in its normalised form; without it, since stays an empty string.
  if (auto s = body.find("seit"); s != body.end() && s->is_string()) {
    auto normal = normalize_timestamp(s->get<std::string>());
    if (!normal) return refuse(400, "„seit“ ist kein Zeitpunkt.");
    since = *normal;
  }
  Json entries = Json::array();
  bool known = false;
  // Runs as a read transaction. An unknown or revoked key leaves known false and skips the entry
  // query, and the 401 is sent only after the read returns.
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto k = s.query("SELECT id FROM fehlerbuch_schluessel WHERE hash = ?1 AND widerrufen_at IS NULL",
                     {key_hash(key->get<std::string>())});
    if (!k) return k.error();
    known = !k->rows.empty();
    if (!known) return ok_status();
    // Newest first and capped at 1000 rows, so with many entries the oldest ones after since are
    // not returned.
    auto r = s.query(
        "SELECT id, status, quelle, ort, meldung, stapel, kontext, fingerabdruck, anzahl, zuerst, zuletzt, fassung"
        " FROM diagnose_fehler WHERE zuletzt > ?1 ORDER BY zuletzt DESC LIMIT 1000",
        {since});
    if (!r) return r.error();
    for (const auto& row : r->rows)
      entries.push_back(Json{{"id", db::text_of(row[0])},
                             {"status", db::text_of(row[1])},
                             {"quelle", db::text_of(row[2])},
                             {"ort", db::text_of(row[3])},
                             {"meldung", db::text_of(row[4])},
                             {"stapel", text_or_null(row[5])},
                             {"kontext", db::json_of(row[6])},
                             {"fingerabdruck", db::text_of(row[7])},
                             {"anzahl", db::int_of(row[8])},
                             {"zuerst", db::text_of(row[9])},
                             {"zuletzt", db::text_of(row[10])},
                             {"fassung", text_or_null(row[11])}});
    return ok_status();
  });
  // A database failure is reported as 500 before the key check, because known is only meaningful
  // when the read succeeded.
  if (!st) return refuse(500, st.error().message);
  if (!known) return refuse(401, "Unbekannter oder widerrufener Fehlerbuch-Schlüssel.");
  return {200, Json{{"eintraege", entries}}};
}

// One installation's book over HTTP: its public key from /fassung.json, then the export.
Result<Json> fetch_book(const WatchedBook& book) {
  // One deadline covers both requests, so fetching one book takes at most 20 seconds in total.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string base = book.address;
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpCall info;
  info.method = "GET";
  info.url = base + "/fassung.json";
  info.deadline = deadline;
  // The metadata answer is capped at 64 KiB and the export below at 16 MiB.
  info.max_bytes = 64 * 1024;
  auto fassung = http_call(info);
  if (!fassung) return fassung.error();
  auto meta = read_json_or_discarded(fassung->body);
  if (fassung->status != 200 || !meta.is_object() || !meta.contains("apikey") || !meta["apikey"].is_string())
    return make_error("fremdbuch", "Das Velkor unter " + base + " nennt keinen öffentlichen Schlüssel.");
  const std::string apikey = meta["apikey"].get<std::string>();
  HttpCall call;
  call.url = base + "/functions/v1/fehlerbuch-export";
  call.headers = {{"apikey", apikey}, {"Authorization", "Bearer " + apikey}, {"Content-Type", "application/json"}};
  // The book key travels in the JSON body, while the headers carry the installation's advertised
  // apikey.
  call.body = Json{{"schluessel", book.key}}.dump();
  call.deadline = deadline;
  call.max_bytes = 16u << 20;
  auto reply = http_call(call);
  if (!reply) return reply.error();
  auto answer = read_json_or_discarded(reply->body);
  if (reply->status != 200 || !answer.is_object() || !answer.contains("eintraege") || !answer["eintraege"].is_array()) {
    // Prefers the installation's own error text and otherwise falls back to a generic one; either
    // way the HTTP status is prefixed.
    std::string why = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                          ? answer["error"].get<std::string>()
                          : "unerwartete Antwort";
    return make_error("fremdbuch", "HTTP " + std::to_string(reply->status) + ": " + why);
  }
  return answer["eintraege"];
}

// Only operators may run this. A failed fetch does not stop the run: it is stored as the run's
// fehler with zeilen 0, and the next book follows. A failed database write ends the whole call
// with 500, while books written before it stay committed.
rpc::FunctionAnswer collect(rpc::FunctionContext& ctx, const std::string& data_dir) {
  if (auto st = require_operator(ctx.access); !st) return refuse(403, st.error().message);
  auto books = read_watch_list(data_dir);
  if (!books) return refuse(500, books.error().message);
  Json report = Json::array();
  for (const auto& book : *books) {
    auto entries = fetch_book(book);
    int64_t rows = 0;
    std::string failure;
    if (!entries) failure = entries.error().message;
    const std::string now = iso_timestamp(ctx.clock.now());
    // The merge and the run record share one transaction, so diagnose_sammler never records rows
    // that were rolled back.
    Status st = ctx.database.write([&](db::Session& s) -> Status {
      if (entries) {
        auto n = merge_foreign_entries(s, book.name, *entries);
        if (!n) return n.error();
        rows = *n;
      }
      auto r =
          s.query("INSERT INTO diagnose_sammler (id, instanz, gelaufen_at, zeilen, fehler) VALUES (?1, ?2, ?3, ?4, ?5)",
                  {random_uuid(), book.name, now, rows, failure.empty() ? db::Value(nullptr) : db::Value(failure)});
      if (!r) return r.error();
      return ok_status();
    });
    if (!st) return refuse(500, st.error().message);
    report.push_back(
        Json{{"instanz", book.name}, {"zeilen", rows}, {"fehler", failure.empty() ? Json(nullptr) : Json(failure)}});
  }
  return {200, Json{{"installationen", report}}};
}

// A missing field or one that is not a string reads as an empty string, which callers treat as
// absent.
std::string field(const Json& e, const char* name) {
  auto it = e.find(name);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// A missing file gives an empty list, not an error. A file with any group or other permission bit
// set (mode & 0077) is refused before it is read: 0644 fails and 0600 passes. One invalid entry
// rejects the whole list.
Result<std::vector<WatchedBook>> read_watch_list(const std::string& data_dir) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(data_dir) / "fehlerbuecher.json";
  std::vector<WatchedBook> out;
  std::error_code ec;
  if (!fs::exists(path, ec)) return out;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) != 0)
    return make_error("fremdbuch", "fehlerbuecher.json ist für andere lesbar: bitte mit chmod 600 schützen.");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto list = read_json_or_discarded(text.str());
  if (!list.is_array()) return make_error("fremdbuch", "fehlerbuecher.json muss eine Liste von Einträgen sein.");
  for (const auto& e : list) {
    WatchedBook b{field(e, "name"), field(e, "adresse"), field(e, "schluessel")};
    if (b.name.empty() || b.key.empty() || !(b.address.starts_with("http://") || b.address.starts_with("https://")))
      return make_error("fremdbuch",
                        "Jeder Eintrag in fehlerbuecher.json braucht name, adresse (http/https) und schluessel.");
    out.push_back(std::move(b));
  }
  return out;
}

Result<int64_t> merge_foreign_entries(db::Session& s, const std::string& instance, const Json& entries) {
  int64_t rows = 0;
  for (const auto& e : entries) {
    // Entries without id or ort are skipped and not counted. The foreign id together with the
    // instance identifies the local row.
    if (!e.is_object() || field(e, "id").empty() || field(e, "ort").empty()) continue;
    // The count falls back to 1 when anzahl is missing or not an integer.
    const int64_t count = e.value("anzahl", Json(1)).is_number_integer() ? e["anzahl"].get<int64_t>() : 1;
    // The remote status is kept as fremd_status, while a new local row always starts as neu.
    const std::string fremd = field(e, "status").empty() ? "neu" : field(e, "status");
    const Json context = e.contains("kontext") && e["kontext"].is_object() ? e["kontext"] : Json::object();
    db::Value stack = field(e, "stapel").empty() ? db::Value(nullptr) : db::Value(field(e, "stapel"));
    db::Value version = field(e, "fassung").empty() ? db::Value(nullptr) : db::Value(field(e, "fassung"));
    auto found = s.query("SELECT id, anzahl FROM diagnose_fremd WHERE instanz = ?1 AND instanz_ref = ?2",
                         {instance, field(e, "id")});
    if (!found) return found.error();
    if (found->rows.empty()) {
      auto r = s.query(
          "INSERT INTO diagnose_fremd (id, instanz, instanz_ref, status, fremd_status, quelle, ort, meldung, stapel,"
          " kontext, fingerabdruck, anzahl, zuerst, zuletzt, fassung) VALUES (?1, ?2, ?3, 'neu', ?4, ?5, ?6, ?7, ?8,"
          " ?9, ?10, ?11, ?12, ?13, ?14)",
          {random_uuid(), instance, field(e, "id"), fremd, field(e, "quelle"), field(e, "ort"), field(e, "meldung"),
           stack, mask_json_secrets(context).dump(), field(e, "fingerabdruck"), count, field(e, "zuerst"),
           field(e, "zuletzt"), version});
      if (!r) return r.error();
    } else {
      // grew compares the received count with the stored one, and only a grown count reopens a
      // locally behoben row. With 5 stored and 7 received the row becomes neu again; receiving 5
      // again leaves it behoben.
      const bool grew = count > db::int_of(found->rows[0][1]);
      auto r = s.query(
          "UPDATE diagnose_fremd SET fremd_status = ?2, meldung = ?3, stapel = ?4, kontext = ?5, anzahl = ?6,"
          " zuletzt = ?7, fassung = ?8, status = CASE WHEN ?9 = 1 AND status = 'behoben' THEN 'neu' ELSE status END"
          " WHERE id = ?1",
          {db::text_of(found->rows[0][0]), fremd, field(e, "meldung"), stack, mask_json_secrets(context).dump(), count,
           field(e, "zuletzt"), version, int64_t{grew ? 1 : 0}});
      if (!r) return r.error();
    }
    // Inserts and updates both count as written rows.
    ++rows;
  }
  return rows;
}

void register_foreign_books(rpc::Registry& registry, std::string data_dir) {
  // One gate shared by every call of fehlerbuch-export, admitting 30 requests per address and 600
  // overall, as ReportLimits counts them.
  auto gate = std::make_shared<AnonymousReportGate>(ReportLimits{.per_address = 30, .overall = 600});
  registry.add_function("fehlerbuch-export",
                        [gate](rpc::FunctionContext& ctx, const Json& body) { return book_export(ctx, body, *gate); });
  registry.add_function("fehler-sammeln",
                        [data_dir](rpc::FunctionContext& ctx, const Json&) { return collect(ctx, data_dir); });
}

int book_key_command(const std::vector<std::string>& args, db::Database& database, const Clock& clock,
                     std::ostream& out, std::ostream& err) {
  // Takes exactly a name that does not start with "-", optionally followed by --widerrufen;
  // anything else prints the usage and exits with 2.
  if (args.empty() || args[0].empty() || args[0].starts_with("-") || args.size() > 2 ||
      (args.size() == 2 && args[1] != "--widerrufen")) {
    err << "Aufruf: velkor-server fehlerbuch-schluessel NAME [--widerrufen]\n";
    return 2;
  }
  const std::string& name = args[0];
  const bool revoke = args.size() == 2;
  // The key is 32 random bytes, base64url-encoded behind the vkfb_ prefix. It is printed once and
  // only its hash is written.
  const std::string key = "vkfb_" + base64url_encode(random_bytes(32));
  int64_t changed = 0;
  Status st = database.write([&](db::Session& s) -> Status {
    const std::string now = iso_timestamp(clock.now());
    // A new key replaces the old one of the same name.
    auto r = s.query("UPDATE fehlerbuch_schluessel SET widerrufen_at = ?2 WHERE name = ?1 AND widerrufen_at IS NULL",
                     {name, now});
    if (!r) return r.error();
    // Both paths revoke first. For --widerrufen, this count decides between success and "no valid
    // key"; for a new key, it shows whether an older one was replaced.
    changed = static_cast<int64_t>(r->changes);
    if (revoke) return ok_status();
    auto ins = s.query("INSERT INTO fehlerbuch_schluessel (id, name, hash, created_at) VALUES (?1, ?2, ?3, ?4)",
                       {random_uuid(), name, key_hash(key), now});
    if (!ins) return ins.error();
    return ok_status();
  });
  if (!st) {
    err << "velkor-server: " << st.error().message << "\n";
    return 1;
  }
  if (revoke) {
    if (changed == 0) {
      err << "velkor-server: Kein gültiger Schlüssel mit dem Namen " << name << ".\n";
      return 1;
    }
    out << "Widerrufen: " << name << "\n";
    return 0;
  }
  if (changed > 0) out << "Der bisherige Schlüssel „" << name << "“ gilt nicht mehr.\n";
  out << "Fehlerbuch-Schlüssel für „" << name << "“ (nur jetzt sichtbar):\n" << key << "\n";
  return 0;
}

}  // namespace velkor::core
