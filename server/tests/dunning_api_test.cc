// Dunning over HTTP on a server whose clock the test moves: a candidate appears on the
// day its level's waiting time is reached, each run raises the invoice's level so the
// next one waits for its own days, paid and cancelled invoices never appear, rights
// follow the `invoices` module and its area, base rates are the installation owner's,
// run, level and draft are written together or not at all, the overdue job records an
// invoice once, and the letter goes out through the mail server with its PDF attached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/dates.h"
#include "common/source_dir.h"
#include "platform/db/values.h"
#include "sales/dunning/overdue_job.h"
#include "server/tests/documents_fixture.h"
#include "server/tests/smtp_fake.h"

namespace velkor::testing {
namespace {

using std::chrono::sys_days;

// kViewer gets a role whose only permission is `view` under `invoices`, and start_dunning()
// assigns it.
const std::string kViewer = "d4444444-4444-4444-8444-444444444444";  // may see invoices, not edit them
const std::string kViewRole = "e0000000-0000-4000-8000-0000000000c2";

class Dunning : public Documents {
 protected:
  static void SetUpTestSuite() { start_dunning({}); }
  // The clock starts on 2026-02-01 at 09:00. `more` runs last, so DunningMail can add its mail
  // settings on top of these.
  static void start_dunning(const std::function<void(Settings&)>& more) {
    start([&](Settings& s) {
      s.test_faults = true;
      s.test_clock = sys_days(std::chrono::year(2026) / 2 / 1) + std::chrono::hours(9);
      if (more) more(s);
    });
    sql("INSERT INTO roles (id, key, name, permissions, workspace_id, is_system, created_at) VALUES ('" + kViewRole +
        "', 'invoices_view', 'Nur lesen', '{\"invoices\":[\"view\"]}', NULL, 0, 'x')");
    member(kViewer, kViewRole, "m4");
  }
  // The clock is set to the given day at 09:00, the same hour as at start, so day counts such as
  // days_overdue step in whole days.
  static void at(const char* iso) {
    server_->instance().test_clock->set(parse_date(iso)->days() + std::chrono::hours(9));
  }

