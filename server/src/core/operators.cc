/*
 * Operator-only account management over RPC: listing all accounts with their counts, setting a
 * display name, and setting the company-creation right, the ban and a note. register_operators
 * publishes four procedures. Every handler except ist_betreiber first passes require_operator, and
 * the ones that take p_user_id then resolve it with known_account before writing. operator_command
 * sets or clears the betreiber flag from the command line, matching the e-mail case-insensitively
 * inside one write transaction.
 */
#include "core/operators.h"

#include <ostream>

#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::core {
namespace {

// Only an integer 1 counts as true; NULL, 0 and text all read as false.
bool is_true(const db::Value& v) { return std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) == 1; }

// The account's id, or 22023 "Dieses Konto gibt es nicht.".
Result<std::string> known_account(db::Session& s, const Json& args) {
  std::string id = kit::text_arg(args, "p_user_id");
  // An empty id and an unknown id give the same 22023 error.
  if (id.empty()) return make_error("22023", "Dieses Konto gibt es nicht.");
  auto r = s.query("SELECT id FROM auth_users WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("22023", "Dieses Konto gibt es nicht.");
  return id;
}

Result<Json> accounts(rpc::CallContext& ctx, const Json&) {
  if (auto st = require_operator(ctx.access); !st) return st.error();
  auto r = ctx.session.query(
      "SELECT u.id, u.email, p.full_name, u.installation_owner, u.betreiber, u.banned, u.darf_unternehmen,"
      " u.betreiber_notiz, u.last_sign_in_at,"
      " (SELECT count(*) FROM unternehmen_mitglieder um WHERE um.user_id = u.id),"
      " (SELECT count(*) FROM workspace_members wm WHERE wm.user_id = u.id AND wm.status = 'active'),"
      " (SELECT count(*) FROM tresore t WHERE t.user_id = u.id),"
      " (SELECT count(*) FROM auth_sessions a WHERE a.user_id = u.id AND a.ended_at IS NULL),"
      " (SELECT max(a.last_seen_at) FROM auth_sessions a WHERE a.user_id = u.id)"
      " FROM auth_users u LEFT JOIN profiles p ON p.id = u.id ORDER BY lower(u.email)");
  if (!r) return r.error();
  Json out = Json::array();
  for (const auto& row : r->rows) {
    Json may = nullptr;
    // darf_unternehmen has three states: NULL stays null (not decided), otherwise it becomes true
    // or false.
    if (!std::holds_alternative<std::nullptr_t>(row[6])) may = is_true(row[6]);
    auto seen = db::optional_text(row[13]);
    auto last_sign_in = db::optional_text(row[8]);
    std::optional<std::string> latest = seen;
    // The latest of the last session activity and the last sign-in wins, compared as text; when
    // either is missing, the other is used.
    if (!latest || (last_sign_in && *last_sign_in > *latest)) latest = last_sign_in;
    out.push_back(Json{{"user_id", db::text_of(row[0])},
                       {"email", db::text_of(row[1])},
                       {"name", db::optional_text(row[2]) ? Json(db::text_of(row[2])) : Json(nullptr)},
                       {"inhaber", is_true(row[3])},
                       {"betreiber", is_true(row[3]) || is_true(row[4])},
                       {"gesperrt", is_true(row[5])},
                       {"darf_unternehmen", may},
                       {"notiz", db::optional_text(row[7]) ? Json(db::text_of(row[7])) : Json(nullptr)},
                       {"unternehmen", db::int_of(row[9])},
                       {"bereiche", db::int_of(row[10])},
                       {"master_passwort", db::int_of(row[11]) > 0},
                       {"geraete", db::int_of(row[12])},
                       {"zuletzt_gesehen", latest ? Json(*latest) : Json(nullptr)}});
  }
  return out;
}

Result<Json> set_name(rpc::CallContext& ctx, const Json& args) {
  if (auto st = require_operator(ctx.access); !st) return st.error();
  auto id = known_account(ctx.session, args);
  if (!id) return id.error();
  std::string name = kit::text_arg(args, "p_name");
  // The limit is checked on std::string size, which counts bytes.
  if (name.size() > 200) return make_error("22023", "Der Name ist zu lang (höchstens 200 Zeichen).");
  // An empty name shows the e-mail address again.
  db::Value value = name.find_first_not_of(' ') == std::string::npos ? db::Value(nullptr) : db::Value(name);
  auto r = ctx.session.query("UPDATE profiles SET full_name = ?2, updated_at = ?3 WHERE id = ?1",
                             {*id, value, iso_timestamp(ctx.clock.now())});
  if (!r) return r.error();
  return Json(true);
}

Result<Json> set_rights(rpc::CallContext& ctx, const Json& args) {
  if (auto st = require_operator(ctx.access); !st) return st.error();
  auto id = known_account(ctx.session, args);
  if (!id) return id.error();
  auto may = args.find("p_darf_unternehmen");
  if (may != args.end() && !may->is_null() && !may->is_boolean())
    return make_error("22023", "„Darf eigene Unternehmen anlegen“ ist ja, nein oder nicht entschieden.");
  auto locked = args.find("p_gesperrt");
  if (locked != args.end() && !locked->is_boolean()) return make_error("22023", "„Konto sperren“ ist ja oder nein.");
  auto note = args.find("p_notiz");
  if (note != args.end() && !note->is_null() && !note->is_string())
    return make_error("22023", "Die Notiz muss ein Text sein.");
  // The note length is checked on std::string size, so the 2000 limit counts bytes.
  if (note != args.end() && note->is_string() && note->get_ref<const std::string&>().size() > 2000)
    return make_error("22023", "Die Notiz ist zu lang (höchstens 2000 Zeichen).");
  const bool lock = locked != args.end() && locked->get<bool>();
  // Only locking oneself is refused; unlocking one's own account passes.
  if (lock && *id == ctx.access.caller().user_id) return make_error("P0001", "Du kannst dich nicht selbst sperren.");
  db::Value may_value = nullptr;
  // darf_unternehmen is written on every call, so leaving it out or passing null stores NULL (not
  // decided).
  if (may != args.end() && may->is_boolean()) may_value = int64_t{may->get<bool>() ? 1 : 0};
  std::string sql = "UPDATE auth_users SET darf_unternehmen = ?2, updated_at = ?3";
  std::vector<db::Value> params{*id, may_value, iso_timestamp(ctx.clock.now())};
  if (locked != args.end()) {
    // Placeholders are numbered from the current parameter count. With both p_gesperrt and
    // p_notiz, banned is ?4 and betreiber_notiz ?5; with only p_notiz, betreiber_notiz is ?4.
    sql += ", banned = ?" + std::to_string(params.size() + 1);
    params.emplace_back(int64_t{lock ? 1 : 0});
  }
  if (note != args.end()) {
    sql += ", betreiber_notiz = ?" + std::to_string(params.size() + 1);
    // An empty note string is stored as NULL, the same as passing null.
    params.emplace_back(note->is_string() && !note->get<std::string>().empty() ? db::Value(note->get<std::string>())
                                                                               : db::Value(nullptr));
  }
  auto r = ctx.session.query(sql + " WHERE id = ?1", params);
  if (!r) return r.error();
  return Json(true);
}

}  // namespace

