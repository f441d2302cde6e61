/*
 * Serves one bucket under /storage/v1/ in the storage client's response shapes, keeping each
 * file's metadata as a row in storage_objects and its bytes in BucketFiles. handle checks the
 * vault lock and then routes by path and method to upload, download, info, sign, sign_many, remove
 * and list. Each of these parses keys with parse_object_key and checks the caller's rights on the
 * key's area inside a database read or write. signed_path makes HS256 links, and signed_download
 * serves them; it takes no caller and relies on the token alone. A file in an area the caller may
 * not view answers as missing.
 */
#include "platform/storage/storage_service.h"

#include <nlohmann/json.hpp>

#include "common/crypto.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/auth/jwt.h"
#include "platform/storage/multipart.h"

namespace velkor::storage {
namespace {

using nlohmann::json;

constexpr std::string_view kPrefix = "/storage/v1/";
// Caps both the "paths" of sign_many and the "prefixes" of remove for each request.
constexpr size_t kMaxKeysPerCall = 1000;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The error shape of the storage client: {statusCode, error, message}.
http::HttpResponse storage_error(int status, std::string_view error, std::string_view message) {
  // statusCode goes out as text, e.g. "404", not as a number.
  return http::json_response(status,
                             json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}
http::HttpResponse not_found() { return storage_error(404, "not_found", "Object not found"); }
http::HttpResponse bad_key(const Error& e) { return storage_error(400, "InvalidKey", e.message); }
http::HttpResponse internal(const Error& e) {
  // Only errors coded 57014 keep their own message; every other internal error is replaced by a
  // generic German message.
  return storage_error(500, "internal", e.code == "57014" ? e.message : "Interner Fehler der Dateiablage.");
}

// Rights on files follow the area of the key, module `documents`.
const rest::Table& files_table() {
  // Built once, on first use. Rights on files are looked up as for a workspace-scoped table in
  // module documents, with the key's area id in the role of workspace_id.
  static const rest::Table table = [] {
    rest::Table t;
    t.name = "storage_objects";
    t.rule.table = t.name;
    t.rule.scope = rest::Scope::Workspace;
    t.rule.scope_column = "workspace_id";
    t.rule.module = "documents";
    return t;
  }();
  return table;
}

bool may(const rest::Access& access, const std::string& area, rest::Action action) {
  auto ids = access.allowed_scope_ids(files_table(), action);
  // No set means the caller's rights are not limited to listed areas, so every area passes;
  // otherwise the area must be in the set.
  return !ids || ids->count(area) > 0;
}

std::string text(const db::Value& v) {
  // Strings pass through, integers become decimal text, and any other value type becomes "".
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  return {};
}
int64_t number(const db::Value& v) {
  auto* n = std::get_if<int64_t>(&v);
  return n ? *n : 0;
}

struct ObjectRow {
  std::string id, content_type, cache_control, created_at, updated_at;
  int64_t size = 0;
};

// The column order here fixes the indexes object_row reads: id 0, content_type 1, size_bytes 2,
// cache_control 3, created_at 4, updated_at 5.
constexpr const char* kSelectRow =
    "SELECT id, content_type, size_bytes, cache_control, created_at, updated_at FROM storage_objects"
    " WHERE bucket = ?1 AND key = ?2";

ObjectRow object_row(const std::vector<db::Value>& r) {
  // Fields are filled in ObjectRow's declaration order, which differs from the column order; that
  // is why size is read from r[2] but placed last.
  return ObjectRow{text(r[0]), text(r[1]), text(r[3]), text(r[4]), text(r[5]), number(r[2])};
}

// The row of a file the caller may read; nothing for another area's file, so that its
// existence stays hidden.
Result<std::optional<ObjectRow>> readable_row(db::Database& database, const rest::Caller& caller,
                                              const ObjectKey& key) {
  std::optional<ObjectRow> row;
  Status st = database.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // Returning success with no row makes a file in an area the caller may not view look exactly
    // like a missing one.
    if (!may(*access, key.area_id, rest::Action::View)) return ok_status();
    auto r = s.query(kSelectRow, {std::string(kBucket), key.key});
    if (!r) return r.error();
    if (!r->rows.empty()) row = object_row(r->rows[0]);
    return ok_status();
  });
  if (!st) return st.error();
  return row;
}

json metadata_json(const ObjectRow& row) {
  return json{{"size", row.size},
              {"mimetype", row.content_type},
              {"cacheControl", row.cache_control},
              {"lastModified", row.updated_at},
              {"contentLength", row.size},
              {"httpStatusCode", 200}};
}

// A content type as sent: "type/subtype" with parameters, printable, short. Anything
// else is refused rather than stored.
bool valid_content_type(std::string_view type) {
  // Needs a "/" and at most 255 bytes, and refuses control bytes. For example, "text/plain;
  // charset=utf-8" passes and "pdf" does not.
  if (type.empty() || type.size() > 255 || type.find('/') == std::string_view::npos) return false;
  for (char c : type)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// "max-age=3600" from the client library's "3600" (form field) or header value.
std::string cache_control_of(std::string_view value) {
  if (value.empty()) return "max-age=3600";
  // A value of only digits is taken as seconds, so "3600" becomes "max-age=3600", while "no-cache"
  // is kept as written.
  bool digits = value.find_first_not_of("0123456789") == std::string_view::npos;
  std::string out = digits ? "max-age=" + std::string(value) : std::string(value);
  for (char c : out)
    if (static_cast<unsigned char>(c) < 0x20 || out.size() > 100) return "max-age=3600";
  return out;
}

// Types a browser would run or render as a page get stored files no power: they are
// always downloads, and every answer carries a sandboxing policy.
bool active_type(std::string_view type) {
  std::string t;
  // Only the media type before any ';' is lowercased and searched, so "Image/SVG+XML; x=y" counts
  // as active through "xml".
  for (char c : type.substr(0, type.find(';'))) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t.find("html") != std::string::npos || t.find("xml") != std::string::npos ||
         t.find("javascript") != std::string::npos || t.find("ecmascript") != std::string::npos;
}

http::HttpResponse file_response(const ObjectRow& row, std::string bytes, const std::string& name,
                                 std::optional<std::string_view> download) {
  http::HttpResponse r;
  r.status = 200;
  r.content_type = row.content_type;
  // Rows stored with an empty cache_control still answer with the one-hour default.
  r.headers.emplace_back("Cache-Control", row.cache_control.empty() ? "max-age=3600" : row.cache_control);
  r.headers.emplace_back("Last-Modified", row.updated_at);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Sent with every file, not only with active types.
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; sandbox");
  // A download parameter forces an attachment. When its value is empty, the file is named after
  // the key's last segment, e.g. "?download" serves "1a2b3c4d-Rechnung.pdf" under that name.
  if (download || active_type(row.content_type)) {
    std::string file = download && !download->empty() ? std::string(*download) : name;
    std::string safe;
    // Quotes, backslashes and control bytes become "_", so the name cannot end the quoted filename
    // early or break the header line.
    for (char c : file) safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + safe + "\"");
  }
  r.body = std::move(bytes);
  return r;
}

}  // namespace

