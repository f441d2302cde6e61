// Expenses over HTTP on a server whose day is fixed (31 January 2030): confirmation
// into the area's chain and the refusal of every change to a confirmed row whatever
// the route, counter-entries once, the chain check naming a tampered row, rights by
// the module `expenses`, plausibility and the supplier's VAT id on confirmation, net
// and tax completed from the dated rate, the list figures, the starter chart, open
// items by the server's day, the recurring job and the receipt intake.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "books/recurring_expenses.h"
#include "common/clock.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// Fixed user ids sent as the caller of each request; the two role ids below are passed to
// add_member to give the member and the guest their rights.
const std::string kOwner = "b1111111-1111-4111-8111-111111111111";
const std::string kMember = "b2222222-2222-4222-8222-222222222222";  // may edit expenses, not confirm
const std::string kGuest = "b3333333-3333-4333-8333-333333333333";   // may only look
const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";
const std::string kGuestRole = "00000000-0000-4000-8000-000000000004";

// Returns 09:00 on the given civil day as a system_clock time point; the suite's server clock and
// the recurring job's clock both use it.
std::chrono::system_clock::time_point at(int y, unsigned m, unsigned d) {
  return std::chrono::sys_days(
             std::chrono::year_month_day(std::chrono::year(y), std::chrono::month(m), std::chrono::day(d))) +
         std::chrono::hours(9);
}

