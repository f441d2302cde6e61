/*
 * Turns each decoded HTTP request into one response without touching a socket. handle() answers
 * the health check, serves the static site for non-API paths and sends API paths through api(),
 * adding CORS headers to every API answer, including an injected fault when fault injection was
 * attached. api() bounds JSON bodies, routes sign-in and signed downloads, and then calls
 * identify() to turn the installation key and bearer token into a rest::Caller before routing
 * tables, procedures, server functions and storage. Procedures and server functions load the
 * caller's Access in a database transaction before the registered code runs.
 */
#include "platform/app/server_app.h"

#include <strings.h>

#include <nlohmann/json.hpp>

#include "common/json_reader.h"
#include "platform/app/faults.h"
#include "platform/auth/jwt.h"
#include "platform/rest/api_error.h"
#include "platform/rest/rest_handler.h"

namespace velkor::app {
namespace {

using nlohmann::json;
using rest::error_response;

// Prefix test that also works when s is shorter than p: substr clips to the end, so the comparison
// simply fails.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A 401 JSON error whose optional hint goes into json_error's last argument; the slot before it
// stays empty.
http::HttpResponse unauthorized(std::string_view code, std::string_view message, std::optional<std::string> hint = {}) {
  return http::json_error(401, code, message, std::nullopt, std::move(hint));
}

// Procedure arguments from a GET query: every value is text, as on the wire.
json args_from_query(const http::HttpRequest& req) {
  json args = json::object();
  // The installation key may ride in the query; it is dropped so it never reaches a procedure as
  // an argument. Example: ?apikey=k&n=5 gives {"n":"5"}, with the number kept as a string.
  for (const auto& [k, v] : req.query_params)
    if (k != "apikey") args[k] = v;
  return args;
}

// A file name for Content-Disposition: printable ASCII without quotes or backslashes
// (the client saves under its own name anyway; this only labels the answer).
std::string safe_file_name(const std::string& name) {
  std::string out;
  // Each byte is judged alone, so a letter that takes two UTF-8 bytes becomes two underscores;
  // example: a"b.pdf becomes a_b.pdf.
  for (unsigned char c : name) out += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
  return out;
}

// Names only the argument keys for the PGRST202 message; nlohmann::json objects keep their keys
// sorted, so {"b":1,"a":2} for procedure f gives public.f(a, b).
std::string signature(std::string_view name, const json& args) {
  std::string list;
  for (const auto& [k, v] : args.items()) list += (list.empty() ? "" : ", ") + k;
  return "public." + std::string(name) + "(" + list + ")";
}

// Storage object routes carry files; every other API body is JSON.
bool carries_file(const http::HttpRequest& req) {
  return req.decoded_path.starts_with("/storage/v1/object/") && (req.method == "POST" || req.method == "PUT");
}

}  // namespace

// parts_ is declared before site_, so it has already been moved in when site_ reads web_dir, build
// and security from it; swapping the two members would make site_ read moved-from fields.
ServerApp::ServerApp(AppParts parts) : parts_(std::move(parts)), site_(parts_.web_dir, parts_.build, parts_.security) {}

Result<rest::Caller> ServerApp::identify(const http::HttpRequest& req) const {
  std::optional<std::string_view> apikey = req.header("apikey");
  if (!apikey) apikey = req.query_param("apikey");
  // An empty key counts as missing.
  if (!apikey || apikey->empty())
    return make_error("401", "No API key found in request", "No `apikey` request header or url param was found.");
  // The installation key is itself an HS256 token; one that fails verification yields an empty
  // role and is refused like any role other than anon or service_role.
  auto key_claims = auth::verify_hs256(*apikey, parts_.keys.jwt_secret, parts_.clock.now());
  std::string key_role = key_claims ? key_claims->value("role", "") : "";
  if (key_role != "anon" && key_role != "service_role") return make_error("401", "Invalid API key", "");

  rest::Caller caller;
  caller.at = parts_.clock.now();
  caller.role = key_role == "service_role" ? rest::Caller::Role::Service : rest::Caller::Role::Anon;
  // Without a bearer the key's role stands; with one, the token's role decides, so an anon key
  // plus a user token yields an authenticated caller.
  auto auth = req.header("Authorization");
  if (!auth) return caller;
  std::string_view value = *auth;
  // Only these two spellings of the scheme pass; the token starts after the 7 characters of the
  // prefix.
  if (!starts_with(value, "Bearer ") && !starts_with(value, "bearer "))
    return make_error("PGRST301", "JWT ungültig: Bearer erwartet", "");
  auto claims = auth::verify_hs256(value.substr(7), parts_.keys.jwt_secret, parts_.clock.now());
  if (!claims) return claims.error();
  std::string role = claims->value("role", "");
  if (role == "service_role") {
    caller.role = rest::Caller::Role::Service;
  } else if (role == "authenticated") {
    // User tokens pass a second, stricter check of audience and claims, and their sub, session_id
    // and aal (aal1 when absent) fill the caller.
    auto person = parts_.accounts.verify_access_token(value.substr(7));
    if (!person) return make_error("PGRST301", "JWT ungültig: " + person.error().message, "");
    caller.role = rest::Caller::Role::Authenticated;
    caller.user_id = (*person)["sub"].get<std::string>();
    caller.session_id = person->value("session_id", "");
    caller.aal = person->value("aal", "aal1");
    // A signed-out session ends its tokens at once, not only when they expire.
    bool active = caller.session_id.empty();
    // The session lookup runs in its own read transaction; a lookup failure becomes the error of
    // identify, and a missing or ended session refuses the token.
    Status st = parts_.database.read([&](db::Session& s) -> Status {
      if (caller.session_id.empty()) return ok_status();
      auto a = parts_.accounts.session_active(s, caller.session_id);
      if (!a) return a.error();
      active = *a;
      return ok_status();
    });
    if (!st) return st.error();
    if (!active) return make_error("PGRST301", "JWT ungültig: Sitzung beendet", "");
  } else if (role != "anon") {
    // Reached for any role other than service_role, authenticated or anon; a bearer whose role is
    // anon leaves the role taken from the installation key unchanged.
    return make_error("PGRST301", "JWT ungültig: unbekannte Rolle", "");
  }
  return caller;
}

// Either pointer may be null: storage routes then fall through to the not_available answer and
// WebSocket upgrades are refused with 404.
void ServerApp::attach(storage::StorageService* storage, realtime::RealtimeHub* realtime, bool faults) {
  storage_ = storage;
  realtime_ = realtime;
  faults_ = faults;
}

http::UpgradeDecision ServerApp::upgrade(const http::HttpRequest& req) const {
  if (req.decoded_path == "/realtime/v1/websocket" && realtime_) return realtime_->upgrade(req);
  http::UpgradeDecision refused;
  refused.refusal = http::json_error(404, "404", "Hier gibt es keine WebSocket-Verbindung.");
  return refused;
}

http::HttpResponse ServerApp::handle(const http::HttpRequest& req) const {
  const std::string& path = req.decoded_path;
  // Paths outside these five prefixes belong to the static site; /health is answered before either
  // branch.
  const bool is_api = starts_with(path, "/rest/") || starts_with(path, "/functions/") || starts_with(path, "/auth/") ||
                      starts_with(path, "/storage/") || starts_with(path, "/realtime/");
  if (path == "/health") return http::json_response(200, json{{"status", "ok"}});
  if (!is_api) {
    // The site only reads, so any other method there is a 405, sent without CORS headers.
    if (req.method != "GET" && req.method != "HEAD") return http::json_error(405, "405", "Methode nicht erlaubt.");
    http::HttpResponse page = site_.serve(req);
    // The version facts and public key are read by interfaces served elsewhere (the desktop program).
    if (path == "/fassung.json") web::add_cors_headers(page, req.header("Origin").value_or(""), parts_.security);
    return page;
  }
  // Origin is copied before routing so the CORS headers can be added to whatever answer comes
  // back, fault or real.
  std::string origin(req.header("Origin").value_or(""));
  // Preflight is answered before fault injection and before any key check, since a browser's
  // preflight carries no apikey header.
  if (req.method == "OPTIONS") return web::preflight(req, parts_.security);
  // With faults on, injected_fault may replace the whole API answer; nullopt lets the request
  // through to api().
  std::optional<http::HttpResponse> fault = faults_ ? injected_fault(req) : std::nullopt;
  http::HttpResponse r = fault ? std::move(*fault) : api(req);
  web::add_cors_headers(r, origin, parts_.security);
  return r;
}

http::HttpResponse ServerApp::api(const http::HttpRequest& req) const {
  const std::string& path = req.decoded_path;
  // Bounds before any handler reads the body: a large or deeply nested JSON costs every
  // other member memory and time, and a deep one could run a recursive walk off the stack.
  if (!carries_file(req)) {
    // Example: with the default limit of 1u << 20 bytes from RequestLimits, a 2 MiB JSON table
    // write is refused with 413 before anything parses it.
    if (req.body.size() > parts_.limits.json_body_bytes)
      return rest::refusal(
          path, 413, "413",
          "Die Anfrage ist zu groß (höchstens " + http::size_text(parts_.limits.json_body_bytes) + ").");
    if (json_depth(req.body) > kJsonMaxDepth)
      return rest::refusal(path, 400, "json_too_deep", read_json(req.body).error().message);
  }
  // A link from a mail is opened by a browser that sends no key.
  if (path == "/auth/v1/verify" && req.method == "GET") return parts_.auth.handle(req, "/verify");
  if (starts_with(path, "/auth/v1/")) {
    // The sign-in service reads the bearer itself (an expired one is no reason to
    // refuse a refresh); only the installation key is checked here.
    http::HttpRequest key_only = req;
    std::erase_if(key_only.headers, [](const auto& h) {
      // Header names compare case-insensitively, and the length test of 13 keeps longer names that
      // merely start with authorization.
      return h.first.size() == 13 && strncasecmp(h.first.c_str(), "authorization", 13) == 0;
    });
    auto key = identify(key_only);
    if (!key) return unauthorized(key.error().code, key.error().message);
    // substr(8) drops /auth/v1 but keeps the next slash: /auth/v1/token reaches the service as
    // /token.
    return parts_.auth.handle(req, std::string_view(path).substr(8));
  }
  // A signed link is the whole permission: no key, no session.
  if (storage_ && storage::StorageService::is_signed_download(req)) return storage_->signed_download(req);
  auto caller = identify(req);
  if (!caller) {
    const Error& e = caller.error();
    // Missing or bad installation keys get a 401 with their detail as hint; bearer failures such
    // as PGRST301 go through error_response.
    if (e.code == "401")
      return unauthorized(e.code, e.message, e.detail.empty() ? std::nullopt : std::optional(e.detail));
    return error_response(e, false);
  }
  // /rest/v1/rpc/ is 13 characters, leaving the procedure name; this test must come before the
  // table prefix, which also matches these paths.
  if (starts_with(path, "/rest/v1/rpc/")) return procedure(*caller, req, std::string_view(path).substr(13));
  if (starts_with(path, "/rest/v1/")) {
    std::string_view table = std::string_view(path).substr(9);
    // Only one path segment names a table: /rest/v1/ and /rest/v1/a/b both get PGRST125.
    if (table.empty() || table.find('/') != std::string_view::npos)
      return http::json_error(404, "PGRST125", "Invalid path specified in request URL");
    // The key may travel as a query parameter; it is no filter.
    auto params = req.query_params;
    std::erase_if(params, [](const auto& p) { return p.first == "apikey"; });
    return rest::handle_table(
        rest::RestContext{parts_.catalog, parts_.database, parts_.clock, parts_.limits.rows_per_write}, *caller, req,
        params, table);
  }
  // The 14 characters of /functions/v1/ are stripped, leaving the function name.
  if (starts_with(path, "/functions/v1/")) return server_function(*caller, req, std::string_view(path).substr(14));
  if (starts_with(path, "/storage/v1/") && storage_) return storage_->handle(*caller, req);
  // Also reached for storage paths while no storage service is attached.
  return http::json_error(404, "not_available", "Dieser Dienst ist in dieser Fassung noch nicht verfügbar.");
}

// Runs a registered procedure: checks the argument names against its parameters, runs it in a
// write transaction if it writes, else in a read one, and answers its JSON result or the first
// error.
http::HttpResponse ServerApp::procedure(const rest::Caller& caller, const http::HttpRequest& req,
                                        std::string_view name) const {
  // Passed to every error_response below: whether the caller is anything other than Anon.
  const bool signed_in = caller.role != rest::Caller::Role::Anon;
  json args;
  if (req.method == "POST") {
    // An empty POST body means no arguments; unparsable JSON or a non-object such as an array or a
    // number is PGRST102.
    args = req.body.empty() ? json::object() : read_json_or_discarded(req.body);
    if (args.is_discarded() || !args.is_object())
      return error_response(make_error("PGRST102", "Empty or invalid json", "the body must be a JSON object"),
                            signed_in);
  } else if (req.method == "GET" || req.method == "HEAD") {
    // GET and HEAD take their arguments from the query, all as strings.
    args = args_from_query(req);
  } else {
    return error_response(make_error("PGRST117", "Unsupported HTTP method: " + req.method), signed_in);
  }
  const rpc::Procedure* proc = parts_.registry.procedure(name);
  // Every given key must be a parameter and every parameter not given must be optional. Example:
  // params (a, b) with b optional: {a} and {a, b} match, {b} and {a, c} do not.
  bool matches = proc != nullptr;
  if (proc) {
    for (const auto& [k, v] : args.items())
      if (std::find(proc->params.begin(), proc->params.end(), k) == proc->params.end()) matches = false;
    for (const auto& p : proc->params)
      if (!args.contains(p) &&
          std::find(proc->optional_params.begin(), proc->optional_params.end(), p) == proc->optional_params.end())
        matches = false;
  }
  // An unknown name and mismatched arguments get the same PGRST202 answer.
  if (!matches)
    return error_response(
        make_error("PGRST202", "Could not find the function " + signature(name, args) + " in the schema cache",
                   "Searched for the function " + signature(name, args)),
        signed_in);
  // A writing procedure reached by GET or HEAD is refused with 25006 before any transaction opens.
  if (proc->writes && req.method != "POST")
    return error_response(make_error("25006", "cannot execute " + std::string(name) + " in a read-only transaction"),
                          signed_in);
  json result;
  std::optional<Error> refusal;
  auto work = [&](db::Session& s) -> Status {
    // Access is loaded inside the same transaction the procedure then runs in.
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    // vault_check_call may refuse the call by name; its error ends the transaction.
    if (auto open = access->vault_check_call(name); !open) return open;
    rpc::CallContext ctx{s, *access, parts_.clock, req.remote_address};
    // Holds a value only until the procedure's result replaces it, or the catch below returns
    // first.
    Result<json> r = make_error("XX000", "");
    try {
      r = proc->fn(ctx, args);
    } catch (const json::type_error&) {
      // A parameter of the wrong type that the procedure read without checking.
      return make_error("22023", "Ein Parameter der Anfrage hat den falschen Typ.");
    }
    if (!r) return r.error();
    result = std::move(r).value();
    // A refusal the procedure leaves in its context is answered only after the database call has
    // returned ok, in place of the result.
    refusal = std::move(ctx.refusal_after_commit);
    return ok_status();
  };
  // The flag writes chooses a write or a read transaction for the same work.
  Status st = proc->writes ? parts_.database.write(work) : parts_.database.read(work);
  if (!st) return error_response(st.error(), signed_in);
  if (refusal) return error_response(*refusal, signed_in);
  // When the client asks for one object, an array result must reduce to a single element through
  // single_object, whose error is answered otherwise.
  if (rest::wants_single_object(req) && result.is_array()) {
    auto one = rest::single_object(result);
    if (!one) return error_response(one.error(), signed_in);
    result = *one;
  }
  return http::json_response(200, result);
}

// Runs a registered server function: POST only, the body must be a JSON object, the caller's
// Access is loaded in a read transaction, and the function receives the database itself through
// its context.
http::HttpResponse ServerApp::server_function(const rest::Caller& caller, const http::HttpRequest& req,
                                              std::string_view name) const {
  const rpc::ServerFunctionFn* fn = parts_.registry.function(name);
  // The name is checked before the method, so a GET to an unknown function is 404, not 405.
  if (!fn) return http::json_response(404, json{{"error", "Unbekannte Serverfunktion: " + std::string(name)}});
  if (req.method != "POST") return http::json_response(405, json{{"error", "Serverfunktionen nehmen nur POST an."}});
  // An empty body becomes {}; unparsable and non-object bodies get different 400 messages.
  json body = req.body.empty() ? json::object() : read_json_or_discarded(req.body);
  if (body.is_discarded()) return http::json_response(400, json{{"error", "Die Anfrage ist kein gültiges JSON."}});
  if (!body.is_object())
    return http::json_response(400, json{{"error", "Die Anfrage muss ein JSON-Objekt mit benannten Feldern sein."}});
  std::optional<rest::Access> access;
  Status st = parts_.database.read([&](db::Session& s) -> Status {
    auto a = rest::Access::load(s, caller);
    if (!a) return a.error();
    access = std::move(a).value();
    return ok_status();
  });
  // A failed Access load is a 500 carrying the database's message.
  if (!st) return http::json_response(500, json{{"error", st.error().message}});
  // A refusal by vault_check_call is a 403 carrying its code.
  if (auto open = access->vault_check_call(name); !open)
    return http::json_response(403, json{{"code", open.error().code}, {"error", open.error().message}});
  rpc::FunctionContext context{*access, parts_.database, parts_.clock, req.remote_address};
  rpc::FunctionAnswer answer;
  try {
    answer = (*fn)(context, body);
  } catch (const json::type_error&) {
    // A field of the wrong type that the function read without checking; its own
    // checks name the field, this is the net beneath them.
    answer = rpc::FunctionAnswer{400, json{{"error", "Ein Feld der Anfrage hat den falschen Typ."}}};
  } catch (const std::exception&) {
    // Any other exception becomes a 500, which then reaches the failure reporter below;
    // json::type_error is caught first because it also derives from std::exception.
    answer = rpc::FunctionAnswer{500, json{{"error", "Interner Fehler der Serverfunktion " + std::string(name) + "."}}};
  }
  // A file goes out raw only on success; a failing answer that carries a file falls through to the
  // JSON path.
  if (answer.status < 400 && answer.file) {
    http::HttpResponse file{answer.status, answer.content_type, {}, std::move(*answer.file)};
    // Without a file name no Content-Disposition header is sent.
    if (!answer.file_name.empty())
      file.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"" + safe_file_name(answer.file_name) + "\"");
    return file;
  }
  // A failure always names itself in `error`, which the interface shows.
  if (answer.status >= 400 && !(answer.body.is_object() && answer.body.contains("error")))
    answer.body = json{{"error", answer.body.is_object() && answer.body.contains("message")
                                     ? answer.body["message"]
                                     : json("Die Serverfunktion " + std::string(name) + " ist fehlgeschlagen.")}};
  // The server's own failures go to the error book; refusals of bad input (4xx) do not.
  if (answer.status >= 500 && parts_.registry.failure_reporter()) {
    // After the normalization above, every answer of 500 or more has an error field; one that is
    // not a string is reported as its JSON text.
    const json& error = answer.body["error"];
    parts_.registry.failure_reporter()(
        parts_.database, parts_.clock.now(),
        {"edge", std::string(name), error.is_string() ? error.get<std::string>() : error.dump()});
  }
  return http::json_response(answer.status, answer.body);
}

}  // namespace velkor::app