StorageService::StorageService(db::Database& database, const Clock& clock, StorageOptions options, BucketFiles files)
    : database_(database), clock_(clock), options_(std::move(options)), files_(std::move(files)) {}

Result<std::unique_ptr<StorageService>> StorageService::open(db::Database& database, const Clock& clock,
                                                             StorageOptions options) {
  // Folders are created before the service exists, so a storage_io failure yields no service at
  // all.
  auto files = BucketFiles::open(options.root);
  if (!files) return files.error();
  return std::unique_ptr<StorageService>(
      new StorageService(database, clock, std::move(options), std::move(files).value()));
}

// signed_download assumes this returned true, because it cuts the prefix off by length without
// checking it again.
bool StorageService::is_signed_download(const http::HttpRequest& request) {
  return (request.method == "GET" || request.method == "HEAD") &&
         starts_with(request.decoded_path, "/storage/v1/object/sign/");
}

std::string StorageService::signed_path(const std::string& key, std::chrono::seconds validity) const {
  // Counts seconds since the epoch. With a validity of 60 and now at 1000, the token carries iat
  // 1000 and exp 1060.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  std::string url = std::string(kBucket) + "/" + key;
  std::string token =
      auth::sign_hs256(json{{"url", url}, {"iat", now}, {"exp", now + validity.count()}}, options_.link_secret);
  // The url claim binds the token to "bucket/key". The returned path lacks the "/storage/v1" part
  // that signed_download expects in front of it.
  return "/object/sign/" + url + "?token=" + token;
}