Status require_operator(const rest::Access& access) {
  // The service role passes as well as operators; everyone else gets 42501.
  if (access.is_service() || access.is_operator()) return ok_status();
  return make_error("42501", "Das dürfen nur Betreiber dieses Velkors.");
}

Result<bool> account_locked(db::Session& s, const std::string& user_id) {
  auto r = s.query("SELECT banned FROM auth_users WHERE id = ?1", {user_id});
  if (!r) return r.error();
  // An unknown account reads as not locked.
  return !r->rows.empty() && is_true(r->rows[0][0]);
}

void register_operators(rpc::Registry& registry) {
  // ist_betreiber has no gate, so any caller can learn whether they themselves are an operator.
  registry.add_procedure(rpc::Procedure{
      .name = "ist_betreiber",
      .params = {},
      .optional_params = {},
      .writes = false,
      .fn = [](rpc::CallContext& ctx, const Json&) -> Result<Json> { return Json(ctx.access.is_operator()); }});
  registry.add_procedure(
      rpc::Procedure{.name = "betreiber_konten", .params = {}, .optional_params = {}, .writes = false, .fn = accounts});
  registry.add_procedure(rpc::Procedure{
      .name = "betreiber_name_setzen", .params = {"p_user_id", "p_name"}, .optional_params = {}, .fn = set_name});
  // All three flags are optional, so only p_user_id is required; set_rights treats each absent
  // flag as described above.
  registry.add_procedure(rpc::Procedure{.name = "betreiber_recht_setzen",
                                        .params = {"p_user_id", "p_darf_unternehmen", "p_gesperrt", "p_notiz"},
                                        .optional_params = {"p_darf_unternehmen", "p_gesperrt", "p_notiz"},
                                        .fn = set_rights});
}

int operator_command(const std::vector<std::string>& args, db::Database& database, std::ostream& out,
                     std::ostream& err) {
  std::string email;
  bool remove = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // The last --email wins. An --email with no value after it, or any other argument, clears the
    // address and falls through to the usage message.
    if (args[i] == "--email" && i + 1 < args.size()) {
      email = args[++i];
    } else if (args[i] == "--entfernen") {
      remove = true;
    } else {
      email.clear();
      break;
    }
  }
  if (email.empty()) {
    err << "Aufruf: velkor-server betreiber --email ADRESSE [--entfernen]\n";
    // Exit code 2 means wrong usage, 1 means a database error or no match, and 0 means success.
    return 2;
  }
  bool found = false;
  Status st = database.write([&](db::Session& s) -> Status {
    auto r = s.query("UPDATE auth_users SET betreiber = ?2 WHERE lower(email) = lower(?1)",
                     {email, int64_t{remove ? 0 : 1}});
    if (!r) return r.error();
    // The account counts as found only when exactly one row changed.
    found = r->changes == 1;
    return ok_status();
  });
  if (!st) {
    err << "velkor-server: " << st.error().message << "\n";
    return 1;
  }
  if (!found) {
    err << "velkor-server: Kein Konto mit der Adresse " << email << ".\n";
    return 1;
  }
  out << (remove ? "Kein Betreiber mehr: " : "Betreiber: ") << email << "\n";
  return 0;
}

}  // namespace velkor::core