  // A finalised invoice of 119,00 € issued on `issued`, due on `due`.
  static std::string invoice(const char* issued, const char* due, Json extra = Json::object()) {
    at(issued);
    extra["issue_date"] = issued;
    extra["due_date"] = due;
    std::string id = draft("invoice", {{"Wartung", 1, 10000, "standard"}}, extra);
    Reply done = finalize(id);
    EXPECT_EQ(done.status, 200) << done.body;
    return id;
  }
  // The status is only expected, not asserted, so a failed call still returns whatever body it
  // had.
  static Json candidates(const std::string& user = kOwner) {
    Reply r = rpc(user, "dunning_candidates", {{"p_workspace_id", area_}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  // A linear search of the owner's candidates. A null Json means "not a candidate", and the tests
  // check for that with is_null().
  static Json candidate(const std::string& id) {
    for (const Json& c : candidates())
      if (c["document_id"] == id) return c;
    return Json();
  }
  static Reply make(const std::string& id, int level, const char* due_by, const std::string& user = kOwner) {
    return rpc(user, "mahnung_erzeugen", {{"p_document_id", id}, {"p_level", level}, {"p_due_by", due_by}});
  }
  static Reply function(const std::string& name, const Json& body, const std::string& user = kOwner) {
    return server_->call("POST", "/functions/v1/" + name, user, body.dump(), {{"Content-Type", "application/json"}});
  }
  // at(0) takes the first row with that level that the owner can see, and it throws if there is
  // none.
  static std::string level_id(int level) {
    return get(kOwner, "dunning_levels?select=id&level=eq." + std::to_string(level)).at(0)["id"].get<std::string>();
  }
  // The query is run in a read session, and the first cell of the first row is read as an integer.
  // n stays -1 if the query fails, and the EXPECT_TRUE below reports that failure.
  static int64_t count(const std::string& sql_text) {
    int64_t n = -1;
    auto st = server_->instance().database->read([&](db::Session& s) -> Status {
      auto r = s.query(sql_text);
      if (!r) return r.error();
      n = db::int_of(r->rows[0][0]);
      return ok_status();
    });
    EXPECT_TRUE(st);
    return n;
  }
};

TEST_F(Dunning, EachLevelWaitsForItsDaysAndRunsRaiseTheInvoicesLevel) {
  const std::string id = invoice("2026-02-15", "2026-03-01");
  // Due on 2026-03-01: on 03-14 the invoice is 13 days overdue and not yet listed; on 03-15 it is
  // 14 days overdue, and level 1 appears.
  at("2026-03-14");
  EXPECT_TRUE(candidate(id).is_null()) << "13 days overdue: the first level waits 14";
  at("2026-03-15");
  Json c = candidate(id);
  ASSERT_FALSE(c.is_null());
  EXPECT_EQ(c["next_level"], 1);
  EXPECT_EQ(c["level_name"], "Zahlungserinnerung");
  EXPECT_EQ(c["days_overdue"], 14);
  // open and total are both 11900, so level 1 adds neither fee nor interest in this setup.
  EXPECT_EQ(c["open_cents"], 11900);
  EXPECT_EQ(c["total_cents"], 11900);

  Reply first = make(id, 1, "2026-03-29");
  ASSERT_EQ(first.status, 200) << first.body;
  // rfind(prefix, 0) == 0 checks that the message starts with this text.
  EXPECT_EQ(first.json()["meldung"].get<std::string>().rfind("Der Mahnlauf ist erfasst und ein Mail-Entwurf", 0), 0u);
  EXPECT_EQ(view(id)["dunning_level"], 1);
  EXPECT_TRUE(candidate(id).is_null());
  // Level 1 is already recorded for this invoice, so asking for it again is refused.
  EXPECT_NE(make(id, 1, "2026-03-29").status, 200) << "the same reminder twice";
  Json runs = get(kOwner, "dunning_runs?select=*&document_id=eq." + id);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs.at(0)["subject"], "Zahlungserinnerung zu Rechnung " + view(id)["number"].get<std::string>());
  EXPECT_TRUE(runs.at(0)["sent_at"].is_null());
  // The draft is addressed to the contact's e-mail address.
  EXPECT_EQ(count("SELECT count(*) FROM mail_drafts WHERE dunning_run_id = '" + runs.at(0)["id"].get<std::string>() +
                  "' AND to_emails LIKE '%jon@example.org%'"),
            1);

  // On 03-28 nothing is offered; on 03-29 level 2 can be made.
  at("2026-03-28");
  EXPECT_TRUE(candidate(id).is_null());
  at("2026-03-29");
  ASSERT_EQ(make(id, 2, "2026-04-12").status, 200);
  EXPECT_EQ(view(id)["dunning_level"], 2);

  // Level 3 comes when it exists, is active and its days are reached.
  at("2026-04-12");
  // On 04-12 the invoice is 42 days overdue, but switching level 3 off is enough to hide the
  // candidate.
  ASSERT_EQ(patch(kOwner, "dunning_levels", level_id(3), {{"active", false}}).status, 200);
  EXPECT_TRUE(candidate(id).is_null());
  ASSERT_EQ(
      patch(kOwner, "dunning_levels", level_id(3), {{"active", true}, {"fee_cents", 500}, {"interest_percent", 9.12}})
          .status,
      200);
  c = candidate(id);
  ASSERT_FALSE(c.is_null());
  EXPECT_EQ(c["next_level"], 3);
  // 119 € × 9,12 % × 42 ÷ 365 = 1,2488 €.
  EXPECT_EQ(c["interest_cents"], 125);
  EXPECT_EQ(c["total_cents"], 11900 + 500 + 125);
  EXPECT_EQ(c["zins_satz"], "9,12");

  // The statutory rate for a firm: the last known base rate (3,62 % from 2024) + 9, and
  // the candidate names the half-years without a value.
  ASSERT_EQ(patch(kOwner, "dunning_levels", level_id(3), {{"zins_art", "gesetzlich"}}).status, 200);
  c = candidate(id);
  EXPECT_EQ(c["zins_satz"], "12,62");
  EXPECT_EQ(c["interest_cents"], 173);  // 119 € × 12,62 % × 42 ÷ 365
  // No base rate is stored for these half-year starts, from 2024-07-01 up to the current
  // half-year, so the candidate lists each of them.
  EXPECT_EQ(c["basiszins_fehlt"], Json::array({"2024-07-01", "2025-01-01", "2025-07-01", "2026-01-01"}));
  ASSERT_EQ(make(id, 3, "2026-04-26").status, 200);
  EXPECT_EQ(view(id)["dunning_level"], 3);
  at("2026-09-01");
  EXPECT_TRUE(candidate(id).is_null()) << "there is no level 4";
  // The suite shares one database, so level 3's interest is set back for the tests that follow.
  ASSERT_EQ(patch(kOwner, "dunning_levels", level_id(3), {{"zins_art", "fest"}, {"interest_percent", 0}}).status, 200);
}

TEST_F(Dunning, PaidAndCancelledInvoicesAreNeverCandidates) {
  // Issued on 01-01 and due on 01-15, all three invoices are long overdue by 06-01.
  const std::string paid = invoice("2026-01-01", "2026-01-15");
  const std::string cancelled = invoice("2026-01-01", "2026-01-15");
  const std::string partly = invoice("2026-01-01", "2026-01-15");
  ASSERT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_}, {"document_id", paid}, {"amount_cents", 11900}, {"paid_on", "2026-01-20"}})
                .status,
            201);
  // 4000 of 11900 cents are paid, so 7900 stay open and the invoice is still a candidate.
  ASSERT_EQ(
      insert(kOwner, "payments",
             {{"workspace_id", area_}, {"document_id", partly}, {"amount_cents", 4000}, {"paid_on", "2026-01-20"}})
          .status,
      201);
  ASSERT_EQ(rpc(kOwner, "cancel_document", {{"p_document_id", cancelled}}).status, 200);
  at("2026-06-01");
  EXPECT_TRUE(candidate(paid).is_null());
  EXPECT_TRUE(candidate(cancelled).is_null());
  EXPECT_EQ(candidate(partly)["open_cents"], 7900);
  EXPECT_NE(make(paid, 1, "2026-06-15").status, 200);
  EXPECT_NE(make(cancelled, 1, "2026-06-15").status, 200);
}