http::HttpResponse StorageService::signed_download(const http::HttpRequest& request) const {
  // Skips "/storage/v1/" (12 characters) plus "object/sign/" (12 more), 24 in all.
  std::string_view rest = std::string_view(request.decoded_path).substr(kPrefix.size() + 12);  // "object/sign/"
  if (!starts_with(rest, std::string(kBucket) + "/")) return storage_error(404, "Bucket not found", "Bucket not found");
  auto key = parse_object_key(rest.substr(std::string_view(kBucket).size() + 1));
  if (!key) return bad_key(key.error());
  auto token = request.query_param("token");
  if (!token) return storage_error(400, "InvalidJWT", "Der Link hat kein Token.");
  auto claims = auth::verify_hs256(*token, options_.link_secret, clock_.now());
  if (!claims) {
    // Only an error coded PGRST303 is reported as "jwt expired"; any other verification failure
    // reads as an invalid link.
    bool expired = claims.error().code == "PGRST303";
    return storage_error(400, "InvalidJWT", expired ? "jwt expired" : "Der Link ist ungültig.");
  }
  // The url claim must equal the requested bucket/key exactly, so a valid token for one file opens
  // no other.
  if (claims->value("url", "") != std::string(kBucket) + "/" + key->key)
    return storage_error(400, "InvalidSignature", "Der Link gehört zu einer anderen Datei.");
  std::optional<ObjectRow> row;
  // No Access is loaded here: the token has already decided, and only the row's existence and
  // metadata are looked up.
  Status st = database_.read([&](db::Session& s) -> Status {
    auto r = s.query(kSelectRow, {std::string(kBucket), key->key});
    if (!r) return r.error();
    if (!r->rows.empty()) row = object_row(r->rows[0]);
    return ok_status();
  });
  if (!st) return internal(st.error());
  if (!row) return not_found();
  auto bytes = files_.read(*key);
  // A row whose file is missing on disk answers 404, just like a missing row.
  if (!bytes) return bytes.error().code == "not_found" ? not_found() : internal(bytes.error());
  return file_response(*row, std::move(bytes).value(), key->name, request.query_param("download"));
}

