/*
 * Keeps the error book `diagnose_fehler`, where equal errors are merged into one row per area and
 * fingerprint. diagnose_melden takes reports from clients, checks who may report what, masks
 * secrets and cuts every text to a size that depends on sign-in. report_server_failure files the
 * server's own failures. Both end in merge_entry, which inserts a new row or counts up an existing
 * one.
 */
#include "core/diagnostics.h"

#include <set>

#include "common/crypto.h"
#include "common/timestamps.h"
#include "core/error_fingerprint.h"

namespace velkor::core {
namespace {

// A missing or non-string argument reads as empty text, which later checks treat as absent or
// blank.
std::string text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The first `max_chars` characters of UTF-8 text, never splitting a character.
std::string cut_chars(const std::string& s, size_t max_chars) {
  // Counts only lead bytes, skipping continuation bytes, and cuts at the lead byte of the first
  // character beyond the limit. Example: "äbc" with max 2 returns "äb", three bytes.
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (chars++ == max_chars) return s.substr(0, i);
  }
  return s;
}

// Empty text counts as blank too.
bool is_blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// May the caller report for this area? Members of the area (directly or through its
// company) may; which module they work in does not matter for reporting.
bool is_member(const rest::Access& access, const std::string& area_id) {
  // The probe mirrors the diagnose_fehler rule without a module, so only area membership decides;
  // an absent id set counts as access to every area.
  rest::Table probe;
  probe.name = "diagnose_fehler";
  probe.rule.table = "diagnose_fehler";
  probe.rule.scope = rest::Scope::Workspace;
  probe.rule.scope_column = "workspace_id";
  auto ids = access.allowed_scope_ids(probe, rest::Action::View);
  return !ids || ids->count(area_id) > 0;
}

}  // namespace

Result<std::string> merge_entry(db::Session& s, const BookEntry& e) {
  const std::string area = std::holds_alternative<std::string>(e.area) ? std::get<std::string>(e.area) : "";
  // A row without an area is matched through coalesce as '', so server-wide entries merge with
  // each other by fingerprint.
  auto found = s.query("SELECT id FROM diagnose_fehler WHERE coalesce(workspace_id, '') = ?1 AND fingerabdruck = ?2",
                       {area, e.fingerprint});
  if (!found) return found.error();
  std::string id;
  if (found->rows.empty()) {
    id = random_uuid();
    // A new entry starts as 'neu' with count 1, and ?9 sets both first and last seen to the report
    // time.
    auto ins = s.query(
        "INSERT INTO diagnose_fehler (id, workspace_id, status, quelle, ort, meldung, stapel, kontext, fingerabdruck,"
        " anzahl, zuerst, zuletzt, fassung, gemeldet_von) VALUES (?1, ?2, 'neu', ?3, ?4, ?5, ?6, ?7, ?8, 1, ?9, ?9,"
        " ?10, ?11)",
        {id, e.area, e.source, e.place, e.message, e.stack, e.context, e.fingerprint, e.at, e.version, e.reporter});
    if (!ins) return ins.error();
  } else {
    // An existing row takes the newest message, stack, context and version; its reporter is only
    // replaced by a non-null one.
    id = std::get<std::string>(found->rows.at(0).at(0));
    // A fixed entry that happens again is open again; one only looked at stays so.
    auto upd = s.query(
        "UPDATE diagnose_fehler SET anzahl = anzahl + 1, zuletzt = ?2, meldung = ?3, stapel = ?4, kontext = ?5,"
        " fassung = ?6, gemeldet_von = coalesce(?7, gemeldet_von),"
        " status = CASE status WHEN 'behoben' THEN 'neu' ELSE status END WHERE id = ?1",
        {id, e.at, e.message, e.stack, e.context, e.version, e.reporter});
    if (!upd) return upd.error();
  }
  return id;
}

void report_server_failure(db::Database& database, std::chrono::system_clock::time_point at,
                           const rpc::ServerFailure& failure, const std::string& version) {
  try {
    std::string message = cut_chars(mask_secrets(failure.message), 2000);
    if (is_blank(message)) message = "Ohne Meldung fehlgeschlagen.";
    std::string place = cut_chars(failure.place, 200);
    // Server failures have no area and no stack, an empty context object, and a fingerprint
    // computed here from source, place and masked message; the write's Status is not looked at.
    BookEntry e{nullptr,
                failure.source,
                place,
                message,
                nullptr,
                "{}",
                error_fingerprint(failure.source, place, message),
                iso_timestamp(at),
                version.empty() ? db::Value(nullptr) : db::Value(version),
                nullptr};
    (void)database.write([&](db::Session& s) -> Status {
      auto id = merge_entry(s, e);
      if (!id) return id.error();
      return ok_status();
    });
  } catch (...) {
    // The book must never take the failing work down with it.
  }
}