TEST_F(Dunning, RightsFollowTheInvoicesModuleAndTheArea) {
  const std::string id = invoice("2026-01-01", "2026-01-15");
  // On 03-01 the invoice is 45 days overdue, which is enough for level 1.
  at("2026-03-01");
  EXPECT_FALSE(candidate(id).is_null());
  EXPECT_EQ(rpc(kNoInvoices, "dunning_candidates", {{"p_workspace_id", area_}}).status, 403);
  // Viewing rights are enough to list candidates: the viewer sees as many as the owner.
  EXPECT_EQ(candidates(kViewer).size(), candidates(kOwner).size());
  EXPECT_EQ(make(id, 1, "2026-03-15", kViewer).status, 403);
  // status / 100 == 4 accepts any 4xx reply.
  EXPECT_EQ(make(id, 1, "2026-03-15", kNoInvoices).status / 100, 4);
  EXPECT_EQ(view(id)["dunning_level"], 0);
  EXPECT_EQ(insert(kViewer, "dunning_levels", {{"workspace_id", area_}, {"level", 4}, {"name", "4. Mahnung"}}).status,
            403);
  // kMember may create a level, unlike kViewer, and the reply shows the level stored under the
  // area's company.
  Reply fourth = insert(kMember, "dunning_levels",
                        {{"workspace_id", area_}, {"level", 4}, {"name", "4. Mahnung"}, {"days_after_due", 56}});
  ASSERT_EQ(fourth.status, 201) << fourth.body;
  EXPECT_EQ(fourth.json().at(0)["unternehmen_id"], company_) << "levels belong to the company";
  // Moving the level to 5, inserting a level 6, and an interest rate with four decimals are all
  // refused.
  EXPECT_EQ(patch(kOwner, "dunning_levels", fourth.json().at(0)["id"], {{"level", 5}}).status / 100, 4);
  EXPECT_EQ(
      insert(kOwner, "dunning_levels", {{"workspace_id", area_}, {"level", 6}, {"name", "6. Mahnung"}}).status / 100,
      4);
  EXPECT_EQ(patch(kOwner, "dunning_levels", fourth.json().at(0)["id"], {{"interest_percent", "1,2345"}}).status / 100,
            4);
  // Runs are made only by the procedure, and never changed or removed through /rest.
  ASSERT_EQ(make(id, 1, "2026-03-15", kMember).status, 200);
  const std::string run = get(kOwner, "dunning_runs?select=id&document_id=eq." + id).at(0)["id"].get<std::string>();
  EXPECT_EQ(patch(kOwner, "dunning_runs", run, {{"total_cents", 1}}).status / 100, 4);
  EXPECT_EQ(server_->call("DELETE", "/rest/v1/dunning_runs?id=eq." + run, kOwner).status / 100, 4);
  EXPECT_EQ(insert(kOwner, "dunning_runs", {{"workspace_id", area_}, {"document_id", id}, {"level", 2}}).status / 100,
            4);

  // Another company's area is out of reach for a member of this one.
  ASSERT_EQ(rpc(kOwner, "create_unternehmen", {{"p_name", "Südwind"}}).status, 200);
  Json areas = get(kOwner, "workspaces?select=id&id=neq." + area_);
  ASSERT_EQ(areas.size(), 1u);
  const std::string other = areas.at(0)["id"].get<std::string>();
  EXPECT_EQ(rpc(kMember, "dunning_candidates", {{"p_workspace_id", other}}).status, 403);
  EXPECT_EQ(get(kOwner, "dunning_levels?select=level&workspace_id=eq." + other).size(), 3u)
      << "a new company starts with three levels";
}

