/*
 * Gathers the figures for the status view from either a PostgreSQL or an SQLite database, with
 * each helper choosing its query by dialect. system_datenbank reports schema level, size and
 * connection counts. datenbank_nutzung adds per-table sizes and is open to company owners as well.
 * sicherheits_pruefung runs security_findings over the /rest table rules, the secrets directory
 * and the settings. All three procedures are read-only, and two of them share one FigureServices
 * copy.
 */
#include "core/database_figures.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/timestamps.h"
#include "core/operators.h"
#include "platform/db/migrations.h"
#include "platform/db/values.h"

namespace velkor::core {
namespace fs = std::filesystem;
namespace {

// The helpers below treat every other dialect as SQLite.
bool postgres(const db::Session& s) { return s.dialect().name() == "postgres"; }

Result<std::vector<std::string>> table_columns(db::Session& s, const std::string& table) {
  auto r = postgres(s) ? s.query(
                             "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema()"
                             " AND table_name = ?1 ORDER BY ordinal_position",
                             {table})
                       : s.query("SELECT name FROM pragma_table_info(?1)", {table});
  if (!r) return r.error();
  std::vector<std::string> out;
  for (const auto& row : r->rows) out.push_back(db::text_of(row[0]));
  return out;
}

// The file of the SQLite database and the size of its write-ahead log.
int64_t wal_bytes(db::Session& s) {
  auto r = s.query("SELECT file FROM pragma_database_list WHERE name = 'main'");
  if (!r || r->rows.empty()) return 0;
  std::error_code ec;
  // SQLite keeps its write-ahead log next to the main file with the suffix -wal; a missing log or
  // an unreadable size counts as 0.
  auto size = fs::file_size(db::text_of(r->rows[0][0]) + "-wal", ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

Result<int64_t> database_bytes(db::Session& s) {
  if (postgres(s)) {
    auto r = s.query("SELECT pg_database_size(current_database())::bigint");
    if (!r) return r.error();
    return db::int_of(r->rows[0][0]);
  }
  // Example: 1000 pages of 4096 bytes give 4,096,000 bytes, and the current WAL size is added
  // because pages not yet checkpointed live there.
  auto r = s.query("SELECT (SELECT page_count FROM pragma_page_count()) * (SELECT page_size FROM pragma_page_size())");
  if (!r) return r.error();
  return db::int_of(r->rows[0][0]) + wal_bytes(s);
}

// Bytes per table, largest first; SQLite without its page statistics gives none.
Result<Json> table_sizes(db::Session& s) {
  Json out = Json::array();
  auto r = postgres(s)
               ? s.query(
                     "SELECT c.relname, pg_total_relation_size(c.oid)::bigint FROM pg_class c JOIN pg_namespace n"
                     " ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = 'r'"
                     " ORDER BY 2 DESC")
               : s.query("SELECT name, sum(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC");
  // dbstat is an optional SQLite virtual table: when the query fails on SQLite the answer is an
  // empty list, while a PostgreSQL error is passed on.
  if (!r) return postgres(s) ? Result<Json>(r.error()) : Result<Json>(out);
  for (const auto& row : r->rows) out.push_back(Json{{"tabelle", db::text_of(row[0])}, {"bytes", db::int_of(row[1])}});
  return out;
}

Result<Json> database_figures(const FigureServices& svc, rpc::CallContext& ctx) {
  if (auto st = require_operator(ctx.access); !st) return st.error();
  auto level = ctx.session.query("SELECT coalesce(max(version), 0) FROM schema_migrations");
  if (!level) return level.error();
  auto bytes = database_bytes(ctx.session);
  if (!bytes) return bytes.error();
  // Each count stays null in the answer when none is available: on SQLite without a Database, or
  // when the pool reports no figures.
  Json connections = nullptr, connections_max = nullptr;
  if (postgres(ctx.session)) {
    auto r = ctx.session.query(
        "SELECT (SELECT count(*) FROM pg_stat_activity WHERE datname = current_database())::bigint,"
        " current_setting('max_connections')::bigint");
    if (!r) return r.error();
    connections = db::int_of(r->rows[0][0]);
    connections_max = db::int_of(r->rows[0][1]);
  } else if (svc.database) {
    // On SQLite the figures come from the server's own connection pool rather than from the
    // database.
    if (auto pool = svc.database->pool_figures()) {
      connections = pool->in_use;
      connections_max = pool->max;
    }
  }
  return Json{{"schema", db::format_level(static_cast<int>(db::int_of(level->rows[0][0])))},
              {"groesse_bytes", *bytes},
              {"verbindungen", connections},
              {"verbindungen_max", connections_max},
              {"gemessen", iso_timestamp(ctx.clock.now())}};
}

// Owners of a company see the usage too; everything else stays the operators'.
Status require_usage_reader(rpc::CallContext& ctx) {
  // An operator passes at once; otherwise, owning any one company the caller is a member of is
  // enough.
  if (require_operator(ctx.access)) return ok_status();
  auto r = ctx.session.query("SELECT unternehmen_id FROM unternehmen_mitglieder WHERE user_id = ?1",
                             {ctx.access.caller().user_id});
  if (!r) return r.error();
  for (const auto& row : r->rows)
    if (ctx.access.is_company_owner(db::text_of(row[0]))) return ok_status();
  return make_error("42501", "Die Datenbanknutzung sehen Betreiber und Inhaber eines Unternehmens.");
}

// Answers an array holding one object, so the total and the table list arrive as a single row.
Result<Json> usage(rpc::CallContext& ctx) {
  if (auto st = require_usage_reader(ctx); !st) return st.error();
  auto bytes = database_bytes(ctx.session);
  if (!bytes) return bytes.error();
  auto sizes = table_sizes(ctx.session);
  if (!sizes) return sizes.error();
  // Mail and the AI search index have no tables yet: they take no room.
  return Json::array(
      {Json{{"bytes_gesamt", *bytes}, {"bytes_mail", 0}, {"mails", 0}, {"bytes_embeddings", 0}, {"tabellen", *sizes}}});
}

// Matches case-insensitively on substrings: "token_hash" and "API_Secret" count as secret-like,
// while the exact names hash and prev_hash are exempt before lowercasing.
bool secret_like(const std::string& column) {
  // The hash chain of finalised documents and expenses is an integrity value, meant to be read.
  if (column == "hash" || column == "prev_hash") return false;
  std::string c = column;
  std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (const char* word : {"hash", "token", "secret", "passwort"})
    if (c.find(word) != std::string::npos) return true;
  return false;
}

bool loopback_url(const std::string& url) {
  for (const char* host : {"http://localhost", "http://127.", "http://[::1]"})
    if (url.starts_with(host)) return true;
  return false;
}

}  // namespace

// Internal tables are skipped; a public table gets one finding and its columns are still checked.
// A secret-like column is reported unless the rule lists it in `hidden`.
std::vector<SecurityFinding> security_findings(
    const std::vector<rest::TableRule>& rules,
    const std::function<std::vector<std::string>(const std::string&)>& columns, const Settings& settings) {
  std::vector<SecurityFinding> out;
  for (const auto& rule : rules) {
    if (rule.scope == rest::Scope::Internal) continue;
    if (rule.scope == rest::Scope::Public)
      out.push_back({"oeffentlich", rule.table, "Mit dem öffentlichen Schlüssel lesbar, ohne Anmeldung."});
    for (const auto& column : columns(rule.table)) {
      if (!secret_like(column) || std::find(rule.hidden.begin(), rule.hidden.end(), column) != rule.hidden.end())
        continue;
      out.push_back({"geheimnis_lesbar", rule.table + "." + column,
                     "Die Spalte klingt nach einem Geheimnis und ist für Angemeldete lesbar."});
    }
  }
  std::error_code ec;
  // A missing or unreadable secrets directory sets `ec` and yields no entries, so it produces no
  // finding.
  for (const auto& entry : fs::directory_iterator(fs::path(settings.data_dir) / "secrets", ec)) {
    struct stat st {};
    // stat follows symbolic links, so a link is judged by the file it points to; directories and
    // other non-regular entries are skipped.
    if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Any permission bit for group or others raises a finding: 0600 and 0400 pass, 0640 does not.
    if ((st.st_mode & 0077) != 0)
      out.push_back({"schluesseldatei", "secrets/" + entry.path().filename().string(),
                     "Die Datei ist für andere Benutzer des Rechners lesbar (nötig: 0600)."});
  }
  if (settings.test_faults)
    out.push_back({"testmodus", "test_faults", "Eingeschleuste Fehler sind eingeschaltet — nur für Tests."});
  if (!settings.public_url.empty() && !settings.public_url.starts_with("https://") &&
      !loopback_url(settings.public_url))
    out.push_back({"ohne_https", "public_url", "Die öffentliche Adresse ist nicht mit https geschützt."});
  return out;
}

void register_database_figures(rpc::Registry& registry, FigureServices services) {
  // One shared copy serves both lambdas that need it; `settings` inside is a reference, so the
  // Settings object must outlive the registry's procedures.
  auto svc = std::make_shared<const FigureServices>(std::move(services));
  registry.add_procedure(rpc::Procedure{
      .name = "system_datenbank",
      .params = {},
      .optional_params = {},
      .writes = false,
      .fn = [svc](rpc::CallContext& ctx, const Json&) -> Result<Json> { return database_figures(*svc, ctx); }});
  registry.add_procedure(rpc::Procedure{.name = "datenbank_nutzung",
                                        .params = {},
                                        .optional_params = {},
                                        .writes = false,
                                        .fn = [](rpc::CallContext& ctx, const Json&) { return usage(ctx); }});
  registry.add_procedure(
      rpc::Procedure{.name = "sicherheits_pruefung",
                     .params = {},
                     .optional_params = {},
                     .writes = false,
                     .fn = [svc](rpc::CallContext& ctx, const Json&) -> Result<Json> {
                       if (auto st = require_operator(ctx.access); !st) return st.error();
                       // A failed column lookup cannot return through security_findings, so it is
                       // kept here and the lookup answers no columns. After the run, the last such
                       // error replaces the whole result.
                       std::optional<Error> failed;
                       auto findings = security_findings(
                           svc->rules,
                           [&](const std::string& table) {
                             auto cols = table_columns(ctx.session, table);
                             if (!cols) {
                               failed = cols.error();
                               return std::vector<std::string>{};
                             }
                             return *cols;
                           },
                           svc->settings);
                       if (failed) return *failed;
                       Json out = Json::array();
                       for (const auto& f : findings)
                         out.push_back(Json{{"art", f.art}, {"objekt", f.objekt}, {"hinweis", f.hinweis}});
                       return out;
                     }});
}

}  // namespace velkor::core
