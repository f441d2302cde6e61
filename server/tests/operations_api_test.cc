// Running the installation over HTTP: who reads which error book, the server's own
// failures in the book, operators and locked accounts, retention, database figures,
// measurements, and one installation collecting another's book (two real servers).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/foreign_books.h"
#include "core/retention.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// One server with injected faults and a fixed clock is shared by the Operations tests. Set-up adds
// four accounts by SQL, one flagged as operator, and lets the owner create a company whose first
// workspace becomes area_. Tests report errors through diagnose_melden and read them back through
// REST views as different users. They also run jobs and edge functions directly to check the book,
// operator rights, retention and system figures. The last test starts two separate servers on
// loopback, gives one a book key and lets the other collect its book over HTTP.
const std::string kOwner = "71111111-1111-4111-8111-111111111111";
const std::string kStranger = "72222222-2222-4222-8222-222222222222";
const std::string kOperator = "73333333-3333-4333-8333-333333333333";
const std::string kLocked = "74444444-4444-4444-8444-444444444444";

// Returns nine o'clock UTC on the given day, since sys_days counts from midnight UTC; the suite's
// test clock is set with it.
std::chrono::system_clock::time_point at(int y, unsigned m, unsigned d) {
  return std::chrono::sys_days(
             std::chrono::year_month_day(std::chrono::year(y), std::chrono::month(m), std::chrono::day(d))) +
         std::chrono::hours(9);
}

// Creates the sign-in row, with betreiber 1 for operators and 0 otherwise, and the matching
// profile under the same id and address.
void account(const TestServer& s, const std::string& id, const std::string& email, bool operator_flag) {
  s.sql("INSERT INTO auth_users (id, email, created_at, updated_at, betreiber) VALUES ('" + id + "', '" + email +
        "', 'x', 'x', " + (operator_flag ? "1" : "0") + ")");
  s.sql("INSERT INTO profiles (id, email, ui_prefs, created_at, updated_at) VALUES ('" + id + "', '" + email +
        "', '{}', 'x', 'x')");
}

// Calls with the service key instead of a user, sent both as apikey and as bearer token; a null
// body goes out as an empty JSON object.
Reply as_service(TestServer& s, const std::string& method, const std::string& target, const Json& body = {}) {
  const std::string& key = s.instance().keys.service_key;
  return http_request(s.port(), method, target,
                      {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}},
                      body.is_null() ? "{}" : body.dump());
}

class Operations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Applied when the server is built: test_faults turns on injected faults, and the retention
    // test counts its day ages from this clock.
    server_ = new TestServer([](Settings& s) {
      s.test_faults = true;
      s.test_clock = at(2026, 12, 15);
    });
    account(*server_, kOwner, "inhaberin@example.org", false);
    account(*server_, kStranger, "fremd@example.org", false);
    account(*server_, kOperator, "betrieb@example.org", true);
    account(*server_, kLocked, "gesperrt@example.org", false);
    ASSERT_EQ(server_->rpc(kOwner, "create_unternehmen", {{"p_name", "Nordlicht GmbH"}}).status, 200);
    area_ = server_->call("GET", "/rest/v1/workspaces?select=id", kOwner).json().at(0)["id"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // The fingerprint is built from the text, so reports with different texts become separate
  // entries. An empty area is sent as JSON null, which makes an area-less entry.
  static Reply report(const std::string& user, const std::string& area, const std::string& text) {
    return server_->rpc(user, "diagnose_melden",
                        {{"p_quelle", "web"},
                         {"p_fingerabdruck", "web|fenster|" + text},
                         {"p_meldung", text},
                         {"p_ort", "fenster"},
                         {"p_workspace_id", area.empty() ? Json(nullptr) : Json(area)}});
  }
  // Reads the joined view as the given user; filter is appended as further query parameters.
  static Json book(const std::string& user, const std::string& filter) {
    return server_
        ->call("GET",
               "/rest/v1/diagnose_fehler_ansicht?select=meldung,bereich,unternehmen,melder,quelle,ort,anzahl&" + filter,
               user)
        .json();
  }
  static TestServer* server_;
  static std::string area_;
};

TestServer* Operations::server_ = nullptr;
std::string Operations::area_;