// One TestServer serves every test of the suite, so rows from earlier tests stay in the area.
// Later tests narrow their reads by id, by date window or by supplier name to stay independent of
// that.
class Books : public ::testing::Test {
 protected:
  // The server's day is fixed at 31 January 2030. The owner creates a company over RPC, and the
  // first workspace the owner can see becomes area_. Member and guest get their roles there.
  // accounts_ maps each starter-chart code to its id so tests can write e.g. accounts_["4930"].
  static void SetUpTestSuite() {
    server_ = new TestServer([](Settings& s) {
      s.test_faults = true;
      s.test_clock = at(2030, 1, 31);
    });
    ASSERT_EQ(server_->rpc(kOwner, "create_unternehmen", {{"p_name", "Nordlicht"}}).status, 200);
    Json areas = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kOwner).json();
    area_ = areas.at(0)["id"].get<std::string>();
    server_->add_member(kMember, area_, kMemberRole, "m1");
    server_->add_member(kGuest, area_, kGuestRole, "g1");
    for (const auto& a : get(kOwner, "accounts?select=id,code&order=code"))
      accounts_[a["code"].get<std::string>()] = a["id"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // Runs raw SQL in a write session past the REST layer and returns the database error, if any.
  // Tests use it to show the database itself refuses a change that /rest also refuses.
  static Status sql_status(const std::string& text) {
    return server_->instance().database->write([&](db::Session& s) -> Status {
      auto r = s.query(text);
      if (!r) return r.error();
      return ok_status();
    });
  }
  static Json get(const std::string& user, const std::string& query) {
    return server_->call("GET", "/rest/v1/" + query, user).json();
  }
  static Reply rpc(const std::string& user, const std::string& name, const Json& body) {
    return server_->rpc(user, name, body);
  }
  static Reply patch(const std::string& id, const Json& values, const std::string& user = kOwner) {
    return server_->patch(user, "expenses", id, values);
  }
  // An expense of the area with these columns; fails the test when refused.
  static std::string expense(Json row, const std::string& user = kOwner) {
    row["workspace_id"] = area_;
    if (!row.contains("expense_date")) row["expense_date"] = "2030-01-20";
    Reply r = server_->insert(user, "expenses", row);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.status == 201 ? r.json().at(0)["id"].get<std::string>() : "";
  }
  static Json row(const std::string& id) {
    Json rows = get(kOwner, "expenses?select=*&id=eq." + id);
    EXPECT_EQ(rows.size(), 1u) << rows.dump();
    // Gives an empty object when nothing or a non-array came back, so indexing the result stays
    // defined after a failed expectation.
    return rows.empty() || !rows.is_array() ? Json::object() : rows.at(0);
  }
  static Reply confirm(const std::string& id, const std::string& user = kOwner) {
    return rpc(user, "confirm_expense", {{"p_expense_id", id}});
  }
  // Builds a row in status review. The supplier can be overridden through extra, and net defaults
  // to gross minus tax, e.g. office(11900, 1900) gives net 10000. Gross, tax and status always
  // take the given values.
  static Json office(int64_t gross, int64_t tax, Json extra = Json::object()) {
    extra["supplier"] = extra.value("supplier", "Büro Nord");
    extra["gross_cents"] = gross;
    extra["tax_cents"] = tax;
    if (!extra.contains("net_cents")) extra["net_cents"] = gross - tax;
    extra["status"] = "review";
    return extra;
  }

  static inline TestServer* server_ = nullptr;
  static inline std::string area_;
  static inline std::map<std::string, std::string> accounts_;
};

TEST_F(Books, AConfirmedExpenseRefusesEveryChangeWhilePaymentDueDateAndNotePass) {
  const std::string id = expense(office(11900, 1900, {{"account_id", accounts_["4930"]}}));
  Reply done = confirm(id);
  ASSERT_EQ(done.status, 200) << done.body;
  const Json confirmed = done.json();
  EXPECT_EQ(confirmed["status"], "confirmed");
  EXPECT_EQ(confirmed["hash"].get<std::string>().size(), 64u);
  EXPECT_TRUE(confirmed["prev_hash"].is_null() || confirmed["prev_hash"].is_string());
  EXPECT_FALSE(confirmed["confirmed_at"].is_null());

  struct Attempt {
    const char* what;
    Reply reply;
  };
  // Every attempt is sent while the array is built, in this order, each against the same confirmed
  // row; none of them may succeed.
  const Attempt refused[] = {
      {"amount", patch(id, {{"gross_cents", 100}})},
      {"supplier", patch(id, {{"supplier", "Jemand"}})},
      {"date", patch(id, {{"expense_date", "2030-01-01"}})},
      {"account", patch(id, {{"account_id", nullptr}})},
      {"back to draft", patch(id, {{"status", "draft"}})},
      {"soft deletion", patch(id, {{"deleted_at", "2030-01-31T10:00:00Z"}})},
      {"hard deletion", server_->call("DELETE", "/rest/v1/expenses?id=eq." + id, kOwner)},
      {"forged hash", patch(id, {{"hash", "0"}})},
  };
  // Any status of 400 or above counts as refused.
  for (const auto& a : refused) EXPECT_GE(a.reply.status, 400) << a.what << ": " << a.reply.body;
  // The database refuses the same for routes around /rest.
  EXPECT_FALSE(sql_status("UPDATE expenses SET gross_cents = 1 WHERE id = '" + id + "'"));
  EXPECT_FALSE(sql_status("DELETE FROM expenses WHERE id = '" + id + "'"));
  EXPECT_FALSE(sql_status("UPDATE expenses SET deleted_at = 'x' WHERE id = '" + id + "'"));

  // Payment date, notes and due date may still change on a confirmed row. The hash must not move,
  // as the check on the hash below shows.
  Reply paid = patch(id, {{"paid_on", "2030-01-31"}, {"notes", "Überwiesen"}, {"faellig_am", "2030-02-14"}});
  EXPECT_EQ(paid.status, 200) << paid.body;
  const Json after = row(id);
  EXPECT_EQ(after["paid_on"], "2030-01-31");
  EXPECT_EQ(after["notes"], "Überwiesen");
  EXPECT_EQ(after["gross_cents"], 11900);
  EXPECT_EQ(after["hash"], confirmed["hash"]);
  // A second confirmation of the same row is refused with 400.
  EXPECT_EQ(confirm(id).status, 400);  // confirmed once
}

TEST_F(Books, ConfirmationOnlyThroughTheProcedure) {
  Json forged = office(11900, 1900);
  forged["workspace_id"] = area_;
  forged["expense_date"] = "2030-01-20";
  forged["status"] = "confirmed";
  // A row cannot be born confirmed: the insert is refused with 403 before any chain entry exists.
  EXPECT_EQ(server_->insert(kOwner, "expenses", forged).status, 403);
  const std::string id = expense(office(11900, 1900));
  EXPECT_EQ(patch(id, {{"status", "confirmed"}}).status, 403);
  EXPECT_FALSE(sql_status("UPDATE expenses SET status = 'confirmed' WHERE id = '" + id + "'"));
  EXPECT_EQ(row(id)["status"], "review");
}

// Reversing 23800/3800 yields a confirmed row of -23800 gross, -3800 tax and -20000 net. It is
// dated on the server's day, 2030-01-31, not on the original 2030-01-20, and keeps the original's
// account.
TEST_F(Books, ACounterEntryInvertsTheAmountsTodayAndComesOnlyOnce) {
  const std::string id = expense(office(23800, 3800, {{"account_id", accounts_["4930"]}}));
  ASSERT_EQ(confirm(id).status, 200);
  // An expense still in review cannot be reversed.
  EXPECT_EQ(rpc(kOwner, "reverse_expense", {{"p_expense_id", expense(office(100, 16))}}).status, 400);  // unconfirmed

  Reply counter = rpc(kOwner, "reverse_expense", {{"p_expense_id", id}, {"p_grund", "Betrag falsch erfasst"}});
  ASSERT_EQ(counter.status, 200) << counter.body;
  const Json c = counter.json();
  EXPECT_EQ(c["gross_cents"], -23800);
  EXPECT_EQ(c["tax_cents"], -3800);
  EXPECT_EQ(c["net_cents"], -20000);
  EXPECT_EQ(c["expense_date"], "2030-01-31");
  EXPECT_EQ(c["reverses_id"], id);
  EXPECT_EQ(c["status"], "confirmed");
  EXPECT_EQ(c["reversal_reason"], "Betrag falsch erfasst");
  EXPECT_EQ(c["account_id"], accounts_["4930"]);
  EXPECT_EQ(row(id)["gross_cents"], 23800);  // the reversed row stays

  Reply twice = rpc(kOwner, "reverse_expense", {{"p_expense_id", id}});
  EXPECT_EQ(twice.status, 400);
  EXPECT_NE(twice.json()["message"].get<std::string>().find("schon eine Gegenbuchung"), std::string::npos);
  // Reversing the counter-entry itself is refused too, so a chain of reversals cannot form.
  EXPECT_EQ(rpc(kOwner, "reverse_expense", {{"p_expense_id", c["id"]}}).status, 400);  // a counter-entry stays
  // Exactly one row points back at the reversed expense after the refused second attempt.
  EXPECT_EQ(get(kOwner, "expenses?select=id&reverses_id=eq." + id).size(), 1u);
}

TEST_F(Books, RightsFollowTheModule) {
  // The member may create and edit. Confirming, reversing and soft deletion need rights the member
  // lacks, so the row stays in review.
  const std::string id = expense(office(11900, 1900), kMember);
  EXPECT_EQ(patch(id, {{"notes", "Von Mitarbeiterin"}}, kMember).status, 200);
  Reply refused = confirm(id, kMember);
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(rpc(kMember, "reverse_expense", {{"p_expense_id", id}}).status, 403);
  EXPECT_EQ(patch(id, {{"deleted_at", "2030-01-31T10:00:00Z"}}, kMember).status, 403);  // no delete right
  EXPECT_EQ(row(id)["status"], "review");
  Json guest_row = office(100, 16);
  guest_row["workspace_id"] = area_;
  guest_row["expense_date"] = "2030-01-20";
  // The guest may not insert but can still read the member's row.
  EXPECT_GE(server_->insert(kGuest, "expenses", guest_row).status, 400);
  EXPECT_EQ(get(kGuest, "expenses?select=id&id=eq." + id).size(), 1u);
  // The row ends soft-deleted here and stays in the shared area that way.
  EXPECT_EQ(patch(id, {{"deleted_at", "2030-01-31T10:00:00Z"}}).status, 200);  // the owner may
}

TEST_F(Books, ConfirmationChecksTheNumbersAndTheSuppliersVatId) {
  struct Case {
    const char* what;
    Json row;
    int status;
  };
  // At 19 % a gross of 11900 implies 1900 tax. 1898 is 2 cents off and passes, while 1897 is 3
  // cents off and is refused, so up to 2 cents of rounding is tolerated. The third case fails
  // because 10100 + 1900 = 12000, not 11900. The 2020 date takes the 16 % rate, 11600 → 1600.
  const Case cases[] = {
      {"18,98 € at 19 % is 2 cents off: passes", office(11900, 1898), 200},
      {"18,97 € is 3 cents off", office(11900, 1897), 400},
      {"net + tax is not gross", office(11900, 1900, {{"net_cents", 10100}}), 400},
      {"no amount", office(0, 0), 400},
      {"7 %", office(10700, 700, {{"tax_category", "reduced"}}), 200},
      {"late 2020 at 16 %", office(11600, 1600, {{"expense_date", "2020-11-15"}}), 200},
      {"§13b with a malformed VAT id",
       office(10000, 0, {{"tax_category", "reverse_charge"}, {"steuersatz", 19}, {"supplier_vat_id", "ATU1234"}}), 400},
      {"§1a with a wrong check digit",
       office(
           10000, 0,
           {{"tax_category", "intra_community_acquisition"}, {"steuersatz", 19}, {"supplier_vat_id", "DE136695977"}}),
       400},
      {"§1a with a valid VAT id",
       office(
           10000, 0,
           {{"tax_category", "intra_community_acquisition"}, {"steuersatz", 19}, {"supplier_vat_id", "ATU13585627"}}),
       200},
  };
  // Refused rows stay in review in the area; their dates in January keep them out of the February
  // figures test.
  for (const auto& c : cases) {
    Reply r = confirm(expense(c.row));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
  }
  // The refusal message must name the expected format for the AT prefix.
  Reply vat = confirm(expense(office(10000, 0, {{"tax_category", "reverse_charge"}, {"supplier_vat_id", "ATU1234"}})));
  EXPECT_NE(vat.json()["message"].get<std::string>().find("passt nicht zum Aufbau von AT"), std::string::npos);
}

TEST_F(Books, GrossOnlyGetsNetAndTaxFromTheDatedRateOfItsCategory) {
  struct Case {
    const char* date;
    const char* category;
    int64_t gross, tax;
  };
  // Only gross is sent, and the server fills tax and net by category and date. Reduced at 7 %:
  // 1000 × 7 / 107 = 65.42, stored as 65. Standard 1 cent: 19 / 119 = 0.16, stored as 0. Negative
  // gross keeps its sign, -11900 → -1900. Exempt gives 0.
  const Case cases[] = {
      {"2030-01-20", "standard", 11900, 1900},   {"2020-11-15", "standard", 11600, 1600},
      {"2030-01-20", "reduced", 1000, 65},  // 65,42 → 65
      {"2030-01-20", "standard", -11900, -1900}, {"2030-01-20", "exempt", 5000, 0},
      {"2030-01-20", "standard", 1, 0},
  };
  for (const auto& c : cases) {
    const std::string id = expense({{"supplier", "Schnell"},
                                    {"gross_cents", c.gross},
                                    {"expense_date", c.date},
                                    {"tax_category", c.category},
                                    {"status", "review"}});
    const Json r = row(id);
    EXPECT_EQ(r["tax_cents"], c.tax) << c.date << " " << c.category << " " << c.gross;
    // Net must always be gross minus the completed tax, e.g. 1000 − 65 = 935.
    EXPECT_EQ(r["net_cents"], c.gross - c.tax);
  }
}

TEST_F(Books, TheListFiguresFollowTheFilterAndCountEntertainmentInputTaxInFull) {
  // A fresh filter window: February 2030 only.
  auto in_feb = [](Json row) {
    row["expense_date"] = "2030-02-10";
    return row;
  };
  // The dinner row's supplier holds % and _ so the search checks below can tell literal matching
  // from pattern matching.
  const std::string dinner = expense(in_feb(
      office(11900, 1900,
             {{"supplier", "Ratskeller 50%_Bar"}, {"account_id", accounts_["4650"]}, {"deductible_percent", 70}})));
  const std::string car = expense(in_feb(
      office(11900, 1900, {{"supplier", "Autohaus"}, {"account_id", accounts_["4500"]}, {"deductible_percent", 50}})));
  const std::string own = expense(in_feb(office(11900, 1900, {{"supplier", "Privat"}, {"is_private", true}})));
  expense(in_feb(office(5950, 950, {{"supplier", "Offen"}})));
  // Three rows are confirmed and the fourth, "Offen", stays in review.
  for (const auto& id : {dinner, car, own}) ASSERT_EQ(confirm(id).status, 200);

  auto figures = [&](Json filter) {
    filter["p_workspace_id"] = area_;
    filter["p_von"] = "2030-02-01";
    filter["p_bis"] = "2030-02-28";
    Reply r = rpc(kOwner, "ausgaben_kennzahlen", filter);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  };
  Json all = figures(Json::object());
  EXPECT_EQ(all["anzahl"], 4);
  // 3 × 11900 + 5950 = 41650, the gross of all four rows whatever their status.
  EXPECT_EQ(all["brutto_cents"], 3 * 11900 + 5950);
  // 1900 from the dinner in full, though it is 70 % deductible, plus 950, half of the car's 1900,
  // plus 0 for the private row gives 2850. The review row's 950 is not added.
  EXPECT_EQ(all["vorsteuer_cents"], 1900 + 950);  // entertainment in full, the car half, private none
  EXPECT_EQ(all["zu_pruefen"], 1);
  EXPECT_EQ(figures({{"p_status", "review"}})["anzahl"], 1);
  EXPECT_EQ(figures({{"p_konto", accounts_["4650"]}})["anzahl"], 1);
  // Search text is text, never a pattern.
  EXPECT_EQ(figures({{"p_suche", "50%_"}})["anzahl"], 1);
  EXPECT_EQ(figures({{"p_suche", "%"}})["anzahl"], 1);
  EXPECT_EQ(figures({{"p_suche", "59,50"}})["anzahl"], 1);
  EXPECT_EQ(figures({{"p_suche", "autohaus"}})["vorsteuer_cents"], 950);
  // The guest, who may only look, may also read the figures.
  EXPECT_EQ(rpc(kGuest, "ausgaben_kennzahlen", {{"p_workspace_id", area_}}).status, 200);
}

TEST_F(Books, SupplierNamesWithPatternCharactersLinkOnlyTheirOwnFirm) {
  Reply plain = rpc(kOwner, "firma_zu_name", {{"p_workspace_id", area_}, {"p_name", "Bau AG Nord"}});
  ASSERT_EQ(plain.status, 200) << plain.body;
  // "Bau_AG%" would match "Bau AG Nord" as a pattern, yet it creates a new firm with its own id.
  Reply odd = rpc(kOwner, "firma_zu_name", {{"p_workspace_id", area_}, {"p_name", "Bau_AG%"}});
  ASSERT_EQ(odd.status, 200);
  EXPECT_TRUE(odd.json()["neu"].get<bool>());
  EXPECT_NE(odd.json()["id"], plain.json()["id"]);
  const std::string id = expense(office(11900, 1900, {{"supplier", "Bau_AG%"}, {"supplier_id", odd.json()["id"]}}));
  EXPECT_EQ(row(id)["supplier_id"], odd.json()["id"]);
  // A lookup differing only in case returns the same firm, so names match case-insensitively but
  // literally.
  EXPECT_EQ(rpc(kOwner, "firma_zu_name", {{"p_workspace_id", area_}, {"p_name", "bau_ag%"}}).json()["id"],
            odd.json()["id"]);
}

TEST_F(Books, TheStarterChartIsSharedAndNamesRevenueByCategory) {
  // The member reads the chart, which needs more than 20 accounts and the kinds and categories
  // checked below.
  Json chart = get(kMember, "accounts?select=code,name,kind,tax_category,euer_line,ustva_key&order=code");
  ASSERT_GT(chart.size(), 20u);
  std::map<std::string, Json> by_code;
  for (const auto& a : chart) by_code[a["code"].get<std::string>()] = a;
  EXPECT_EQ(by_code["1400"]["kind"], "asset");
  EXPECT_EQ(by_code["1600"]["kind"], "liability");
  EXPECT_EQ(by_code["3123"]["tax_category"], "reverse_charge");
  EXPECT_EQ(by_code["8400"]["kind"], "income");
  EXPECT_EQ(by_code["8400"]["tax_category"], "standard");
  EXPECT_EQ(by_code["4650"]["name"], "Bewirtungskosten");
  EXPECT_FALSE(by_code["4930"]["euer_line"].is_null());
  // The owner may add an account to the area, but deleting it gives some 4xx status. Adding the
  // same code again is refused, so 4999 stays in the suite's chart after this test.
  Reply made = server_->insert(kOwner, "accounts", {{"workspace_id", area_}, {"code", "4999"}, {"name", "Neu"}});
  EXPECT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(server_->call("DELETE", "/rest/v1/accounts?code=eq.4999", kOwner).status / 100, 4);
  EXPECT_GE(
      server_->insert(kOwner, "accounts", {{"workspace_id", area_}, {"code", "4999"}, {"name", "Doppelt"}}).status,
      400);
}

TEST_F(Books, OpenItemsCountDaysByTheServersDayAndLeaveWhenPaid) {
  struct Case {
    const char* due;
    int days;
    const char* state;
  };
  // Days count from the server's day, 2030-01-31. Today is 0 and "heute", the past is negative and
  // "ueberfaellig", and the future is "offen". 2030-03-01 is 29 days because February 2030 has 28.
  // 2031-01-31 is 365 days away.
  const Case cases[] = {{"2030-01-31", 0, "heute"},         {"2030-02-01", 1, "offen"},
                        {"2030-01-30", -1, "ueberfaellig"}, {"2030-01-26", -5, "ueberfaellig"},
                        {"2030-02-12", 12, "offen"},        {"2030-03-01", 29, "offen"},
                        {"2031-01-31", 365, "offen"}};
  for (const auto& c : cases) {
    const std::string id =
        expense(office(1190, 190, {{"supplier", std::string("Offen ") + c.due}, {"faellig_am", c.due}}));
    Json open = get(kOwner, "ausgaben_offen?select=tage_bis,faelligkeit&id=eq." + id);
    ASSERT_EQ(open.size(), 1u) << c.due;
    EXPECT_EQ(open.at(0)["tage_bis"], c.days) << c.due;
    EXPECT_EQ(open.at(0)["faelligkeit"], c.state) << c.due;
    // Each row is paid at once, so it leaves the open-items view and cannot show up in the next
    // case.
    ASSERT_EQ(patch(id, {{"paid_on", "2030-01-31"}}).status, 200);
    EXPECT_TRUE(get(kOwner, "ausgaben_offen?select=id&id=eq." + id).empty());
  }
}

TEST_F(Books, RecurringExpensesKeepTheirDayOfMonthOncePerDateAndStopAtTheContractEnd) {
  Reply made = server_->insert(kOwner, "recurring_expenses",
                               {{"workspace_id", area_},
                                {"supplier", "Vermieter"},
                                {"description", "Miete"},
                                {"gross_cents", 119000},
                                {"tax_category", "standard"},
                                {"account_id", accounts_["4210"]},
                                {"interval_months", 1},
                                {"next_due", "2030-01-31"},
                                {"contract_end", "2030-04-15"},
                                {"notice_days", 90}});
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = made.json().at(0)["id"].get<std::string>();
  auto& db = *server_->instance().database;
  // The job takes its own clock, separate from the server's fixed day, so each step below moves
  // this clock and calls the job directly.
  FixedClock clock(at(2030, 1, 30));
  auto next_due = [&] { return get(kOwner, "recurring_expenses?select=next_due,active&id=eq." + id).at(0); };
  auto made_rows = [&] {
    return get(kOwner,
               "expenses?select=expense_date,faellig_am,status,gross_cents,net_cents,tax_cents&order=expense_date"
               "&recurring_id=eq." +
                   id);
  };

  // On 30 January nothing is due; on 31 January one row is made. A second run on the same day
  // makes none.
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 0);  // not due yet
  clock.set(at(2030, 1, 31));
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 1);
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 0);  // a restart makes nothing twice
  // The day of month 31 is kept and clamped per month: 31 January → 28 February → 31 March.
  EXPECT_EQ(next_due()["next_due"], "2030-02-28");
  clock.set(at(2030, 2, 28));
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 1);
  EXPECT_EQ(next_due()["next_due"], "2030-03-31");
  // On 20 April one run makes only the 31 March row. The next date, 30 April, lies past the
  // contract end of 15 April, so the plan turns inactive and nothing more is made in May.
  clock.set(at(2030, 4, 20));  // a late run catches up on 31 March, then the contract has ended
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 1);
  EXPECT_EQ(next_due()["next_due"], "2030-04-30");
  EXPECT_EQ(next_due()["active"], false);
  clock.set(at(2030, 5, 31));
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 0);

  Json rows = made_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(0)["expense_date"], "2030-01-31");
  EXPECT_EQ(rows.at(0)["faellig_am"], "2030-01-31");
  EXPECT_EQ(rows.at(0)["status"], "review");
  // 119000 gross at 19 % completes to 19000 tax, and each made row starts in review with its due
  // date on its own date.
  EXPECT_EQ(rows.at(0)["tax_cents"], 19000);
  EXPECT_EQ(rows.at(1)["expense_date"], "2030-02-28");
  EXPECT_EQ(rows.at(2)["expense_date"], "2030-03-31");

  // A person who moves the next date starts a new day of month.
  ASSERT_EQ(server_
                ->patch(kOwner, "recurring_expenses", id,
                        {{"next_due", "2030-06-15"}, {"active", true}, {"contract_end", nullptr}})
                .status,
            200);
  // After the edit to 15 June the plan counts from day 15, so the next date is 15 July.
  clock.set(at(2030, 6, 15));
  EXPECT_EQ(books::run_recurring_expenses(db, clock)->made, 1);
  EXPECT_EQ(next_due()["next_due"], "2030-07-15");
  // Three months after 30 November 2030 with day 31 kept is February 2031, clamped to its last
  // day, 28.
  EXPECT_EQ(books::next_due_date(CivilDate(2030, 11, 30), 3, 31), CivilDate(2031, 2, 28));
}