TEST_F(Dunning, OnlyTheInstallationOwnerWritesBaseRates) {
  const Json rate{{"p_valid_from", "2024-07-01"}, {"p_rate_percent", "3,37"}};
  // Before kOwner is marked as installation owner, both the procedure and a direct insert are
  // refused.
  EXPECT_EQ(rpc(kOwner, "basiszins_speichern", rate).status, 403);
  EXPECT_EQ(insert(kOwner, "base_interest_rates", {{"valid_from", "2024-07-01"}, {"rate_percent", 3.37}}).status / 100,
            4);
  sql("INSERT INTO auth_users (id, email, installation_owner, created_at, updated_at) VALUES ('" + kOwner +
      "', 'inhaber@example.org', 1, 'x', 'x')");
  // On 2025-03-01 the half-years without a rate are 2024-07-01 and 2025-01-01. Saving the first
  // one leaves only the second.
  at("2025-03-01");
  EXPECT_EQ(rpc(kOwner, "basiszins_luecken", Json::object()).json(), Json::array({"2024-07-01", "2025-01-01"}));
  Reply saved = rpc(kOwner, "basiszins_speichern", rate);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(rpc(kMember, "basiszins_speichern", rate).status, 403);
  Json rows = get(kMember, "base_interest_rates?select=valid_from,rate_percent,note&valid_from=eq.2024-07-01");
  ASSERT_EQ(rows.size(), 1u);
  // The note is filled in by the procedure, not by the caller.
  EXPECT_EQ(rows.at(0)["note"], "Deutsche Bundesbank");
  EXPECT_EQ(rpc(kOwner, "basiszins_luecken", Json::object()).json(), Json::array({"2025-01-01"}));
  // Negative rates are real (2013–2022); four decimals are not.
  EXPECT_EQ(rpc(kOwner, "basiszins_speichern", {{"p_valid_from", "2025-01-01"}, {"p_rate_percent", -0.5}}).status, 200);
  EXPECT_EQ(
      rpc(kOwner, "basiszins_speichern", {{"p_valid_from", "2025-01-01"}, {"p_rate_percent", "1,2345"}}).status / 100,
      4);
  // The saved rates are removed, because the first test expects the gaps to start at 2024-07-01 in
  // this shared database.
  sql("DELETE FROM base_interest_rates WHERE valid_from >= '2024-07-01'");
}

TEST_F(Dunning, AFailureAfterTheRunLeavesNothing) {
  const std::string id = invoice("2026-01-01", "2026-01-15");
  at("2026-03-01");
  // With the drafts table renamed, writing the draft fails after the run has been written. The
  // table is renamed back before any check, so later calls work again.
  sql("ALTER TABLE mail_drafts RENAME TO mail_drafts_weg");
  Reply broken = make(id, 1, "2026-03-15");
  sql("ALTER TABLE mail_drafts_weg RENAME TO mail_drafts");
  EXPECT_NE(broken.status, 200);
  // Nothing of the failed call remains: no run, level 0, still a candidate, and the same call now
  // succeeds.
  EXPECT_EQ(get(kOwner, "dunning_runs?select=id&document_id=eq." + id).size(), 0u);
  EXPECT_EQ(view(id)["dunning_level"], 0);
  EXPECT_FALSE(candidate(id).is_null());
  EXPECT_EQ(make(id, 1, "2026-03-15").status, 200);
}