// Two reports, one tied to the area and one without, show that each reader sees only its own part
// of the book.
TEST_F(Operations, TheBookIsReadByTheAreaAndAreaLessEntriesByOperators) {
  ASSERT_EQ(report(kOwner, area_, "Bereichsfehler eins").status, 200);
  ASSERT_EQ(report(kOwner, "", "Fehler ohne Bereich eins").status, 200);

  // Both reports end in eins and match the filter; the owner sees only the one tied to the area.
  Json own = book(kOwner, "meldung=like.*eins");
  ASSERT_EQ(own.size(), 1u) << own.dump();
  EXPECT_EQ(own[0]["meldung"], "Bereichsfehler eins");
  EXPECT_EQ(own[0]["bereich"], "Nordlicht GmbH");
  EXPECT_EQ(own[0]["unternehmen"], "Nordlicht GmbH");
  EXPECT_EQ(own[0]["melder"], "inhaberin@example.org");

  EXPECT_EQ(book(kStranger, "meldung=like.*eins").size(), 0u);
  Json ops = book(kOperator, "meldung=like.*eins&order=meldung");
  ASSERT_EQ(ops.size(), 1u) << ops.dump();  // the operator is no member of the area
  EXPECT_EQ(ops[0]["meldung"], "Fehler ohne Bereich eins");
  EXPECT_TRUE(ops[0]["bereich"].is_null());

  // Only operators change the status of area-less entries.
  Json row =
      server_->call("GET", "/rest/v1/diagnose_fehler?select=id&meldung=eq.Fehler%20ohne%20Bereich%20eins", kOperator)
          .json();
  const std::string id = row.at(0)["id"].get<std::string>();
  // The owner's update matches no row and answers an empty array instead of an error.
  Reply by_owner = server_->patch(kOwner, "diagnose_fehler", id, {{"status", "behoben"}});
  EXPECT_EQ(by_owner.json().size(), 0u) << by_owner.body;
  Reply by_operator = server_->patch(kOperator, "diagnose_fehler", id, {{"status", "behoben"}});
  ASSERT_EQ(by_operator.json().size(), 1u) << by_operator.body;
  EXPECT_EQ(by_operator.json()[0]["status"], "behoben");
}

TEST_F(Operations, FailingFunctionsAndJobsLandInTheBookMerged) {
  // A malformed watch list makes the collector fail: a failure of the server, not of the caller.
  const std::string list = server_->data_dir() + "/fehlerbuecher.json";
  // The content is an object where the collector expects an array, so each run fails on the server
  // side.
  std::ofstream(list) << R"({"kein": "array", "token": "geheim"})";
  ::chmod(list.c_str(), 0600);
  // Two failing runs, so the book merges them into one entry with anzahl 2.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(as_service(*server_, "POST", "/functions/v1/fehler-sammeln").status, 500);
  // Removed so that later tests in this suite find no watch list.
  std::filesystem::remove(list);

  auto& jobs = *server_->instance().jobs;
  // A job that always fails with a message holding a token value; the book stores it with that
  // value masked.
  jobs.add(jobs::Job{"probe_kaputt", jobs::Schedule::daily_at(4, 0), [](const jobs::JobContext&) -> Status {
                       return make_error("probe", "Verbindung 12 abgerissen, token=abc123");
                     }});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(jobs.run_now("probe_kaputt"));

  // Only edge-function and job entries, ordered by source so that cron comes before edge.
  Json entries = server_
                     ->call("GET",
                            "/rest/v1/diagnose_fehler?select=quelle,ort,anzahl,meldung,fassung&or=(quelle.eq.edge,"
                            "quelle.eq.cron)&order=quelle",
                            kOperator)
                     .json();
  ASSERT_EQ(entries.size(), 2u) << entries.dump();
  EXPECT_EQ(entries[0]["quelle"], "cron");
  EXPECT_EQ(entries[0]["ort"], "probe_kaputt");
  EXPECT_EQ(entries[0]["anzahl"], 2);
  EXPECT_EQ(entries[0]["meldung"], "Verbindung 12 abgerissen, token=…");
  EXPECT_EQ(entries[1]["quelle"], "edge");
  EXPECT_EQ(entries[1]["ort"], "fehler-sammeln");
  EXPECT_EQ(entries[1]["anzahl"], 2);
  EXPECT_FALSE(entries[1]["fassung"].is_null());
}

