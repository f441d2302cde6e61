// The error book over HTTP: reports merge by fingerprint per area, a fixed entry
// reopens, a person reports only for the interface and only in own areas.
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
    return {{"p_quelle", quelle},        {"p_fingerabdruck", fp},
            {"p_meldung", "Rechnung 4711 fehlt"}, {"p_stapel", nullptr},
            {"p_ort", "abfrage:rechnungen"}, {"p_kontext", {{"pfad", "/rechnungen"}}},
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
                       R"("kontext":{"pfad":"/rechnungen"},"fassung":"1.0.282+abc","gemeldet_von":")" + kAnna + R"("}])");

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
  EXPECT_EQ(melden("", report(area_a_, "web|x|y")).json()["code"], "42501");        // not signed in
  EXPECT_EQ(melden(kBert, report(area_a_, "web|x|y")).json()["code"], "42501");     // another's area
  EXPECT_EQ(melden(kAnna, report(area_a_, "web|x|y", "erfunden")).json()["code"], "22023");
  EXPECT_EQ(melden(kAnna, report(area_a_, "  ")).json()["code"], "22023");

  // Rows come only through the procedure; texts never change afterwards.
  Json row = {{"workspace_id", area_a_}, {"quelle", "web"}, {"ort", "x"}, {"meldung", "x"}, {"fingerabdruck", "x"}};
  EXPECT_EQ(server_->call("POST", "/rest/v1/diagnose_fehler", kAnna, row.dump()).status, 403);
  EXPECT_EQ(server_->call("PATCH", "/rest/v1/diagnose_fehler?ort=eq.abfrage:rechnungen", kAnna,
                          R"({"meldung":"anders"})").json()["code"],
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
  Reply read = server_->call("GET", "/rest/v1/diagnose_fehler?select=fingerabdruck,stapel&id=eq." +
                                        r.json()["id"].get<std::string>(), kAnna);
  Json entry = read.json().at(0);
  EXPECT_EQ(entry["fingerabdruck"].get<std::string>().size(), 320u);  // 160 characters of two bytes
  EXPECT_EQ(entry["stapel"].get<std::string>().size(), 4000u);
}

}  // namespace
}  // namespace velkor::testing