http::HttpResponse StorageService::handle(const rest::Caller& caller, const http::HttpRequest& req) const {
  std::string_view path = std::string_view(req.decoded_path).substr(kPrefix.size());
  const std::string bucket_slash = std::string(kBucket) + "/";
  // Yields the key after "bucket/", or nullopt for any other bucket, which the routes turn into
  // "Bucket not found".
  auto object_key = [&](std::string_view p) -> std::optional<std::string_view> {
    if (!starts_with(p, bucket_slash)) return std::nullopt;
    return p.substr(bucket_slash.size());
  };
  auto no_bucket = [] { return storage_error(404, "Bucket not found", "Bucket not found"); };
  const std::string& m = req.method;
  // The document files are protected data: a closed vault gets none of them.
  bool locked = false;
  // Runs for every route, even the bucket listing, before any routing takes place.
  Status lock_read = database_.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    locked = !access->vault_check(files_table());
    return ok_status();
  });
  // Errors from loading access keep their own code and message here, unlike those passed through
  // internal().
  if (!lock_read) return storage_error(500, lock_read.error().code, lock_read.error().message);
  if (locked) return storage_error(403, "42501", rest::vault_locked_error().message);

  if (path == "bucket" && m == "GET")
    return http::json_response(200, json::array({json{{"id", kBucket}, {"name", kBucket}, {"public", false}}}));
  if (path == std::string("bucket/") + kBucket && m == "GET")
    return http::json_response(200, json{{"id", kBucket}, {"name", kBucket}, {"public", false}});
  // The specific object/ routes are tested before the generic "object/" prefix, which would
  // otherwise catch them all.
  if (starts_with(path, "object/list/")) {
    // 12 is the length of "object/list/"; what follows must be exactly the bucket name.
    if (path.substr(12) != kBucket) return no_bucket();
    return m == "POST" ? list(caller, req) : storage_error(405, "method_not_allowed", "Nur POST.");
  }
  if (starts_with(path, "object/sign/")) {
    std::string_view p = path.substr(12);
    // A POST to the bare bucket signs many keys; anything else must be bucket/key.
    if (p == kBucket && m == "POST") return sign_many(caller, req);
    auto key = object_key(p);
    if (!key) return no_bucket();
    return m == "POST" ? sign(caller, req, *key) : storage_error(405, "method_not_allowed", "Nur POST.");
  }
  if (starts_with(path, "object/info/")) {
    auto key = object_key(path.substr(12));
    return key ? info(caller, *key) : no_bucket();
  }
  if (starts_with(path, "object/authenticated/")) {
    auto key = object_key(path.substr(21));
    return key ? download(caller, req, *key) : no_bucket();
  }
  if (starts_with(path, "object/")) {
    std::string_view p = path.substr(7);
    // A DELETE on the bare bucket removes the keys listed in the body; a DELETE on a single key
    // falls through to 405.
    if (p == kBucket && m == "DELETE") return remove(caller, req);
    auto key = object_key(p);
    if (!key) return no_bucket();
    if (m == "POST") return upload(caller, req, *key, false);
    if (m == "PUT") return upload(caller, req, *key, true);
    if (m == "GET" || m == "HEAD") return download(caller, req, *key);
    return storage_error(405, "method_not_allowed", "Methode nicht erlaubt.");
  }
  return storage_error(404, "not_found", "Diesen Teil der Dateiablage gibt es nicht.");
}

