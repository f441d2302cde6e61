/*
 * Serves the three reminder-letter functions: the recorded letter as a PDF, a PNG preview for an
 * invoice and a deadline, and sending a run's mail. Each handler checks that the caller is signed
 * in, then loads data inside one database read. readable_run is shared by the PDF and send
 * handlers and checks View before the requested action. Sending builds the PDF, hands the mail to
 * the mailer, and only afterwards marks the run and its draft as sent in a write. Database error
 * codes become HTTP statuses through failure(Error).
 */
#include "sales/dunning/functions.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/caller.h"
#include "sales/dunning/letter.h"

namespace velkor::sales::dunning {
namespace {

using rest::Action;
using rpc::FunctionAnswer;

FunctionAnswer failure(int status, const std::string& message) { return {status, Json{{"error", message}}}; }

FunctionAnswer failure(const Error& e) {
  // Code "42501" maps to 403, "P0001" and "22023" map to 422, and any other code maps to 500.
  const int status = e.code == "42501" ? 403 : e.code == "P0001" || e.code == "22023" ? 422 : 500;
  return failure(status, e.message);
}

std::string field(const Json& body, const char* key) {
  auto it = body.find(key);
  // A missing key or a non-string value yields an empty string, which callers treat as "not
  // given".
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

FunctionAnswer file_answer(std::string bytes, const std::string& name) {
  FunctionAnswer a;
  a.file = std::move(bytes);
  a.content_type = "application/pdf";
  a.file_name = name;
  return a;
}

std::string letter_name(const Run& run) {
  // Without a number, the file name uses the first eight characters of the run id, for example
  // "Mahnung-1a2b3c4d-Stufe2.pdf".
  return "Mahnung-" + (run.number.empty() ? run.id.substr(0, 8) : run.number) + "-Stufe" + std::to_string(run.level) +
         ".pdf";
}

// The run and its letter when the caller may act on invoices of its area; a run of an
// area the caller cannot see does not exist for them.
Result<std::pair<Run, pdf::ReminderLetter>> readable_run(rpc::FunctionContext& ctx, const Json& body, Action action) {
  const std::string id = field(body, "run_id");
  if (id.empty()) return make_error("22023", "run_id muss die ID eines Mahnlaufs sein.");
  std::optional<std::pair<Run, pdf::ReminderLetter>> out;
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto run = load_run(s, id);
    if (!run) return run.error();
    // Checking View first gives a caller without sight of the area the same answer as for a
    // missing run; only a visible run can yield the 403 for the action.
    if (!ctx.access.area_permits(run->workspace_id, "invoices", Action::View))
      return make_error("P0001", "Diesen Mahnlauf gibt es nicht.");
    if (!ctx.access.area_permits(run->workspace_id, "invoices", action))
      return make_error("42501", "Mahnungen darfst du in diesem Bereich nicht verschicken.");
    auto letter = run_letter(s, id);
    if (!letter) return letter.error();
    out.emplace(std::move(*run), std::move(*letter));
    return ok_status();
  });
  if (!st) return st.error();
  // out is only filled when the read returned ok, so dereferencing it after the status check is
  // sound.
  return std::move(*out);
}

FunctionAnswer mahnung_pdf(rpc::FunctionContext& ctx, const Json& body) {
  if (!kit::signed_in(ctx.access)) return failure(401, "Keine Berechtigung für diese Aktion.");
  auto run = readable_run(ctx, body, Action::View);
  if (!run) return failure(run.error());
  auto pdf = pdf::reminder_pdf(run->second);
  if (!pdf) return failure(500, pdf.error().message);
  return file_answer(std::move(*pdf), letter_name(run->first));
}

constexpr double kPreviewScale = 1.5;

FunctionAnswer mahnung_vorschau(rpc::FunctionContext& ctx, const Json& body) {
  if (!kit::signed_in(ctx.access)) return failure(401, "Keine Berechtigung für diese Aktion.");
  const std::string id = field(body, "document_id");
  if (id.empty()) return failure(422, "document_id muss die ID einer Rechnung sein.");
  auto due_by = parse_date(field(body, "due_by"));
  if (!due_by) return failure(422, "Die Zahlungsfrist fehlt oder ist kein Datum (JJJJ-MM-TT).");
  const CivilDate today = civil_date_at(ctx.clock.now());
  std::optional<pdf::ReminderLetter> letter;
  Json texts;
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto area = s.query("SELECT workspace_id FROM documents_fin WHERE id = ?1", {id});
    if (!area) return area.error();
    // An unknown invoice and an invoice in an area the caller cannot view get the same "does not
    // exist" answer.
    if (area->rows.empty() || !ctx.access.area_permits(db::text_of(area->rows[0][0]), "invoices", Action::View))
      return make_error("P0001", "Diese Rechnung gibt es nicht.");
    auto found = invoice_reminder(s, id, today, false);
    if (!found) return found.error();
    // An empty optional means the invoice has no reminder due today, which is reported as 422.
    if (!*found) return make_error("P0001", "Diese Rechnung ist heute nicht zur Mahnung fällig.");
    const auto [subject, text] = reminder_texts(**found, *due_by);
    texts = {{"betreff", subject}, {"text", text}, {"kandidat", candidate_json(**found)}};
    auto made = preview_letter(s, **found, today, *due_by);
    if (!made) return made.error();
    letter = std::move(*made);
    return ok_status();
  });
  if (!st) return failure(st.error());
  // Rendering happens after the read has closed, working only on the assembled letter.
  auto pages = pdf::reminder_pages(*letter, kPreviewScale);
  if (!pages) return failure(500, pages.error().message);
  Json seiten = Json::array();
  for (const std::string& png : *pages) seiten.push_back(base64_encode(png));
  texts["seiten"] = seiten;
  // The page width and height in points go out with the base64 PNG pages, so a client can size
  // them.
  texts["breite_pt"] = 595.28;
  texts["hoehe_pt"] = 841.89;
  return {200, texts};
}

