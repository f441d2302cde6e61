// The error book over HTTP: reports merge by fingerprint per area, a fixed entry
// reopens, a person reports only for the interface and only in own areas; before
// sign-in only the sign-in pages report, without area, counted per address and
// cleaned of secrets.
#include <gtest/gtest.h>

#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

const std::string kAnna = "44444444-4444-4444-8444-444444444444";
const std::string kBert = "55555555-5555-4555-8555-555555555555";

class ErrorBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer();
    area_a_ = area_for(kAnna, "Anna Praxis");
    area_b_ = area_for(kBert, "Bert Laden");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string area_for(const std::string& user, const std::string& name) {
    Reply c = server_->call("POST", "/rest/v1/rpc/create_unternehmen", user, Json{{"p_name", name}}.dump());
    EXPECT_EQ(c.status, 200) << c.body;
    Reply r = server_->call("GET", "/rest/v1/workspaces?select=id", user);
    return r.json().at(0)["id"].get<std::string>();
  }
  static Json report(const std::string& area, const std::string& fp, const std::string& quelle = "web") {
    return {{"p_quelle", quelle},         {"p_fingerabdruck", fp},         {"p_meldung", "Rechnung 4711 fehlt"},
            {"p_stapel", nullptr},        {"p_ort", "abfrage:rechnungen"}, {"p_kontext", {{"pfad", "/rechnungen"}}},
            {"p_fassung", "1.0.282+abc"}, {"p_workspace_id", area}};
  }
  static Reply melden(const std::string& user, const Json& body) {
    return server_->call("POST", "/rest/v1/rpc/diagnose_melden", user, body.dump());
  }

  static TestServer* server_;
  static std::string area_a_, area_b_;
};

TestServer* ErrorBook::server_ = nullptr;
std::string ErrorBook::area_a_, ErrorBook::area_b_;

TEST_F(ErrorBook, SameFingerprintCountsAndAFixedEntryReopens) {
  const std::string fp = "web|abfrage:rechnungen|Rechnung <n> fehlt";
  Reply first = melden(kAnna, report(area_a_, fp));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json()["anzahl"], 1);
  Reply second = melden(kAnna, report(area_a_, fp));
  EXPECT_EQ(second.json()["id"], first.json()["id"]);
  EXPECT_EQ(second.json()["anzahl"], 2);

  // Marked as seen it stays seen; marked as fixed it comes back as new.
  const std::string row = "/rest/v1/diagnose_fehler?id=eq." + first.json()["id"].get<std::string>();
  EXPECT_EQ(server_->call("PATCH", row, kAnna, R"({"status":"gesehen"})").status, 204);
  EXPECT_EQ(melden(kAnna, report(area_a_, fp)).json()["status"], "gesehen");
  EXPECT_EQ(server_->call("PATCH", row, kAnna, R"({"status":"behoben"})").status, 204);
  Reply again = melden(kAnna, report(area_a_, fp));
  EXPECT_EQ(again.json()["status"], "neu");
  EXPECT_EQ(again.json()["anzahl"], 4);

  Reply read = server_->call("GET", row + "&select=anzahl,status,quelle,meldung,kontext,fassung,gemeldet_von", kAnna);
  EXPECT_EQ(read.body, R"([{"anzahl":4,"status":"neu","quelle":"web","meldung":"Rechnung 4711 fehlt",)"
                       R"("kontext":{"pfad":"/rechnungen"},"fassung":"1.0.282+abc","gemeldet_von":")" +
                           kAnna + R"("}])");

  // The same fingerprint in another area is another entry; without an area, a third.
  EXPECT_NE(melden(kBert, report(area_b_, fp)).json()["id"], first.json()["id"]);
  Reply no_area = melden(kAnna, report("", fp));
  ASSERT_EQ(no_area.status, 200) << no_area.body;
  EXPECT_EQ(no_area.json()["anzahl"], 1);
}

TEST_F(ErrorBook, OnlyTheServerReportsOtherSourcesAndNobodyWritesDirectly) {
  Reply edge = melden(kAnna, report(area_a_, "edge|x|y", "edge"));
  EXPECT_EQ(edge.status, 403);
  EXPECT_EQ(edge.json()["code"], "42501");
  EXPECT_EQ(melden("", report(area_a_, "web|x|y")).json()["code"], "42501");     // not signed in
  EXPECT_EQ(melden(kBert, report(area_a_, "web|x|y")).json()["code"], "42501");  // another's area
  EXPECT_EQ(melden(kAnna, report(area_a_, "web|x|y", "erfunden")).json()["code"], "22023");
  EXPECT_EQ(melden(kAnna, report(area_a_, "  ")).json()["code"], "22023");

  // Rows come only through the procedure; texts never change afterwards.
  Json row = {{"workspace_id", area_a_}, {"quelle", "web"}, {"ort", "x"}, {"meldung", "x"}, {"fingerabdruck", "x"}};
  EXPECT_EQ(server_->call("POST", "/rest/v1/diagnose_fehler", kAnna, row.dump()).status, 403);
  EXPECT_EQ(
      server_->call("PATCH", "/rest/v1/diagnose_fehler?ort=eq.abfrage:rechnungen", kAnna, R"({"meldung":"anders"})")
          .json()["code"],
      "42501");
  // Bert sees none of Anna's entries.
  EXPECT_EQ(server_->call("GET", "/rest/v1/diagnose_fehler?select=id&workspace_id=eq." + area_a_, kBert).body, "[]");
}