http::HttpResponse StorageService::upload(const rest::Caller& caller, const http::HttpRequest& req,
                                          std::string_view key_text, bool replace) const {
  auto key = parse_object_key(key_text);
  if (!key) return bad_key(key.error());
  // Anonymous callers are refused before the body is examined.
  if (caller.role == rest::Caller::Role::Anon)
    return storage_error(403, "Unauthorized", "Zum Hochladen musst du angemeldet sein.");

  std::string_view bytes = req.body;
  std::string content_type(req.header("Content-Type").value_or(""));
  std::string cache_control = cache_control_of(req.header("Cache-Control").value_or(""));
  // A multipart body carries the file as one of its parts; any other body is the file itself,
  // typed by the request's Content-Type.
  if (auto boundary = form_boundary(content_type)) {
    auto parts = parse_form(req.body, *boundary);
    if (!parts) return storage_error(400, "InvalidRequest", parts.error().message);
    const FormPart* file = nullptr;
    // A cacheControl field overrides the header. The first part with a filename or with an empty
    // name is taken as the file, and later ones are ignored.
    for (const FormPart& p : *parts) {
      if (p.name == "cacheControl")
        cache_control = cache_control_of(p.body);
      else if (!file && (p.filename || p.name.empty()))
        file = &p;
    }
    if (!file) return storage_error(400, "InvalidRequest", "Im Formular fehlt die Datei.");
    bytes = file->body;
    content_type = file->content_type;
  }
  // A part or request that gives no type is stored as application/octet-stream.
  if (content_type.empty()) content_type = "application/octet-stream";
  if (!valid_content_type(content_type))
    return storage_error(400, "InvalidMimeType", "Ungültiger Inhaltstyp der Datei.");
  // The MiB figure rounds down, e.g. 10485760 bytes shows as 10.
  if (bytes.size() > options_.max_file_bytes)
    return storage_error(
        413, "Payload too large",
        "Die Datei ist zu groß (höchstens " + std::to_string(options_.max_file_bytes >> 20) + " MiB).");

  // Rights and the key are checked before anything is written to disk.
  std::optional<http::HttpResponse> refusal;
  // Only a read: rights and the replace refusal are settled before staging, so a refused upload
  // never writes to disk.
  Status checked = database_.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // Missing create rights are checked first, so a PUT without rights gets 403 rather than 400.
    if (!may(*access, key->area_id, rest::Action::Create))
      refusal = storage_error(403, "Unauthorized", "new row violates row-level security policy");
    else if (replace)
      refusal = storage_error(400, "NotSupported", "Gespeicherte Dateien werden nie überschrieben.");
    return ok_status();
  });
  if (!checked) return internal(checked.error());
  if (refusal) return *refusal;

  // The bytes are staged before the row exists; if the transaction below fails, the staged file is
  // discarded.
  auto staged = files_.stage(bytes);
  if (!staged) return internal(staged.error());
  std::string id = random_uuid();
  std::string now = iso_timestamp(clock_.now());
  Status st = database_.write([&](db::Session& s) -> Status {
    auto r = s.query(
        "INSERT INTO storage_objects (id, bucket, key, workspace_id, content_type, size_bytes, cache_control,"
        " owner_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
        {id, std::string(kBucket), key->key, key->area_id, content_type, static_cast<int64_t>(bytes.size()),
         cache_control, caller.user_id.empty() ? db::Value(nullptr) : db::Value(caller.user_id), now});
    // Code 23505 becomes "duplicate", the same code commit returns when the file already exists,
    // so both cases end as 409.
    if (!r) return r.error().code == "23505" ? make_error("duplicate", "The resource already exists") : r.error();
    // Linking inside the transaction: a file that is already there undoes the row.
    return files_.commit(*staged, *key);
  });
  if (!st) {
    // Also covers failures that happen before commit ran, when the staged file still exists.
    files_.discard(*staged);
    if (st.error().code == "duplicate") return storage_error(409, "Duplicate", "The resource already exists");
    return internal(st.error());
  }
  // "Key" is the bucket name, a "/", and then the key.
  return http::json_response(200, json{{"Id", id}, {"Key", std::string(kBucket) + "/" + key->key}});
}

http::HttpResponse StorageService::download(const rest::Caller& caller, const http::HttpRequest& req,
                                            std::string_view key_text) const {
  auto key = parse_object_key(key_text);
  if (!key) return bad_key(key.error());
  auto row = readable_row(database_, caller, *key);
  if (!row) return internal(row.error());
  // Both a row the caller may not view and a missing row give the same 404.
  if (!*row) return not_found();
  auto bytes = files_.read(*key);
  if (!bytes) return bytes.error().code == "not_found" ? not_found() : internal(bytes.error());
  return file_response(**row, std::move(bytes).value(), key->name, req.query_param("download"));
}

http::HttpResponse StorageService::info(const rest::Caller& caller, std::string_view key_text) const {
  auto key = parse_object_key(key_text);
  if (!key) return bad_key(key.error());
  auto found = readable_row(database_, caller, *key);
  if (!found) return internal(found.error());
  if (!*found) return not_found();
  // Points into the optional held in found, which lives until the response is built.
  const ObjectRow* row = &**found;
  return http::json_response(200, json{{"id", row->id},
                                       {"name", key->key},
                                       {"bucket_id", kBucket},
                                       {"size", row->size},
                                       {"content_type", row->content_type},
                                       {"cache_control", row->cache_control},
                                       {"created_at", row->created_at},
                                       {"updated_at", row->updated_at},
                                       {"metadata", metadata_json(*row)}});
}