TEST_F(Dunning, WithoutAnAddressTheRunIsRecordedWithoutADraft) {
  // This contact has no e-mail address, so there is no one to address a draft to.
  Reply person = insert(kOwner, "contacts", {{"workspace_id", area_}, {"first_name", "Ohne"}, {"last_name", "Post"}});
  ASSERT_EQ(person.status, 201);
  const std::string id = invoice("2026-01-01", "2026-01-15", {{"contact_id", person.json().at(0)["id"]}});
  at("2026-03-01");
  Reply r = make(id, 1, "2026-03-15");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["meldung"].get<std::string>().rfind("Zu dieser Rechnung ist keine E-Mail-Adresse hinterlegt.", 0),
            0u);
  EXPECT_TRUE(r.json()["draft_id"].is_null());
  EXPECT_EQ(
      count("SELECT count(*) FROM mail_drafts WHERE dunning_run_id = '" + r.json()["run_id"].get<std::string>() + "'"),
      0);
}

TEST_F(Dunning, TheOverdueJobRecordsAnInvoiceOnce) {
  const std::string id = invoice("2026-01-01", "2026-01-15");
  // On the due date itself the job records nothing; from 01-16 on it does. Running it twice must
  // still leave one row.
  at("2026-01-15");
  auto run = [] {
    return server_->call("POST", "/functions/v1/test-auftrag-starten", kOwner,
                         R"({"auftrag":"mahnwesen.ueberfaellig"})");
  };
  ASSERT_EQ(run().json()["ergebnis"], "ok");
  EXPECT_EQ(count("SELECT count(*) FROM rechnung_ueberfaellig WHERE document_id = '" + id + "'"), 0) << "due today";
  at("2026-01-16");
  ASSERT_EQ(run().json()["ergebnis"], "ok");
  ASSERT_EQ(run().json()["ergebnis"], "ok");
  // Two servers on one database at the same moment.
  FixedClock clock(sys_days(std::chrono::year(2026) / 1 / 17));
  std::thread a([&] { (void)sales::dunning::record_overdue(*server_->instance().database, clock); });
  std::thread b([&] { (void)sales::dunning::record_overdue(*server_->instance().database, clock); });
  a.join();
  b.join();
  EXPECT_EQ(count("SELECT count(*) FROM rechnung_ueberfaellig WHERE document_id = '" + id + "'"), 1);
  // The recorded row keeps the invoice's due date, 2026-01-15, not the day the job ran.
  EXPECT_EQ(get(kOwner, "rechnung_ueberfaellig?select=due_date&document_id=eq." + id).at(0)["due_date"], "2026-01-15");
}

TEST_F(Dunning, WithoutAMailServerNothingIsSentAndTheLetterIsAPdfA) {
  const std::string id = invoice("2026-01-01", "2026-01-15");
  at("2026-03-01");
  // The preview needs no run: it returns pages, the text and the candidate it would dun.
  Reply preview = function("mahnung-vorschau", {{"document_id", id}, {"due_by", "2026-03-20"}});
  ASSERT_EQ(preview.status, 200) << preview.body.substr(0, 300);
  EXPECT_FALSE(preview.json()["seiten"].empty());
  EXPECT_NE(preview.json()["text"].get<std::string>().find("offen"), std::string::npos);
  EXPECT_EQ(preview.json()["kandidat"]["next_level"], 1);

  Reply made = make(id, 1, "2026-03-20");
  ASSERT_EQ(made.status, 200);
  const std::string run = made.json()["run_id"];
  Reply pdf = function("mahnung-pdf", {{"run_id", run}});
  ASSERT_EQ(pdf.status, 200) << pdf.body.substr(0, 300);
  // The body must start with "%PDF-" and must not embed factur-x.xml. It is then written to the
  // data directory, and the external checker must exit with 0.
  ASSERT_EQ(pdf.body.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pdf.body.find("factur-x.xml"), std::string::npos);
  const auto path = std::filesystem::path(server_->data_dir()) / "mahnung.pdf";
  std::ofstream(path, std::ios::binary) << pdf.body;
  const std::string check =
      std::string(source_dir()) + "/tools/einvoice/check-pdfa3 --plain '" + path.string() + "' >&2";
  EXPECT_EQ(std::system(check.c_str()), 0);
  EXPECT_EQ(function("mahnung-pdf", {{"run_id", run}}, kNoInvoices).status / 100, 4);

  // No mail server is set in this suite, so sending answers 422, and sent_at stays null.
  Reply send = function("mahnung-senden", {{"run_id", run}});
  EXPECT_EQ(send.status, 422);
  EXPECT_NE(send.json()["error"].get<std::string>().find("Nicht verschickt"), std::string::npos);
  EXPECT_TRUE(get(kOwner, "dunning_runs?select=sent_at&id=eq." + run).at(0)["sent_at"].is_null());
}