TEST_F(ErrorBook, LongTextsAreCutAtCharacterBoundaries) {
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "ä";
  Json body = report(area_a_, umlauts);
  body["p_stapel"] = std::string(5000, 's');
  Reply r = melden(kAnna, body);
  ASSERT_EQ(r.status, 200) << r.body;
  Reply read = server_->call(
      "GET", "/rest/v1/diagnose_fehler?select=fingerabdruck,stapel&id=eq." + r.json()["id"].get<std::string>(), kAnna);
  Json entry = read.json().at(0);
  EXPECT_EQ(entry["fingerabdruck"].get<std::string>().size(), 320u);  // 160 characters of two bytes
  EXPECT_EQ(entry["stapel"].get<std::string>().size(), 4000u);
}

// The sign-in pages report without a sign-in. Their own server, so that the count per
// address starts at zero.
class SignInReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static Json report(const std::string& place, const std::string& message) {
    return {{"p_quelle", "web"}, {"p_fingerabdruck", "web|" + place + "|" + message}, {"p_meldung", message},
            {"p_ort", place},    {"p_kontext", {{"grund", "fehler"}, {"pfad", "/"}}}, {"p_fassung", "1.0.282+abc"}};
  }
  static Reply melden(const Json& body) {
    return server_->call("POST", "/rest/v1/rpc/diagnose_melden", "", body.dump());
  }
  // The stored entry as the server sees it (people read no entries without area).
  static Json entry(const std::string& id) {
    Json out;
    auto st = server_->instance().database->read([&](db::Session& s) -> Status {
      auto r = s.query(
          "SELECT workspace_id, meldung, kontext, fingerabdruck, gemeldet_von FROM diagnose_fehler WHERE id = ?1",
          {id});
      if (!r) return r.error();
      for (const auto& v : r->rows.at(0))
        out.push_back(std::holds_alternative<std::string>(v) ? Json(std::get<std::string>(v)) : Json());
      return ok_status();
    });
    EXPECT_TRUE(st);
    return out;
  }
  static TestServer* server_;
};
TestServer* SignInReports::server_ = nullptr;

TEST_F(SignInReports, ASignInFailureIsStoredWithoutAreaAndWithoutItsSecrets) {
  Json body = report(
      "anmeldung/fehlgeschlagen",
      "127.0.0.1/functions/v1/anmelden: HTTP 500 — token=geheim123 Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.x");
  body["p_kontext"]["passwort"] = "Tannen-Zapfen-2026";
  body["p_stapel"] = std::string(3000, 's');
  Reply r = melden(body);
  ASSERT_EQ(r.status, 200) << r.body;
  Json stored = entry(r.json()["id"].get<std::string>());
  EXPECT_TRUE(stored[0].is_null());  // no area
  EXPECT_TRUE(stored[4].is_null());  // nobody reported it
  EXPECT_EQ(stored[1], "127.0.0.1/functions/v1/anmelden: HTTP 500 — token=… Bearer …");
  EXPECT_EQ(Json::parse(stored[2].get<std::string>()), (Json{{"grund", "fehler"}, {"pfad", "/"}, {"passwort", "…"}}));
  EXPECT_EQ(stored[3].get<std::string>().find("geheim123"), std::string::npos);
}

TEST_F(SignInReports, OnlyThePlacesBeforeSignInAndNeverForAnArea) {
  EXPECT_EQ(melden(report("abfrage:rechnungen", "x")).json()["code"], "42501");
  EXPECT_EQ(melden(report("aenderung:rechnung_speichern", "x")).json()["code"], "42501");
  Json with_area = report("anmeldung/fehlgeschlagen", "x");
  with_area["p_workspace_id"] = "44444444-4444-4444-8444-444444444444";
  EXPECT_EQ(melden(with_area).json()["code"], "42501");
  Json edge = report("anmeldung/fehlgeschlagen", "x");
  edge["p_quelle"] = "edge";
  EXPECT_EQ(melden(edge).json()["code"], "42501");
  // Long texts are cut tighter than a signed-in person's.
  Reply long_one = melden(report("einladung/fehlgeschlagen", std::string(900, 'm')));
  ASSERT_EQ(long_one.status, 200) << long_one.body;
  EXPECT_EQ(entry(long_one.json()["id"].get<std::string>())[1].get<std::string>().size(), 500u);
}

TEST_F(SignInReports, OneAddressBeyondItsLimitIsRefused) {
  // The tests before used part of this address's allowance; refused reports used none.
  int accepted = 0;
  Reply last;
  for (int i = 0;
       i < 20 && (last = melden(report("turnstile/nicht-verfuegbar", "Fehler " + std::to_string(i)))).status == 200;
       ++i)
    ++accepted;
  EXPECT_GE(accepted, 1);
  EXPECT_LT(accepted, 20);
  EXPECT_EQ(last.json()["code"], "P0001");
  EXPECT_EQ(last.json()["message"], "Zu viele Fehlermeldungen von dieser Adresse — bitte später erneut versuchen.");
  // A signed-in person is not counted with the address.
  const std::string anna = "44444444-4444-4444-8444-444444444444";
  Json own = report("abfrage:rechnungen", "x");
  EXPECT_EQ(server_->call("POST", "/rest/v1/rpc/diagnose_melden", anna, own.dump()).status, 200);
}

}  // namespace
}  // namespace velkor::testing