http::HttpResponse StorageService::sign(const rest::Caller& caller, const http::HttpRequest& req,
                                        std::string_view key_text) const {
  auto key = parse_object_key(key_text);
  if (!key) return bad_key(key.error());
  json body = req.body.empty() ? json::object() : read_json_or_discarded(req.body);
  if (!body.is_object()) return storage_error(400, "InvalidRequest", "Die Anfrage ist kein JSON-Objekt.");
  std::chrono::seconds validity = options_.default_link_validity;
  // An absent or null expiresIn keeps the default validity; any other value must be a whole number
  // from 1 to max_link_validity seconds.
  if (auto e = body.find("expiresIn"); e != body.end() && !e->is_null()) {
    if (!e->is_number_integer() || e->get<int64_t>() < 1 || e->get<int64_t>() > options_.max_link_validity.count())
      return storage_error(400, "InvalidRequest",
                           "expiresIn muss eine ganze Zahl von 1 bis " +
                               std::to_string(options_.max_link_validity.count()) + " Sekunden sein.");
    validity = std::chrono::seconds(e->get<int64_t>());
  }
  bool found = false;
  Status st = database_.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // As in readable_row, lacking rights and lacking a row both end in 404.
    if (!may(*access, key->area_id, rest::Action::View)) return ok_status();
    auto r = s.query(kSelectRow, {std::string(kBucket), key->key});
    if (!r) return r.error();
    found = !r->rows.empty();
    return ok_status();
  });
  if (!st) return internal(st.error());
  if (!found) return not_found();
  return http::json_response(200, json{{"signedURL", signed_path(key->key, validity)}});
}

http::HttpResponse StorageService::sign_many(const rest::Caller& caller, const http::HttpRequest& req) const {
  json body = read_json_or_discarded(req.body);
  if (!body.is_object() || !body.contains("paths") || !body["paths"].is_array())
    return storage_error(400, "InvalidRequest", "Es fehlt die Liste „paths“.");
  if (body["paths"].size() > kMaxKeysPerCall) return storage_error(400, "InvalidRequest", "Zu viele Pfade auf einmal.");
  std::chrono::seconds validity = options_.default_link_validity;
  // Unlike sign, a non-integer expiresIn is ignored and the default is used; only an out-of-range
  // integer is refused.
  if (auto e = body.find("expiresIn"); e != body.end() && e->is_number_integer()) {
    int64_t v = e->get<int64_t>();
    if (v < 1 || v > options_.max_link_validity.count())
      return storage_error(400, "InvalidRequest", "expiresIn liegt außerhalb der Grenzen.");
    validity = std::chrono::seconds(v);
  }
  json out = json::array();
  Status st = database_.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // Each path is judged on its own. A non-string, invalid, unviewable or missing path gets the
    // same error text, so the answer does not tell these cases apart. A query failure fails the
    // whole request.
    for (const json& p : body["paths"]) {
      std::string path = p.is_string() ? p.get<std::string>() : "";
      auto key = parse_object_key(path);
      bool found = false;
      if (key && may(*access, key->area_id, rest::Action::View)) {
        auto r = s.query(kSelectRow, {std::string(kBucket), key->key});
        if (!r) return r.error();
        found = !r->rows.empty();
      }
      if (found)
        out.push_back(json{{"path", path}, {"signedURL", signed_path(key->key, validity)}, {"error", nullptr}});
      else
        out.push_back(json{{"path", path},
                           {"signedURL", nullptr},
                           {"error", "Either the object does not exist or you do not have access to it"}});
    }
    return ok_status();
  });
  if (!st) return internal(st.error());
  return http::json_response(200, out);
}