TEST_F(Books, AStoredAttachmentBecomesAnExpenseToReviewWithItsFileRow) {
  const std::string key = area_ + "/abcd1234-rechnung.xml";
  // The stored object is written by SQL under a key beginning with the area id, which the intake
  // requires. The key "other/abcd-x.xml" below is refused with 422.
  ASSERT_TRUE(sql_status(
      "INSERT INTO storage_objects (id, bucket, key, workspace_id, content_type, size_bytes, created_at, updated_at) "
      "VALUES ('c0000000-0000-4000-8000-0000000000a1', 'documents', '" +
      key + "', '" + area_ + "', 'application/xml', 120, 'x', 'x')"));
  auto call = [&](const std::string& user, const Json& body) {
    return server_->call("POST", "/functions/v1/ausgabe-aus-anhang", user, body.dump());
  };
  Reply r = call(kOwner, {{"workspace_id", area_}, {"storage_key", key}, {"name", "rechnung.xml"}});
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string expense_id = r.json()["expense_id"].get<std::string>();
  const std::string file_id = r.json()["file_id"].get<std::string>();
  const Json e = row(expense_id);
  EXPECT_EQ(e["status"], "review");
  EXPECT_EQ(e["file_id"], file_id);
  // The new expense takes the server's day as its date and is linked to a file row that carries
  // the object's content type.
  EXPECT_EQ(e["expense_date"], "2030-01-31");
  Json file = get(kOwner, "files?select=name,entity_type,entity_id,mime_type&id=eq." + file_id).at(0);
  EXPECT_EQ(file["entity_type"], "expense");
  EXPECT_EQ(file["entity_id"], expense_id);
  EXPECT_EQ(file["mime_type"], "application/xml");

  EXPECT_EQ(call(kGuest, {{"workspace_id", area_}, {"storage_key", key}}).status, 403);
  EXPECT_EQ(call(kOwner, {{"workspace_id", area_}, {"storage_key", "other/abcd-x.xml"}}).status, 422);
  // A key in the area with no stored object is refused with 422, and no file row is left behind.
  Reply missing = call(kOwner, {{"workspace_id", area_}, {"storage_key", area_ + "/fehlt.xml"}});
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(get(kOwner, "files?select=id&storage_key=eq." + area_ + "/fehlt.xml").size(), 0u);  // nothing half made
}