// Operator-only functions are refused to the owner; then operator actions on accounts are checked,
// including the limits on locking.
TEST_F(Operations, OperatorsDecideAndNobodyLocksHimself) {
  EXPECT_EQ(server_->rpc(kOwner, "ist_betreiber", Json::object()).json(), false);
  EXPECT_EQ(server_->rpc(kOperator, "ist_betreiber", Json::object()).json(), true);
  EXPECT_EQ(server_->rpc(kOwner, "betreiber_konten", Json::object()).status, 403);
  EXPECT_EQ(server_->rpc(kOwner, "betreiber_recht_setzen", {{"p_user_id", kLocked}, {"p_gesperrt", true}}).status, 403);

  Json accounts = server_->rpc(kOperator, "betreiber_konten", Json::object()).json();
  ASSERT_TRUE(accounts.is_array()) << accounts.dump();
  auto owner = std::find_if(accounts.begin(), accounts.end(), [](const Json& a) { return a["user_id"] == kOwner; });
  ASSERT_NE(owner, accounts.end());
  // The owner's row counts the one company created in set-up.
  EXPECT_EQ((*owner)["unternehmen"], 1);
  EXPECT_EQ((*owner)["betreiber"], false);

  // An operator cannot lock their own account, and the reply names the reason.
  Reply self = server_->rpc(kOperator, "betreiber_recht_setzen", {{"p_user_id", kOperator}, {"p_gesperrt", true}});
  EXPECT_EQ(self.status, 400) << self.body;
  EXPECT_NE(self.body.find("nicht selbst sperren"), std::string::npos);
  Reply unknown = server_->rpc(kOperator, "betreiber_recht_setzen",
                               {{"p_user_id", "79999999-9999-4999-8999-999999999999"}, {"p_gesperrt", true}});
  EXPECT_NE(unknown.body.find("gibt es nicht"), std::string::npos) << unknown.body;
  EXPECT_EQ(
      server_->rpc(kOperator, "betreiber_name_setzen", {{"p_user_id", kStranger}, {"p_name", "Frida Fremd"}}).status,
      200);

  // The per-account choice comes before the installation's rule (here: everybody may).
  EXPECT_EQ(server_->rpc(kStranger, "darf_unternehmen_anlegen", Json::object()).json(), true);
  ASSERT_EQ(server_->rpc(kOperator, "betreiber_recht_setzen", {{"p_user_id", kStranger}, {"p_darf_unternehmen", false}})
                .status,
            200);
  EXPECT_EQ(server_->rpc(kStranger, "darf_unternehmen_anlegen", Json::object()).json(), false);
  EXPECT_EQ(server_->rpc(kStranger, "create_unternehmen", {{"p_name", "Nein"}}).status, 403);
  ASSERT_EQ(
      server_->rpc(kOperator, "betreiber_recht_setzen", {{"p_user_id", kStranger}, {"p_darf_unternehmen", nullptr}})
          .status,
      200);
  EXPECT_EQ(server_->rpc(kStranger, "darf_unternehmen_anlegen", Json::object()).json(), true);

  // A locked account keeps its sign-in, gets no company and accepts no invitation.
  ASSERT_EQ(server_
                ->rpc(kOperator, "betreiber_recht_setzen",
                      {{"p_user_id", kLocked}, {"p_darf_unternehmen", true}, {"p_gesperrt", true}, {"p_notiz", "Test"}})
                .status,
            200);
  EXPECT_EQ(server_->rpc(kLocked, "konto_gesperrt", Json::object()).json(), true);
  EXPECT_EQ(server_->rpc(kLocked, "darf_unternehmen_anlegen", Json::object()).json(), false);
  EXPECT_EQ(server_->rpc(kLocked, "create_unternehmen", {{"p_name", "Verboten"}}).status, 403);
  Reply invite = server_->rpc(kOwner, "einladung_erneuern",
                              {{"p_workspace_id", area_},
                               {"p_email", "gesperrt@example.org"},
                               {"p_role_id", "00000000-0000-4000-8000-000000000003"}});
  ASSERT_EQ(invite.status, 200) << invite.body;
  // The link is read back from einladung_link so that the real token can be used for accepting.
  std::string link = server_->rpc(kOwner, "einladung_link", {{"p_invitation_id", invite.json()}}).json()["link"];
  // 10 is the length of einladung=, so token is everything after it in the link.
  std::string token = link.substr(link.find("einladung=") + 10);
  // Accepted with the token alone and no signed-in user; the locked address makes it fail.
  Reply accept =
      server_->call("POST", "/functions/v1/einladung", "", Json{{"action", "annehmen"}, {"token", token}}.dump());
  EXPECT_EQ(accept.status, 400) << accept.body;
  EXPECT_NE(accept.body.find("gesperrt"), std::string::npos) << accept.body;
  EXPECT_EQ(server_->call("GET", "/rest/v1/workspaces?select=id", kLocked).json().size(), 0u);
}