http::HttpResponse StorageService::remove(const rest::Caller& caller, const http::HttpRequest& req) const {
  json body = read_json_or_discarded(req.body);
  if (!body.is_object() || !body.contains("prefixes") || !body["prefixes"].is_array())
    return storage_error(400, "InvalidRequest", "Es fehlt die Liste „prefixes“.");
  if (body["prefixes"].size() > kMaxKeysPerCall)
    return storage_error(400, "InvalidRequest", "Zu viele Schlüssel auf einmal.");
  std::vector<ObjectKey> keys;
  // Every key is parsed before anything is deleted, so one invalid key refuses the whole request.
  for (const json& p : body["prefixes"]) {
    auto key = parse_object_key(p.is_string() ? p.get<std::string>() : "");
    if (!key) return bad_key(key.error());
    keys.push_back(std::move(key).value());
  }
  json removed = json::array();
  std::vector<ObjectKey> gone;
  Status st = database_.write([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    for (const ObjectKey& key : keys) {
      // Keys the caller may not delete are skipped like missing ones.
      if (!may(*access, key.area_id, rest::Action::Delete)) continue;
      // The row is read before deleting so the answer can report its id, timestamps and metadata.
      auto r = s.query(kSelectRow, {std::string(kBucket), key.key});
      if (!r) return r.error();
      if (r->rows.empty()) continue;
      ObjectRow row = object_row(r->rows[0]);
      auto d = s.query("DELETE FROM storage_objects WHERE bucket = ?1 AND key = ?2", {std::string(kBucket), key.key});
      if (!d) return d.error();
      removed.push_back(json{{"name", key.key},
                             {"bucket_id", kBucket},
                             {"id", row.id},
                             {"created_at", row.created_at},
                             {"updated_at", row.updated_at},
                             {"metadata", metadata_json(row)}});
      // Keys collected here are removed from disk only after the transaction succeeds, so a
      // rolled-back transaction leaves every file in place.
      gone.push_back(key);
    }
    return ok_status();
  });
  if (!st) return internal(st.error());
  // The rows are gone for good, so the files follow; a file left behind by a failure
  // here is unreachable and does no harm.
  for (const ObjectKey& key : gone) (void)files_.remove(key);
  return http::json_response(200, removed);
}