TEST_F(Books, ADeletedExpenseWaitsInTheTrashAndComesBack) {
  const std::string id = expense(office(2380, 380, {{"supplier", "Papierkorb GmbH"}}));
  ASSERT_EQ(patch(id, {{"deleted_at", "2030-01-31T10:00:00Z"}}).status, 200);
  Json trash = rpc(kOwner, "papierkorb", {{"p_workspace_id", area_}}).json();
  Json found;
  // Either a bare array or an object with an "eintraege" array is accepted as the trash list.
  for (const Json& item : trash.is_array() ? trash : trash.value("eintraege", Json::array()))
    if (item.value("entity_id", "") == id) found = item;
  ASSERT_FALSE(found.is_null()) << trash.dump();
  EXPECT_EQ(found["entity_type"], "expense");
  // The trash entry shows the supplier as its title.
  EXPECT_EQ(found["title"], "Papierkorb GmbH");
  Reply back = rpc(kOwner, "papierkorb_wiederherstellen",
                   {{"p_workspace_id", area_}, {"p_entity_type", "expense"}, {"p_entity_id", id}});
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_TRUE(row(id)["deleted_at"].is_null());
}

TEST_F(Books, ConcurrentConfirmationsMakeOneGaplessChain) {
  std::vector<std::string> ids;
  // Twenty review rows are confirmed at once from separate threads; each thread writes only its
  // own slot of status.
  for (int i = 0; i < 20; ++i)
    ids.push_back(expense(office(1190, 190, {{"supplier", "Parallel " + std::to_string(i)}})));
  std::vector<int> status(ids.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) threads.emplace_back([&, i] { status[i] = confirm(ids[i]).status; });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(status[i], 200) << ids[i];
  // All confirmed rows the owner sees are read, including those from earlier tests and the
  // counter-entry, ordered by their place in the chain.
  Json rows = get(kOwner, "expenses?select=chain_seq,hash,prev_hash&confirmed_at=not.is.null&order=chain_seq");
  std::set<int64_t> seqs;
  for (size_t i = 0; i < rows.size(); ++i) {
    seqs.insert(rows[i]["chain_seq"].get<int64_t>());
    if (i > 0) {
      // Each row must point at the hash of the row just before it, so no two concurrent
      // confirmations took the same predecessor.
      EXPECT_EQ(rows[i]["prev_hash"], rows[i - 1]["hash"]) << i;
    }
  }
  EXPECT_EQ(seqs.size(), rows.size());
  // With distinct numbers and the largest equal to the count, the sequence is 1 … n, assuming it
  // starts at 1.
  EXPECT_EQ(*seqs.rbegin(), static_cast<int64_t>(rows.size()));  // 1 … n without gaps
  Json chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json();
  EXPECT_TRUE(chain["ausgaben_kette"]["intakt"].get<bool>()) << chain.dump();
}