// At the test clock the three past rows are about 158, 127 and 96 days old and the current-month
// row about 14. Rows of the current month are never counted.
TEST_F(Operations, RetentionPreviewEqualsWhatTheJobDeletes) {
  // Usage of past months and of the current one; the current month's rows stay (its budget sums them).
  for (int i = 0; i < 3; ++i)
    server_->sql(
        "INSERT INTO ai_usage (id, workspace_id, budget_key, module, task, pending, monat, created_at) VALUES ('" +
        std::string("8000000") + std::to_string(i) + "-0000-4000-8000-000000000000', '" + area_ + "', '" + area_ +
        "', 'tasks', 't', 0, '2026-0" + std::to_string(7 + i) + "', '2026-0" + std::to_string(7 + i) +
        "-10T10:00:00.000Z')");
  server_->sql(
      "INSERT INTO ai_usage (id, workspace_id, budget_key, module, task, pending, monat, created_at) VALUES "
      "('80000009-0000-4000-8000-000000000000', '" +
      area_ + "', '" + area_ + "', 'tasks', 't', 0, '2026-12', '2026-12-01T10:00:00.000Z')");
  // Asks how many ki_nutzung rows of this area a rule of the given number of days would delete.
  auto preview = [&](int days) {
    return server_->rpc(kOwner, "aufbewahrung_vorschau",
                        {{"p_workspace_id", area_}, {"p_kategorie", "ki_nutzung"}, {"p_tage", days}});
  };
  EXPECT_EQ(preview(100).json()["anzahl"], 2) << preview(100).body;  // July and August are older than 100 days
  // With one day all three past rows count, while the current-month row still does not.
  EXPECT_EQ(preview(1).json()["anzahl"], 3);
  // Zero days is refused, here and for a stored rule below.
  EXPECT_EQ(preview(0).status, 400);
  EXPECT_EQ(server_
                ->rpc(kStranger, "aufbewahrung_vorschau",
                      {{"p_workspace_id", area_}, {"p_kategorie", "ki_nutzung"}, {"p_tage", 90}})
                .status,
            403);
  // mail_spam is a known category with nothing to delete; its hint mentions a migration.
  Reply mail = server_->rpc(kOwner, "aufbewahrung_vorschau",
                            {{"p_workspace_id", area_}, {"p_kategorie", "mail_spam"}, {"p_tage", 30}});
  EXPECT_EQ(mail.json()["anzahl"], 0);
  EXPECT_NE(mail.json()["hinweis"].get<std::string>().find("Migration"), std::string::npos);
  EXPECT_EQ(
      server_
          ->rpc(kOwner, "aufbewahrung_vorschau", {{"p_workspace_id", area_}, {"p_kategorie", "alles"}, {"p_tage", 30}})
          .status,
      400);

  // Dividing by 100 and comparing with 4 accepts any 4xx status.
  EXPECT_EQ(server_->insert(kOwner, "aufbewahrung_regeln",
                            {{"workspace_id", area_}, {"kategorie", "ki_nutzung"}, {"tage", 0}})
                    .status /
                100,
            4);
  Reply rule = server_->insert(kOwner, "aufbewahrung_regeln",
                               {{"workspace_id", area_}, {"kategorie", "ki_nutzung"}, {"tage", 100}});
  ASSERT_EQ(rule.status, 201) << rule.body;
  EXPECT_EQ(server_->insert(kStranger, "aufbewahrung_regeln",
                            {{"workspace_id", area_}, {"kategorie", "mail_spam"}, {"tage", 9}})
                    .status /
                100,
            4);
  // The job applies the stored 100-day rule, deletes the two rows older than that and records the
  // count in zuletzt_geloescht.
  ASSERT_TRUE(server_->instance().jobs->run_now("aufbewahrung"));
  Json after =
      server_->call("GET", "/rest/v1/aufbewahrung_regeln?select=zuletzt_geloescht,zuletzt_lauf", kOwner).json();
  EXPECT_EQ(after.at(0)["zuletzt_geloescht"], 2) << after.dump();
  EXPECT_EQ(preview(100).json()["anzahl"], 0);
  EXPECT_EQ(preview(1).json()["anzahl"], 1);  // September; December's row belongs to this month's budget
}