http::HttpResponse StorageService::list(const rest::Caller& caller, const http::HttpRequest& req) const {
  json body = req.body.empty() ? json::object() : read_json_or_discarded(req.body);
  if (!body.is_object()) return storage_error(400, "InvalidRequest", "Die Anfrage ist kein JSON-Objekt.");
  // Trailing slashes are dropped, so "A/docs/" and "A/docs" list the same folder.
  std::string prefix = body.value("prefix", "");
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // limit defaults to 100 and must be from 1 to 1000; offset defaults to 0 and must not be
  // negative.
  int64_t limit = body.value("limit", 100);
  int64_t offset = body.value("offset", 0);
  if (limit < 1 || limit > 1000 || offset < 0)
    return storage_error(400, "InvalidRequest", "limit oder offset ungültig.");
  std::string search = body.value("search", "");
  json sort = body.value("sortBy", json::object());
  std::string column = sort.is_object() ? sort.value("column", "name") : "name";
  std::string order = sort.is_object() ? sort.value("order", "asc") : "asc";
  // An unknown sort column falls back to name, and any order other than "desc" sorts ascending.
  if (column != "name" && column != "created_at" && column != "updated_at") column = "name";
  const bool descending = order == "desc";

  std::string area;
  if (!prefix.empty()) {
    // A prefix below an area is a key-shaped path; an area alone is its folder.
    area = prefix.substr(0, prefix.find('/'));
    // A first segment that is not an area id cannot hold files, so the answer is an empty list
    // rather than an error.
    if (!is_uuid(area)) return http::json_response(200, json::array());
    // A deeper prefix must itself pass as a key, which keeps "..", "//" and odd characters out of
    // the range query below.
    if (prefix.find('/') != std::string::npos) {
      auto key = parse_object_key(prefix);
      if (!key) return bad_key(key.error());
    }
  }
  json entries = json::array();
  Status st = database_.read([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // With no prefix, no files are listed, only one folder entry for each area that has at least
    // one row and that the caller may view.
    if (prefix.empty()) {
      // The top level holds one folder per area the caller may see.
      auto r = s.query("SELECT DISTINCT workspace_id FROM storage_objects WHERE bucket = ?1 ORDER BY workspace_id",
                       {std::string(kBucket)});
      if (!r) return r.error();
      for (const auto& row : r->rows)
        if (may(*access, text(row[0]), rest::Action::View))
          entries.push_back(json{{"name", text(row[0])},
                                 {"id", nullptr},
                                 {"updated_at", nullptr},
                                 {"created_at", nullptr},
                                 {"last_accessed_at", nullptr},
                                 {"metadata", nullptr}});
      return ok_status();
    }
    // An area the caller may not view lists as empty, the same as an area without files.
    if (!may(*access, area, rest::Action::View)) return ok_status();
    // Keys hold no LIKE wildcards but "_", which the range comparison avoids altogether.
    std::string from = prefix + "/";
    // '0' is the byte right after '/'. With prefix "A/docs", the range from "A/docs/" up to
    // "A/docs0" holds exactly the keys starting with "A/docs/".
    std::string to = prefix + "0";  // '0' follows '/'
    auto r = s.query(
        "SELECT key, id, content_type, size_bytes, cache_control, created_at, updated_at FROM storage_objects"
        " WHERE bucket = ?1 AND key >= ?2 AND key < ?3 ORDER BY key",
        {std::string(kBucket), from, to});
    if (!r) return r.error();
    std::set<std::string> folders;
    std::vector<json> files;
    for (const auto& row : r->rows) {
      // Removing the prefix and its "/" leaves the path below it: "A/docs/x/y.pdf" gives
      // "x/y.pdf", whose first segment "x" becomes a folder.
      std::string rest = text(row[0]).substr(from.size());
      size_t slash = rest.find('/');
      if (slash != std::string::npos) {
        folders.insert(rest.substr(0, slash));
        continue;
      }
      // search is a case-sensitive substring match on the name below the prefix; it filters files
      // here and folders further down.
      if (!search.empty() && rest.find(search) == std::string::npos) continue;
      ObjectRow o{text(row[1]), text(row[2]), text(row[4]), text(row[5]), text(row[6]), number(row[3])};
      files.push_back(json{{"name", rest},
                           {"id", o.id},
                           {"updated_at", o.updated_at},
                           {"created_at", o.created_at},
                           {"last_accessed_at", o.updated_at},
                           {"metadata", metadata_json(o)}});
    }
    // Compares the chosen field as text; the sort is stable, so equal values keep the key order of
    // the query.
    std::stable_sort(files.begin(), files.end(), [&](const json& a, const json& b) {
      return descending ? a[column].get<std::string>() > b[column].get<std::string>()
                        : a[column].get<std::string>() < b[column].get<std::string>();
    });
    // Folders come first, in ascending name order taken from the set whatever the sort order,
    // followed by the sorted files.
    for (const auto& f : folders)
      if (search.empty() || f.find(search) != std::string::npos)
        entries.push_back(json{{"name", f},
                               {"id", nullptr},
                               {"updated_at", nullptr},
                               {"created_at", nullptr},
                               {"last_accessed_at", nullptr},
                               {"metadata", nullptr}});
    for (auto& f : files) entries.push_back(std::move(f));
    return ok_status();
  });
  if (!st) return internal(st.error());
  json page = json::array();
  // Paging runs over the combined list in memory after all rows are read; an offset past the end
  // gives an empty array.
  for (int64_t i = offset; i < static_cast<int64_t>(entries.size()) && i < offset + limit; ++i)
    page.push_back(entries[static_cast<size_t>(i)]);
  return http::json_response(200, page);
}

}  // namespace velkor::storage