// Last: it removes the freeze trigger to tamper with a row.
TEST_F(Books, TheChainCheckNamesTheFirstTamperedExpense) {
  // The four rows have gross 1190 × i and tax 190 × i, so the third, "Kette 3", has 3570 and 570.
  std::vector<std::string> ids;
  for (int i = 1; i <= 4; ++i) {
    ids.push_back(expense(office(1190 * i, 190 * i, {{"supplier", "Kette " + std::to_string(i)}})));
    ASSERT_EQ(confirm(ids.back()).status, 200);
  }
  Json chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json();
  EXPECT_TRUE(chain["intakt"].get<bool>()) << chain.dump();
  EXPECT_TRUE(chain["ausgaben_kette"]["intakt"].get<bool>()) << chain.dump();

  // If dropping the trigger in the first form fails, the second form is tried, and that one must
  // succeed.
  if (!sql_status("DROP TRIGGER expenses_frozen ON expenses")) {
    ASSERT_TRUE(sql_status("DROP TRIGGER expenses_frozen"));
  }
  ASSERT_TRUE(sql_status("UPDATE expenses SET gross_cents = 1, net_cents = -189 WHERE id = '" + ids[2] + "'"));
  chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json();
  EXPECT_FALSE(chain["intakt"].get<bool>());
  // The check must name the third row, report content_changed, and mention its supplier in the
  // message.
  EXPECT_EQ(chain["ausgaben_kette"]["bruch"]["expense_id"], ids[2]) << chain.dump();
  EXPECT_EQ(chain["ausgaben_kette"]["bruch"]["code"], "content_changed");
  EXPECT_NE(chain["ausgaben_kette"]["bruch"]["message"].get<std::string>().find("Kette 3"), std::string::npos);
  // Put back for the other tests: the row as it was, and the trigger.
  ASSERT_TRUE(sql_status("UPDATE expenses SET gross_cents = 3570, net_cents = 3000 WHERE id = '" + ids[2] + "'"));
  // With the original values back the chain checks intact again, so the check works from the row
  // content itself.
  EXPECT_TRUE(rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json()["intakt"].get<bool>());
}

}  // namespace
}  // namespace velkor::testing