// Database figures, the security check and the measurements are for operators; database usage is
// also open to the owner, but not to a stranger.
TEST_F(Operations, FiguresAndMeasurementsAreTheOperatorsAndUsageAlsoTheOwners) {
  Reply figures = server_->rpc(kOperator, "system_datenbank", Json::object());
  ASSERT_EQ(figures.status, 200) << figures.body;
  EXPECT_GT(figures.json()["groesse_bytes"].get<int64_t>(), 0);
  // schema is compared as a string, which orders correctly for zero-padded values of equal length.
  EXPECT_GE(figures.json()["schema"].get<std::string>(), "0018");
  EXPECT_GE(figures.json()["verbindungen_max"].get<int64_t>(), 1);
  EXPECT_EQ(server_->rpc(kOwner, "system_datenbank", Json::object()).status, 403);
  EXPECT_EQ(server_->rpc(kOwner, "sicherheits_pruefung", Json::object()).status, 403);
  EXPECT_EQ(server_->rpc(kOwner, "datenbank_nutzung", Json::object()).status, 200);
  EXPECT_EQ(server_->rpc(kStranger, "datenbank_nutzung", Json::object()).status, 403);

  // This test installation runs with injected faults: the check says so.
  Json findings = server_->rpc(kOperator, "sicherheits_pruefung", Json::object()).json();
  ASSERT_TRUE(findings.is_array()) << findings.dump();
  // test_faults, set in set-up, makes the check report testmodus.
  EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const Json& f) { return f["art"] == "testmodus"; }));
  EXPECT_FALSE(std::any_of(findings.begin(), findings.end(), [](const Json& f) {
    return f["art"] == "geheimnis_lesbar";
  })) << findings.dump();

  EXPECT_EQ(server_->rpc(kOwner, "system_datenbank", Json::object()).status, 403);
  EXPECT_EQ(server_->call("POST", "/functions/v1/system-lage-messen", kOwner, "{}").status, 403);
  ASSERT_TRUE(server_->instance().jobs->run_now("aufbewahrung"));  // one job run for "betrieb"
  // Measurement is started with the service key, since the owner was refused just before.
  Reply measured = as_service(*server_, "POST", "/functions/v1/system-lage-messen");
  ASSERT_EQ(measured.status, 200) << measured.body;
  Json rows =
      server_->call("GET", "/rest/v1/system_lage?select=bereich,schluessel,status&order=bereich", kOperator).json();
  std::set<std::string> groups;
  for (const auto& r : rows) groups.insert(r["bereich"].get<std::string>());
  // Each group must appear at least once; comparing sets ignores how many keys each group has.
  EXPECT_EQ(groups,
            (std::set<std::string>{"auslieferung", "betrieb", "dienst", "fehler", "instanz", "server", "sicherung"}));
  // Owners neither read nor write the measurements.
  EXPECT_EQ(server_->call("GET", "/rest/v1/system_lage?select=id", kOwner).json().size(), 0u);
  EXPECT_EQ(server_->insert(kOwner, "system_lage", {{"bereich", "x"}}).status / 100, 4);
}

