/*
 * Registers the dunning procedures: listing candidates, creating a reminder run with its mail
 * draft, and maintaining base interest rates. Each procedure checks sign-in first and reports
 * failures as errors with database-style codes. Creating a run needs View and Edit on the
 * invoice's area and a candidate whose next level equals the requested one. It then inserts the
 * run, raises the invoice's level only from level − 1, and writes a draft only when an address is
 * known. Base rates can only be saved by the installation owner, and any signed-in caller can list
 * the missing half-year dates.
 */
#include "sales/dunning/procedures.h"

#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"
#include "sales/dunning/functions.h"
#include "sales/dunning/reading.h"

namespace velkor::sales::dunning {
namespace {

using db::int_of;
using db::text_of;
using rest::Action;

constexpr const char* kNoEmail =
    "Zu dieser Rechnung ist keine E-Mail-Adresse hinterlegt. Der Mahnlauf ist erfasst — den Text kannst du kopieren "
    "und per Post oder aus deinem Mailprogramm versenden.";
constexpr const char* kDraftWritten =
    "Der Mahnlauf ist erfasst und ein Mail-Entwurf liegt in deinem Postausgang. Lies ihn noch einmal — abgeschickt "
    "wird er erst mit deinem Klick.";

Result<Json> dunning_candidates(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto area = kit::area_param(args);
  if (!area) return area.error();
  // Checks View on the requested area before any reminder is computed.
  if (!ctx.access.area_permits(*area, "invoices", Action::View))
    return make_error("42501", "Rechnungen darfst du in diesem Bereich nicht sehen.");
  // Candidates are computed for the caller's current day from the context clock.
  auto list = area_reminders(ctx.session, *area, civil_date_at(ctx.clock.now()));
  if (!list) return list.error();
  Json out = Json::array();
  for (const Reminder& r : *list) out.push_back(candidate_json(r));
  return out;
}

Result<CivilDate> date_param(const Json& args, const char* name, const char* label) {
  const std::string text = kit::text_arg(args, name);
  auto d = parse_date(text);
  if (!d) return make_error("22023", std::string(label) + " fehlt oder ist kein Datum (JJJJ-MM-TT).");
  return *d;
}

Result<Json> mahnung_erzeugen(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto id = kit::text_param(args, "p_document_id", "p_document_id muss die ID einer Rechnung sein.");
  if (!id) return id.error();
  auto level_arg = args.find("p_level");
  // Only a JSON integer counts as a level; a string such as "2" is rejected.
  if (level_arg == args.end() || !level_arg->is_number_integer())
    return make_error("22023", "p_level muss die Nummer der Mahnstufe sein.");
  const int level = level_arg->get<int>();
  auto due_by = date_param(args, "p_due_by", "Die Zahlungsfrist");
  if (!due_by) return due_by.error();
  const CivilDate today = civil_date_at(ctx.clock.now());
  // The deadline may be today but not earlier.
  if (*due_by < today) return make_error("22023", "Die Zahlungsfrist darf nicht vor heute liegen.");

  auto area = ctx.session.query("SELECT workspace_id FROM documents_fin WHERE id = ?1", {*id});
  if (!area) return area.error();
  // An unknown invoice and one in an area the caller cannot view get the same "does not exist"
  // answer; Edit is checked only afterwards.
  if (area->rows.empty() || !ctx.access.area_permits(text_of(area->rows[0][0]), "invoices", Action::View))
    return make_error("P0001", "Diese Rechnung gibt es nicht.");
  const std::string workspace = text_of(area->rows[0][0]);
  if (!ctx.access.area_permits(workspace, "invoices", Action::Edit))
    return make_error("42501", "Mahnungen darfst du in diesem Bereich nicht erzeugen.");

  auto found = invoice_reminder(ctx.session, *id, today, true);
  if (!found) return found.error();
  // The reminder is recomputed now and must sit at exactly the requested level, so a stale request
  // for an already raised or paid invoice fails.
  if (!*found || (*found)->candidate.next_level != level)
    return make_error("P0001", "Diese Rechnung ist heute nicht zur Mahnstufe " + std::to_string(level) +
                                   " fällig — vielleicht wurde sie inzwischen bezahlt oder schon gemahnt.");
  const Reminder& r = **found;
  const Candidate& c = r.candidate;
  const auto [subject, body] = reminder_texts(r, *due_by);
  const std::string now = iso_timestamp(ctx.clock.now());
  const std::string user = ctx.access.caller().user_id;
  // An empty user id, as for a caller without a person, is stored as NULL.
  const db::Value user_value = user.empty() ? db::Value(nullptr) : db::Value(user);

  const std::string run = random_uuid();
  auto ins = ctx.session.query(
      "INSERT INTO dunning_runs (id, workspace_id, document_id, level, level_name, number, recipient_name, "
      "recipient_email, open_cents, fee_cents, interest_cents, total_cents, interest_segments, due_by, subject, body, "
      "user_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)",
      {run, workspace, *id, int64_t{level}, c.level_name, c.number, c.recipient,
       r.recipient_email.empty() ? db::Value(nullptr) : db::Value(r.recipient_email), c.open_cents, c.fee_cents,
       c.interest_cents, c.total_cents, segments_json(c.interest).dump(), format_iso(*due_by), subject, body,
       user_value, now});
  if (!ins) return ins.error();
  // Run and level go together: a level that did not move would let the same reminder be made twice.
  auto raised = ctx.session.query(
      "UPDATE documents_fin SET dunning_level = ?2, updated_at = ?4 WHERE id = ?1 AND dunning_level = ?3",
      {*id, int64_t{level}, int64_t{level - 1}, now});
  if (!raised) return raised.error();
  // The update must touch exactly one row; zero changes means another request has already moved
  // the level away from level − 1.
  if (raised->changes != 1) return make_error("P0001", "Die Mahnstufe der Rechnung hat sich inzwischen geändert.");

  Json answer{{"run_id", run}, {"level", level}, {"total_cents", c.total_cents}, {"draft_id", nullptr}};
  // Without an address, the answer carries a null draft_id and a message telling the caller to
  // send the text by hand.
  if (r.recipient_email.empty()) {
    answer["meldung"] = kNoEmail;
    return answer;
  }
  const std::string draft = random_uuid();
  const Json blocks = Json::array({{{"type", "text"}, {"text", body}}});
  // The draft has no mail account, a one-address recipient array and the body as a single text
  // block, and it is linked to the run.
  auto mail = ctx.session.query(
      "INSERT INTO mail_drafts (id, workspace_id, account_id, user_id, to_emails, subject, body_text, blocks, "
      "dunning_run_id, created_at, updated_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
      {draft, workspace, user_value, Json::array({r.recipient_email}).dump(), subject, body, blocks.dump(), run, now});
  if (!mail) return mail.error();
  answer["draft_id"] = draft;
  answer["meldung"] = kDraftWritten;
  return answer;
}

Result<bool> installation_owner(db::Session& s, const rest::Access& access) {
  // Service access counts as owner; a signed-in caller that is not a person never does.
  if (access.is_service()) return true;
  if (!kit::person_signed_in(access)) return false;
  auto r = s.query("SELECT installation_owner FROM auth_users WHERE id = ?1", {access.caller().user_id});
  if (!r) return r.error();
  // Only a stored flag of exactly 1 grants ownership, and an unknown user id gives false.
  return !r->rows.empty() && int_of(r->rows[0][0]) == 1;
}

// "3.62" for 3620: the numeric column's spelling, exact on both engines.
std::string decimal_text(Millipercent rate) {
  // Example: 3620 formats as "3,62", which becomes "3.62"; -880 becomes "-0.88".
  std::string shown = format_rate(rate);
  for (char& ch : shown)
    if (ch == ',') ch = '.';
  return shown;
}

Result<Json> basiszins_speichern(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto owner = installation_owner(ctx.session, ctx.access);
  if (!owner) return owner.error();
  if (!*owner)
    return make_error("42501",
                      "Den Basiszinssatz trägt nur der Inhaber der Installation ein — er gilt für alle Unternehmen.");
  auto from = date_param(args, "p_valid_from", "Das Datum „gültig ab“");
  if (!from) return from.error();
  auto raw = args.find("p_rate_percent");
  if (raw == args.end() || !(raw->is_number() || raw->is_string()))
    return make_error("22023", "Bitte den Satz in % p. a. angeben.");
  // A JSON number is read through its dumped text, so 3.62 and "3,62" both go through parse_rate.
  auto rate = parse_rate(raw->is_string() ? raw->get<std::string>() : raw->dump());
  // The range is ±100 percent, that is ±100000 thousandths, narrower than the ±1000 that
  // parse_rate allows.
  if (!rate || *rate < -100'000 || *rate > 100'000)
    return make_error("22023",
                      "Der Satz muss eine Zahl zwischen -100 und 100 mit höchstens drei Nachkommastellen sein.");
  // An empty or missing note falls back to the default source text.
  const std::string note =
      kit::text_arg(args, "p_note").empty() ? "Deutsche Bundesbank" : kit::text_arg(args, "p_note");
  if (note.size() > 200) return make_error("22023", "Die Quelle ist zu lang.");
  // Saving a date that already has an entry replaces its rate and note, so each valid_from keeps
  // one row.
  auto w = ctx.session.query(
      "INSERT INTO base_interest_rates (valid_from, rate_percent, note) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (valid_from) DO UPDATE SET rate_percent = excluded.rate_percent, note = excluded.note",
      {format_iso(*from), decimal_text(*rate), note});
  if (!w) return w.error();
  return Json{{"valid_from", format_iso(*from)}, {"rate_percent", decimal_text(*rate)}, {"note", note}};
}

Result<Json> basiszins_luecken(rpc::CallContext& ctx, const Json&) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto rates = load_base_rates(ctx.session);
  if (!rates) return rates.error();
  Json out = Json::array();
  // The missing dates run up to the caller's current day, oldest first.
  for (CivilDate d : rates->missing(civil_date_at(ctx.clock.now()))) out.push_back(format_iso(d));
  return out;
}

}  // namespace

void register_procedures(rpc::Registry& registry, MailServices mail) {
  // Each entry gives the name, the parameter names, the optional ones, a flag and the handler;
  // p_note is the only optional parameter.
  registry.add_procedure({"dunning_candidates", {"p_workspace_id"}, {}, false, dunning_candidates});
  registry.add_procedure({"mahnung_erzeugen", {"p_document_id", "p_level", "p_due_by"}, {}, true, mahnung_erzeugen});
  registry.add_procedure(
      {"basiszins_speichern", {"p_valid_from", "p_rate_percent", "p_note"}, {"p_note"}, true, basiszins_speichern});
  registry.add_procedure({"basiszins_luecken", {}, {}, false, basiszins_luecken});
  // The functions get the same mail services, moved in since this call no longer uses them.
  register_functions(registry, std::move(mail));
}

}  // namespace velkor::sales::dunning