bool plain_address(const std::string& a) {
  // Accepts only a single bare address: it must contain '@', be at most 254 bytes, and contain no
  // spaces, control characters or list and display-name punctuation.
  if (a.empty() || a.size() > 254 || a.find('@') == std::string::npos) return false;
  return std::none_of(a.begin(), a.end(), [](unsigned char c) {
    return c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"';
  });
}

std::string html_of(const std::string& text) {
  std::string html = "<p>" + markup_escape(text) + "</p>";
  // Each search restarts four characters after the replaced position, past the inserted "<br>":
  // "<p>a\nb</p>" becomes "<p>a<br>b</p>".
  for (size_t p = html.find('\n'); p != std::string::npos; p = html.find('\n', p + 4)) html.replace(p, 1, "<br>");
  return html;
}

FunctionAnswer mahnung_senden(rpc::FunctionContext& ctx, const Json& body, const MailServices& mail) {
  if (!kit::signed_in(ctx.access)) return failure(401, "Keine Berechtigung für diese Aktion.");
  auto found = readable_run(ctx, body, Action::Edit);
  if (!found) return failure(found.error());
  const Run& run = found->first;
  // A run already marked as sent answers 409 before any address or mailer check.
  if (run.sent) return failure(409, "Diese Mahnung ist bereits verschickt.");
  if (!plain_address(run.recipient_email))
    return failure(422, "Nicht verschickt: Zu dieser Rechnung ist keine gültige E-Mail-Adresse hinterlegt.");
  // The mailer is fetched per request through the callable, and a missing callable counts the same
  // as no mailer.
  auth::Mailer* mailer = mail.mailer ? mail.mailer() : nullptr;
  if (!mail.smtp || !mailer)
    return failure(422,
                   "Nicht verschickt: Auf diesem Server ist kein Mailversand (SMTP) eingerichtet. Die Mahnung ist "
                   "erfasst — lade das PDF herunter und verschicke es selbst.");
  std::string subject = field(body, "subject");
  std::string text = field(body, "text");
  // Empty or absent subject and text in the request fall back to the texts stored with the run.
  if (subject.empty()) subject = run.subject;
  if (text.empty()) text = run.body;
  if (subject.size() > 500 || text.size() > 20'000) return failure(422, "Betreff oder Text sind zu lang.");

  auto pdf = pdf::reminder_pdf(found->second);
  if (!pdf) return failure(500, "Nicht verschickt: Das PDF ließ sich nicht erzeugen. " + pdf.error().message);
  const Json& issuer = found->second.invoice.issuer;
  auth::Mail m;
  m.to = run.recipient_email;
  m.subject = subject;
  m.text = text;
  m.html = html_of(text);
  if (issuer.is_object() && issuer.contains("name") && issuer["name"].is_string() &&
      !issuer["name"].get<std::string>().empty())
    m.from_name = issuer["name"].get<std::string>();
  // Reply-To is copied whenever the letterhead email is a string; the sender name is only set when
  // it is non-empty.
  if (issuer.is_object() && issuer.contains("email") && issuer["email"].is_string())
    m.reply_to = issuer["email"].get<std::string>();
  m.attachments.push_back({letter_name(run), "application/pdf", std::move(*pdf)});
  // Nothing is written to the database unless the mailer accepted the mail; a refusal answers 502
  // and leaves the run unsent.
  if (Status sent = mailer->send(m); !sent) return failure(502, "Nicht verschickt: " + sent.error().message);

  const std::string now = iso_timestamp(ctx.clock.now());
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    // The update only stamps a run whose sent_at is still null.
    auto r = s.query("UPDATE dunning_runs SET sent_at = ?2 WHERE id = ?1 AND sent_at IS NULL", {run.id, now});
    if (!r) return r.error();
    const Json blocks = Json::array({{{"type", "text"}, {"text", text}}});
    // The run's draft gets the subject and text that were actually sent, as a single text block,
    // with the same timestamp.
    auto d = s.query(
        "UPDATE mail_drafts SET subject = ?2, body_text = ?3, blocks = ?4, sent_at = ?5, updated_at = ?5 "
        "WHERE dunning_run_id = ?1",
        {run.id, subject, text, blocks.dump(), now});
    if (!d) return d.error();
    return ok_status();
  });
  // The mail is out; a failed note of it must not read as "not sent".
  if (!st)
    return failure(500,
                   "Die Mahnung ist verschickt, aber der Versand ließ sich nicht vermerken: " + st.error().message);
  return {200, Json{{"run_id", run.id}, {"sent_at", now}, {"meldung", "Die Mahnung ist verschickt."}}};
}

}  // namespace

void register_functions(rpc::Registry& registry, MailServices mail) {
  registry.add_function("mahnung-pdf", mahnung_pdf);
  registry.add_function("mahnung-vorschau", mahnung_vorschau);
  // The lambda holds its own copy of the mail services for the registry's lifetime.
  registry.add_function("mahnung-senden", [mail](rpc::FunctionContext& ctx, const Json& body) {
    return mahnung_senden(ctx, body, mail);
  });
}

}  // namespace velkor::sales::dunning