// Two installations on loopback: B hands out a book key, A collects B's book.
TEST(ForeignBooks, OneInstallationCollectsAnothersBook) {
  // Each TestServer is its own installation with its own port and data directory.
  TestServer a, b;
  std::ostringstream out, err;
  // book_key_command creates a key named Zentrale on B and prints it; a return of 0 means success.
  ASSERT_EQ(core::book_key_command({"Zentrale"}, *b.instance().database, b.instance().clock(), out, err), 0)
      << err.str();
  std::string printed = out.str();
  // Cuts the printed key from its vkfb_ prefix up to the end of that line.
  const std::string key =
      printed.substr(printed.find("vkfb_"), printed.find('\n', printed.find("vkfb_")) - printed.find("vkfb_"));

  ASSERT_EQ(b.rpc(kOwner, "create_unternehmen", {{"p_name", "Geheime Filiale"}}).status, 200);
  std::string b_area = b.call("GET", "/rest/v1/workspaces?select=id", kOwner).json().at(0)["id"].get<std::string>();
  Json entry = {{"p_quelle", "web"},
                {"p_fingerabdruck", "web|fenster|x"},
                {"p_meldung", "Drüben kaputt"},
                {"p_ort", "fenster"},
                {"p_workspace_id", b_area}};
  ASSERT_EQ(b.rpc(kOwner, "diagnose_melden", entry).status, 200);

  // The export answers the book's own fields, nothing of areas or people.
  Reply direct = b.call("POST", "/functions/v1/fehlerbuch-export", "", Json{{"schluessel", key}}.dump());
  ASSERT_EQ(direct.status, 200) << direct.body;
  EXPECT_EQ(direct.body.find("Geheime Filiale"), std::string::npos);
  EXPECT_FALSE(direct.json()["eintraege"].at(0).contains("workspace_id"));
  EXPECT_EQ(b.call("POST", "/functions/v1/fehlerbuch-export", "", R"({"schluessel":"vkfb_falsch"})").status, 401);

  const std::string list = a.data_dir() + "/fehlerbuecher.json";
  // Rewrites A's watch list with one entry pointing at B's loopback port and the given key.
  auto watch = [&](const std::string& k) {
    std::ofstream(list, std::ios::trunc) << Json::array({{{"name", "Filiale"},
                                                          {"adresse", "http://127.0.0.1:" + std::to_string(b.port())},
                                                          {"schluessel", k}}})
                                                .dump();
    ::chmod(list.c_str(), 0600);
  };
  watch(key);
  // The operator account exists on A only, so that A's foreign entries can be read.
  account(a, kOperator, "betrieb@example.org", true);
  auto collect = [&] { return as_service(a, "POST", "/functions/v1/fehler-sammeln"); };
  ASSERT_EQ(collect().status, 200);
  Json foreign =
      a.call("GET", "/rest/v1/diagnose_fremd?select=id,instanz,meldung,anzahl,status,fremd_status", kOperator).json();
  ASSERT_EQ(foreign.size(), 1u) << foreign.dump();
  EXPECT_EQ(foreign[0]["instanz"], "Filiale");
  EXPECT_EQ(foreign[0]["meldung"], "Drüben kaputt");
  EXPECT_EQ(a.call("GET", "/rest/v1/diagnose_fremd?select=id", kOwner).json().size(), 0u);

  // Fixed here; it happens again there; the next collection opens it again.
  const std::string id = foreign[0]["id"].get<std::string>();
  // Marked fixed on A; a collection with no new occurrence on B keeps that status.
  ASSERT_EQ(a.patch(kOperator, "diagnose_fremd", id, {{"status", "behoben"}}).json().at(0)["status"], "behoben");
  ASSERT_EQ(collect().status, 200);
  EXPECT_EQ(a.call("GET", "/rest/v1/diagnose_fremd?select=status", kOperator).json().at(0)["status"], "behoben");
  ASSERT_EQ(b.rpc(kOwner, "diagnose_melden", entry).status, 200);
  ASSERT_EQ(collect().status, 200);
  Json again = a.call("GET", "/rest/v1/diagnose_fremd?select=status,anzahl", kOperator).json();
  // A new occurrence on B reopens the entry as neu and raises anzahl to 2.
  EXPECT_EQ(again.at(0)["status"], "neu");
  EXPECT_EQ(again.at(0)["anzahl"], 2);

  // A revoked key: the run is recorded with its failure.
  ASSERT_EQ(
      core::book_key_command({"Zentrale", "--widerrufen"}, *b.instance().database, b.instance().clock(), out, err), 0);
  ASSERT_EQ(collect().status, 200);
  Json runs =
      a.call("GET", "/rest/v1/diagnose_sammler?select=fehler,zeilen&order=gelaufen_at.desc,id", kOperator).json();
  // At least four runs: three successful collections and the one refused with 401.
  ASSERT_GE(runs.size(), 4u);
  bool failed = std::any_of(runs.begin(), runs.end(), [](const Json& r) {
    return r["fehler"].is_string() && r["fehler"].get<std::string>().find("401") != std::string::npos;
  });
  EXPECT_TRUE(failed) << runs.dump();
}

}  // namespace
}  // namespace velkor::testing