namespace {}  // namespace

Result<Json> diagnose_melden(rpc::CallContext& ctx, const Json& args, AnonymousReportGate& gate) {
  const auto& caller = ctx.access.caller();
  const bool service = ctx.access.is_service();
  // Service callers report for the server, and a signed-in person has a user id; everyone else is
  // treated as anonymous.
  const bool person = caller.role == rest::Caller::Role::Authenticated && !caller.user_id.empty();
  const bool anonymous = !service && !person;

  static const std::set<std::string> kSources = {"web", "edge", "bruecke", "cron", "skript", "db"};
  std::string source = text_arg(args, "p_quelle");
  // Empty or unknown sources are refused, with the value echoed.
  if (!kSources.count(source)) return make_error("22023", "Unbekannte Quelle: " + source);
  // A person's page reports its own errors; the other sources speak for the server.
  if (!service && source != "web")
    return make_error("42501", "Als Person meldest du nur Fehler der Oberfläche (Quelle web).");

  std::string area;
  if (auto it = args.find("p_workspace_id"); it != args.end() && it->is_string()) area = it->get<std::string>();
  // Before sign-in nothing but the sign-in pages' own failures is taken, never for an area.
  if (anonymous && (!is_public_report_place(text_arg(args, "p_ort")) || !area.empty()))
    return make_error("42501", "Fehler melden nur angemeldete Personen.");

  // Without sign-in everything is smaller: nobody should fill the book from outside.
  const size_t message_max = anonymous ? 500 : 2000;
  const size_t stack_max = anonymous ? 2000 : 4000;
  const size_t context_max = anonymous ? 1000 : 8000;
  std::string fp = cut_chars(mask_secrets(text_arg(args, "p_fingerabdruck")), 160);
  std::string message = cut_chars(mask_secrets(text_arg(args, "p_meldung")), message_max);
  std::string place = cut_chars(mask_secrets(text_arg(args, "p_ort")), 200);
  // Checked after masking and cutting, so text made only of whitespace is refused like missing
  // text.
  if (is_blank(fp) || is_blank(message) || is_blank(place))
    return make_error("22023", "Fingerabdruck, Meldung und Ort dürfen nicht leer sein.");
  db::Value stack = nullptr;
  if (std::string s = text_arg(args, "p_stapel"); !s.empty()) stack = cut_chars(mask_secrets(s), stack_max);
  db::Value version = nullptr;
  if (std::string v = text_arg(args, "p_fassung"); !v.empty()) version = cut_chars(mask_secrets(v), 100);

  Json context = Json::object();
  if (auto it = args.find("p_kontext"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) return make_error("22023", "Der Kontext muss ein Objekt sein.");
    context = mask_json_secrets(*it);
  }
  std::string context_text = context.dump();
  // The whole context is replaced instead of cut, since cut JSON text would no longer parse; e.g.
  // an anonymous context of 1200 bytes becomes {"gekuerzt":true}.
  if (context_text.size() > context_max) context_text = R"({"gekuerzt":true})";

  // Services may name any area; anonymous callers never get here with one, since an area was
  // refused for them above.
  if (!area.empty() && !service && !is_member(ctx.access, area))
    return make_error("42501", "Für diesen Bereich kannst du keine Fehler melden.");
  // Counted last, so that refused reports use up nobody's allowance.
  if (anonymous && !gate.admit(ctx.remote_address, ctx.clock.now()))
    return make_error("P0001", "Zu viele Fehlermeldungen von dieser Adresse — bitte später erneut versuchen.");
  // An empty area and a non-person reporter are stored as NULL.
  db::Value area_value = area.empty() ? db::Value(nullptr) : db::Value(area);
  db::Value reporter = person ? db::Value(caller.user_id) : db::Value(nullptr);
  std::string now = iso_timestamp(ctx.clock.now());

  auto id =
      merge_entry(ctx.session, {area_value, source, place, message, stack, context_text, fp, now, version, reporter});
  if (!id) return id.error();
  // Read back so the caller learns whether the report merged (anzahl above 1) and whether a fixed
  // entry was reopened.
  auto row = ctx.session.query("SELECT anzahl, status FROM diagnose_fehler WHERE id = ?1", {*id});
  if (!row) return row.error();
  return Json{{"id", *id},
              {"anzahl", std::get<int64_t>(row->rows.at(0).at(0))},
              {"status", std::get<std::string>(row->rows.at(0).at(1))}};
}

}  // namespace velkor::core
