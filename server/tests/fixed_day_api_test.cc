// A server whose clock stands on 31 January 2030 (test_clock with test_faults), driven
// over HTTP only: a recurring invoice is made by the job on that day and its next turn
// is the end of February; "overdue" and a new document's date follow the server's day,
// not the day of the machine the database runs on.
#include <gtest/gtest.h>

#include <chrono>

#include "server/tests/documents_fixture.h"

namespace velkor::testing {
namespace {

class OnAFixedDay : public Documents {
 protected:
  static void SetUpTestSuite() {
    start([](Settings& s) {
      s.test_faults = true;
      s.test_clock = std::chrono::sys_days(std::chrono::year(2030) / 1 / 31) + std::chrono::hours(9);
    });
  }
  static Reply run_job(const std::string& name) {
    return server_->call("POST", "/functions/v1/test-auftrag-starten", kOwner, Json{{"auftrag", name}}.dump());
  }
};

TEST_F(OnAFixedDay, TheJobMakesTheMonthsInvoiceAndTheNextTurnIsTheEndOfFebruary) {
  Reply sub = insert(kOwner, "recurring_invoices",
                     {{"workspace_id", area_},
                      {"contact_id", contact_},
                      {"name", "Wartung"},
                      {"template", Json::array({{{"description", "Wartung"},
                                                 {"quantity", 1},
                                                 {"unit", "Monat"},
                                                 {"unit_price_net_cents", 2000},
                                                 {"tax_category", "standard"}}})},
                      {"interval_months", 1},
                      {"next_run", "2030-01-31"},
                      {"auto_finalize", true},
                      {"auto_send", false},
                      {"active", true}});
  ASSERT_EQ(sub.status, 201) << sub.body;
  const std::string id = sub.json().at(0)["id"].get<std::string>();

  Reply run = run_job("abo_rechnungen");
  ASSERT_EQ(run.status, 200) << run.body;
  EXPECT_EQ(run.json()["ergebnis"], "ok") << run.body;

  Json made = get(kOwner, "documents_view?select=status,issue_date,number&recurring_id=eq." + id);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made.at(0)["status"], "finalized");
  EXPECT_EQ(made.at(0)["issue_date"], "2030-01-31");
  EXPECT_EQ(made.at(0)["number"].get<std::string>().rfind("RE-2030-", 0), 0u);
  EXPECT_EQ(get(kOwner, "recurring_invoices?select=next_run&id=eq." + id).at(0)["next_run"], "2030-02-28");

  EXPECT_EQ(run_job("abo_rechnungen").json()["ergebnis"], "ok");  // the same day again makes nothing
  EXPECT_EQ(get(kOwner, "documents_fin?select=id&recurring_id=eq." + id).size(), 1u);
  EXPECT_EQ(run_job("gibt_es_nicht").status, 404);
}

TEST_F(OnAFixedDay, OverdueAndANewDocumentsDateFollowTheServersDay) {
  const std::string fresh = draft("invoice", {{"Beratung", 1, 10000, "standard"}});
  EXPECT_EQ(view(fresh)["issue_date"], "2030-01-31");

  const std::string late = draft("invoice", {{"Beratung", 1, 10000, "standard"}},
                                 {{"issue_date", "2030-01-10"}, {"due_date", "2030-01-30"}});
  const std::string due_tomorrow = draft("invoice", {{"Beratung", 1, 10000, "standard"}},
                                         {{"issue_date", "2030-01-10"}, {"due_date", "2030-02-01"}});
  ASSERT_EQ(finalize(late).status, 200);
  ASSERT_EQ(finalize(due_tomorrow).status, 200);
  EXPECT_EQ(view(late)["effective_status"], "overdue");
  EXPECT_EQ(view(due_tomorrow)["effective_status"], "open");
}

// Without test_faults there is no way to start a job from outside.
TEST_F(Documents, NoJobStartsOverHttpOutsideATestInstallation) {
  EXPECT_EQ(
      server_->call("POST", "/functions/v1/test-auftrag-starten", kOwner, R"({"auftrag":"abo_rechnungen"})").status,
      404);
}

}  // namespace
}  // namespace velkor::testing