// The fake SMTP server is started before the server, so its port can go into the settings. On
// teardown the server is deleted first, then the fake.
class DunningMail : public Dunning {
 protected:
  static void SetUpTestSuite() {
    smtp_ = new SmtpFake();
    start_dunning([](Settings& s) {
      s.smtp_host = "127.0.0.1";
      s.smtp_port = smtp_->port();
      s.smtp_tls = "none";
    });
  }
  static void TearDownTestSuite() {
    Dunning::TearDownTestSuite();
    delete smtp_;
    smtp_ = nullptr;
  }
  static inline SmtpFake* smtp_ = nullptr;
};

TEST_F(DunningMail, TheMailCarriesTheLetterAndSendingSetsSentAt) {
  // Adding an e-mail address to the company makes it appear as Reply-To in the message.
  sql("UPDATE unternehmen SET company = '{\"name\":\"Nordlicht GmbH\",\"street\":\"Kai 1\",\"zip\":\"20457\","
      "\"city\":\"Hamburg\",\"country\":\"DE\",\"vat_id\":\"DE123456704\",\"register_number\":\"HRB 1\","
      "\"representatives\":\"Ada Nord\",\"seat\":\"Hamburg\",\"email\":\"buero@nordlicht.example\"}' "
      "WHERE id = '" +
      company_ + "'");
  const std::string id = invoice("2026-01-01", "2026-01-15");
  at("2026-03-01");
  Reply made = make(id, 1, "2026-03-20");
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string run = made.json()["run_id"];
  EXPECT_EQ(function("mahnung-senden", {{"run_id", run}}, kViewer).status, 403);

  // An edited subject with a line break cannot add a header of its own.
  Reply sent =
      function("mahnung-senden", {{"run_id", run}, {"subject", "Erinnerung, bitte lesen\r\nBcc: x@example.org"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const auto messages = smtp_->messages();
  ASSERT_EQ(messages.size(), 1u);
  // The CR LF in the subject turns into two spaces, so "Bcc:" stays inside the Subject line.
  EXPECT_NE(messages[0].find("Subject: Erinnerung, bitte lesen  Bcc: x@example.org\r\n"), std::string::npos);
  EXPECT_EQ(messages[0].find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(messages[0].find("Reply-To: <buero@nordlicht.example>"), std::string::npos);
  EXPECT_NE(messages[0].find("To: <jon@example.org>"), std::string::npos);
  EXPECT_NE(messages[0].find("Content-Type: application/pdf"), std::string::npos);
  EXPECT_NE(messages[0].find("JVBERi0"), std::string::npos) << "the PDF's first bytes in Base64";
  EXPECT_EQ(get(kOwner, "dunning_runs?select=sent_at&id=eq." + run).at(0)["sent_at"], sent.json()["sent_at"]);
  EXPECT_FALSE(sent.json()["sent_at"].is_null());
  // A second send of the same run answers 409, and the fake still holds only one message.
  EXPECT_EQ(function("mahnung-senden", {{"run_id", run}}).status, 409);
  EXPECT_EQ(smtp_->messages().size(), 1u);
}

}  // namespace
}  // namespace velkor::testing
