// Tax reports over HTTP on a server whose day is fixed (20 February 2026): the stored
// tax bookings written by finalisation, cancellation and confirmation, the UStVA on
// accrual and cash basis, the EÜR (the year is the sum of its months), the ZM and the
// cross-border sums, the Kleinunternehmer status, the estimates, rights and the
// parameter spelling; the rebuild for a new rules version equals the incremental rows.
#include <gtest/gtest.h>

#include "books/tax/tax_bookings.h"
#include "platform/db/values.h"
#include "server/tests/documents_fixture.h"

namespace velkor::testing {
namespace {

// sys_days is midnight UTC, so this is 09:00 UTC on 20 February 2026. Both suites install it as
// the server clock, the day on which documents finalised or cancelled during the tests are
// reported.
std::chrono::system_clock::time_point feb20() {
  return std::chrono::sys_days(std::chrono::year(2026) / 2 / 20) + std::chrono::hours(9);
}

// One server and one set of bookings serve every test here, built once in SetUpTestSuite. Tests
// that switch a company setting (taxation, oss_aktiv, the Hebesatz) set it again before they end,
// because later tests read the same company.
class Tax : public Documents {
 protected:
  static void SetUpTestSuite() {
    start([](Settings& s) { s.test_clock = feb20(); });
    sql("UPDATE unternehmen SET taxation = 'accrual' WHERE id = '" + company_ + "'");
    // Maps account code to row id so the expenses below can name their accounts by code (4930,
    // 4600, 3425).
    for (const auto& a : get(kOwner, "accounts?select=id,code"))
      accounts_[a["code"].get<std::string>()] = a["id"].get<std::string>();
    // Sales: 100 € at 19 %, 50 € at 7 % delivered in January, a §13b service to Austria.
    invoice_ = draft("invoice", {{"Wartung", 1, 10000, "standard"}, {"Buch", 1, 5000, "reduced"}});
    // A failed ASSERT only returns from SetUpTestSuite, leaving the rest of the fixture unbuilt
    // for the tests that follow.
    ASSERT_EQ(finalize(invoice_).status, 200);
    // The buyer carries an Austrian VAT id, which reappears in the ZM upload file checked in
    // CsvFilesComeFromTheServer.
    Reply firm = insert(kOwner, "companies",
                        {{"workspace_id", area_},
                         {"name", "Wien Digital GmbH"},
                         {"vat_id", "ATU13585627"},
                         {"address", {{"street", "Ring 1"}, {"zip", "1010"}, {"city", "Wien"}, {"country", "AT"}}}});
    ASSERT_EQ(firm.status, 201) << firm.body;
    // Addressed to the company with no contact. 123499 cents is 1.234,99 €, which the ZM reports
    // as 1234 whole euros.
    austria_ = draft("invoice", {{"Beratung", 1, 123499, "reverse_charge"}},
                     {{"company_id", firm.json().at(0)["id"]}, {"contact_id", nullptr}});
    ASSERT_EQ(finalize(austria_).status, 200) << finalize(austria_).body;
    // Purchases: office supplies, an Irish §13b service, goods from the Netherlands, a private receipt.
    expense({{"supplier", "Büro Nord"},
             {"gross_cents", 11900},
             {"tax_cents", 1900},
             {"net_cents", 10000},
             {"account_id", accounts_["4930"]},
             {"paid_on", "2026-02-10"}});
    // A §13b purchase with no tax on the receipt. 19 % of 20000 gives 3800, expected both as tax
    // owed (47) and as input tax (67).
    expense({{"supplier", "Ads Ltd"},
             {"gross_cents", 20000},
             {"tax_cents", 0},
             {"net_cents", 20000},
             {"tax_category", "reverse_charge"},
             {"steuersatz", 19},
             {"supplier_country", "IE"},
             {"account_id", accounts_["4600"]},
             {"paid_on", "2026-02-11"}});
    // An intra-community acquisition: 30000 net at 19 % gives 5700, expected as owed tax and as
    // input tax (61), with the base in 89.
    expense({{"supplier", "Tulp BV"},
             {"gross_cents", 30000},
             {"tax_cents", 0},
             {"net_cents", 30000},
             {"tax_category", "intra_community_acquisition"},
             {"steuersatz", 19},
             {"supplier_country", "NL"},
             {"account_id", accounts_["3425"]},
             {"paid_on", "2026-02-12"}});
    // Marked private, so its 950 cents of tax must stay out of 66 and its amount out of the EÜR
    // expenses.
    expense({{"supplier", "Privat"},
             {"gross_cents", 5950},
             {"tax_cents", 950},
             {"net_cents", 5000},
             {"is_private", true},
             {"paid_on", "2026-02-12"}});
  }
  // Adds the workspace, a fixed expense date of 5 February and the status review, inserts the row,
  // then confirms it. Both calls must succeed.
  static void expense(Json row) {
    row["workspace_id"] = area_;
    row["expense_date"] = "2026-02-05";
    row["status"] = "review";
    Reply r = insert(kOwner, "expenses", row);
    ASSERT_EQ(r.status, 201) << r.body;
    Reply c = rpc(kOwner, "confirm_expense", {{"p_expense_id", r.json().at(0)["id"]}});
    ASSERT_EQ(c.status, 200) << c.body;
  }
  // Defaults to February 2026. report_ustva takes p_workspace_id, p_from and p_to, unlike the ZM
  // procedures below.
  static Json ustva(const std::string& from = "2026-02-01", const std::string& to = "2026-02-28") {
    Reply r = rpc(kOwner, "report_ustva", {{"p_workspace_id", area_}, {"p_from", from}, {"p_to", to}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  // Reads every stored tax booking, each column as text and ordered by quelle_id and gruppe, into
  // an array of rows for a whole-table comparison.
  static Json rows_of_bookings() {
    Json out = Json::array();
    auto st = server_->instance().database->read([&](db::Session& s) -> Status {
      auto r = s.query(
          "SELECT quelle_id, gruppe, kz_basis, basis_cents, kz_steuer, kz_vorsteuer, geschuldet_cents, "
          "vorsteuer_cents, euer_zeile, euer_cents, zm_art, oss_klasse, land_klasse, tag FROM steuer_buchungen "
          "ORDER BY quelle_id, gruppe");
      if (!r) return r.error();
      for (const auto& row : r->rows) {
        Json j = Json::array();
        for (const auto& v : row) j.push_back(db::text_of(v));
        out.push_back(j);
      }
      return ok_status();
    });
    EXPECT_TRUE(st);
    return out;
  }

  // Filled once in SetUpTestSuite and read by later tests. They are static because the suite setup
  // is static.
  static inline std::map<std::string, std::string> accounts_;
  static inline std::string invoice_, austria_;
};

TEST_F(Tax, AccrualReturnHasEveryKennzahlAndNeverDoublesInputTax) {
  const Json u = ustva();
  const Json& kz = u["kennzahlen"];
  EXPECT_EQ(kz["81"], 10000);
  EXPECT_EQ(kz["86"], 5000);
  EXPECT_EQ(kz["21"], 123499);  // service to an EU business
  EXPECT_EQ(kz["46"], 20000);
  EXPECT_EQ(kz["47"], 3800);
  EXPECT_EQ(kz["89"], 30000);
  EXPECT_EQ(kz["61"], 5700);
  EXPECT_EQ(kz["67"], 3800);
  EXPECT_EQ(kz["66"], 1900);  // only receipts: never 61 or 67, nothing private
  // Owed tax is 19 % and 7 % of the two sales (1900 and 350), plus the §13b tax of 3800 and the
  // acquisition tax of 5700: 11750 in all.
  EXPECT_EQ(u["umsatzsteuer"], 1900 + 350 + 3800 + 5700);
  // Input tax is 1900 + 3800 + 5700 = 11400. The §13b and acquisition tax stand on both sides, so
  // 11750 − 11400 leaves 350 payable.
  EXPECT_EQ(u["vorsteuer"], 1900 + 3800 + 5700);
  EXPECT_EQ(u["zahllast"], 350);
  EXPECT_EQ(u["taxation"], "accrual");
  EXPECT_EQ(u["small_business"], false);
  EXPECT_TRUE(u["selbst_eintragen"].is_array());
  EXPECT_TRUE(u["fehlt_noch"].is_array());
  // Nothing in January, and months add up to the quarter.
  EXPECT_TRUE(ustva("2026-01-01", "2026-01-31")["kennzahlen"].empty());
  // January to March must give the same Kennzahlen as February alone, since January is empty and
  // no booking falls in March.
  EXPECT_EQ(ustva("2026-01-01", "2026-03-31")["kennzahlen"], kz);
}

TEST_F(Tax, CashBasisCountsPaymentsAndACancellationAtMostWhatWasReceived) {
  // 'actual' is the cash-basis setting. It is set back to accrual before the test ends.
  sql("UPDATE unternehmen SET taxation = 'actual' WHERE id = '" + company_ + "'");
  const std::string id = draft("invoice", {{"Service", 1, 20000, "standard"}});
  ASSERT_EQ(finalize(id).status, 200);
  // 11900 is half of the 23800 gross, which is 20000 net plus 19 % tax.
  ASSERT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", 11900}, {"paid_on", "2026-02-15"}})
                .status,
            201);
  // A one-day range on the payment day keeps the suite's other bookings out of this return.
  Json u = ustva("2026-02-15", "2026-02-15");
  EXPECT_EQ(u["kennzahlen"]["81"], 10000);  // half of 238 € paid: half the base
  EXPECT_EQ(u["umsatzsteuer"], 1900);
  ASSERT_EQ(rpc(kOwner, "cancel_document", {{"p_document_id", id}}).status, 200);
  // 20 February is the fixed clock day, so the cancellation is reported on it.
  u = ustva("2026-02-20", "2026-02-20");
  EXPECT_EQ(u["kennzahlen"]["81"], -10000);  // the cancellation takes back what was received, no more
  // Back to accrual for the later tests. The expected February 81 is then the setup invoice's
  // 10000 alone, the same value AccrualReturnHasEveryKennzahl expects.
  sql("UPDATE unternehmen SET taxation = 'accrual' WHERE id = '" + company_ + "'");
  // Accrual: the invoice and its cancellation cancel out in full.
  EXPECT_EQ(ustva()["kennzahlen"]["81"], 10000);
}

TEST_F(Tax, RebuildEqualsTheIncrementalRows) {
  const Json before = rows_of_bookings();
  // Guards against comparing two empty tables.
  ASSERT_GT(before.size(), 5u);
  auto st = server_->instance().database->write([&](db::Session& s) -> Status {
    // Rebuilds every booking inside one write session with the server's clock. Afterwards the
    // table must read exactly as before.
    auto n = books::tax::rebuild_all(s, server_->instance().clock());
    if (!n) return n.error();
    return ok_status();
  });
  ASSERT_TRUE(st) << st.error().message;
  EXPECT_EQ(rows_of_bookings(), before);
}

TEST_F(Tax, EuerYearIsTheSumOfItsMonths) {
  Reply r = rpc(kOwner, "report_euer", {{"p_workspace_id", area_}, {"p_year", 2026}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json e = r.json();
  // One entry per month, so index 1 below is February.
  ASSERT_EQ(e["monate"].size(), 12u);
  int64_t sum = 0;
  for (const auto& m : e["monate"]) sum += m["gewinn"].get<int64_t>();
  EXPECT_EQ(e["gewinn"], sum);
  // Expenses paid in February: 100 € supplies, 200 € §13b service, 300 € goods; private is out.
  EXPECT_EQ(e["monate"][1]["ausgaben"], 60000);
  // Matches the 10000 net of the office-supplies receipt.
  EXPECT_EQ(e["ausgaben_nach_zeile"]["61"], 10000);
  // Unpaid invoices are named, not counted.
  EXPECT_NE(e["hinweis"].get<std::string>().find("noch offen"), std::string::npos);
}

TEST_F(Tax, ZmAndCrossBorderSums) {
  // The ZM procedures take p_workspace, p_von and p_bis. Only the Austrian sale is reported, as a
  // single row.
  Reply zm = rpc(kOwner, "zm_meldung", {{"p_workspace", area_}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}});
  ASSERT_EQ(zm.status, 200) << zm.body;
  ASSERT_EQ(zm.json().size(), 1u);
  EXPECT_EQ(zm.json()[0]["laenderkuerzel"], "AT");
  EXPECT_EQ(zm.json()[0]["art"], "S");
  EXPECT_EQ(zm.json()[0]["volle_euro"], 1234);  // 1.234,99 € cut to whole euros
  Reply period = rpc(kOwner, "zm_meldezeitraum", {{"p_workspace", area_}, {"p_stichtag", "2026-03-31"}});
  ASSERT_EQ(period.status, 200) << period.body;
  EXPECT_EQ(period.json()["quartal_erlaubt"], true);
  EXPECT_EQ(period.json()["quartale"].size(), 5u);
  // ig_erwerb_summe and vorsteuer_kopf take a list of workspaces instead of one id.
  const Json ids = Json::array({area_});
  Reply rc = rpc(kOwner, "reverse_charge_summe",
                 {{"p_workspace_id", area_}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}});
  ASSERT_EQ(rc.status, 200) << rc.body;
  // 19 % of the Irish 20000. The same 3800 is deducted here as 67, and belastung_cents is 0. In
  // the Kleinunternehmer suite below nothing is deducted and it is 3800.
  EXPECT_EQ(rc.json()["steuer_cents"], 3800);
  EXPECT_EQ(rc.json()["belastung_cents"], 0);
  // The Irish expense was entered without a supplier VAT id and is counted here.
  EXPECT_EQ(rc.json()["ohne_ustid"], 1);
  Reply ig =
      rpc(kOwner, "ig_erwerb_summe", {{"p_workspace_ids", ids}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}});
  ASSERT_EQ(ig.status, 200) << ig.body;
  EXPECT_EQ(ig.json()["kz89_netto"], 30000);
  Reply head =
      rpc(kOwner, "vorsteuer_kopf", {{"p_workspace_ids", ids}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}});
  ASSERT_EQ(head.status, 200) << head.body;
  // Only the receipt that shows tax, the same 1900 as Kennzahl 66.
  EXPECT_EQ(head.json()["abziehbar_cents"], 1900);
  // The row views list what the sums add up.
  EXPECT_EQ(get(kOwner, "reverse_charge_posten?select=steuer_cents&workspace_id=eq." + area_).size(), 1u);
}

TEST_F(Tax, EstimatesAndKleinunternehmerStatus) {
  Reply est = rpc(kOwner, "ertragsteuer_schaetzung",
                  {{"p_gewinn_cents", 6000000}, {"p_rechtsform", "einzel"}, {"p_hebesatz_prozent", 400}});
  ASSERT_EQ(est.status, 200) << est.body;
  EXPECT_EQ(est.json()["gesamtCent"], 1423323);
  // Leaving out p_hebesatz_prozent sets hebesatz_fehlt in the reply.
  EXPECT_EQ(rpc(kOwner, "ertragsteuer_schaetzung", {{"p_gewinn_cents", 6000000}, {"p_rechtsform", "einzel"}})
                .json()["hebesatz_fehlt"],
            true);
  Reply status = rpc(kOwner, "kleinunternehmer_status", {{"p_workspace_id", area_}});
  ASSERT_EQ(status.status, 200) << status.body;
  EXPECT_EQ(status.json()["small_business"], false);
  // The duty rate goes in as a string. 12 % of 15001 cents is 1800.12, and the reply carries 1800.
  Reply imp = rpc(kOwner, "einfuhr",
                  {{"p_warenwert_cents", 15001}, {"p_zollsatz_prozent", "12"}, {"p_kleinunternehmer", false}});
  ASSERT_EQ(imp.status, 200) << imp.body;
  EXPECT_EQ(imp.json()["zollCent"], 1800);
}

TEST_F(Tax, RightsParametersAndHebesatzRange) {
  // Viewing invoices alone is not enough: the return holds the expenses too.
  EXPECT_EQ(
      rpc(kNoInvoices, "report_ustva", {{"p_workspace_id", area_}, {"p_from", "2026-02-01"}, {"p_to", "2026-02-28"}})
          .status,
      403);
  // p_von in place of p_from must be refused with some 4xx status.
  Reply misspelt =
      rpc(kOwner, "report_ustva", {{"p_workspace_id", area_}, {"p_von", "2026-02-01"}, {"p_to", "2026-02-28"}});
  EXPECT_GE(misspelt.status, 400);
  // 30 February does not exist, so the request gets 400.
  Reply bad_day =
      rpc(kOwner, "report_ustva", {{"p_workspace_id", area_}, {"p_from", "2026-02-30"}, {"p_to", "2026-02-28"}});
  EXPECT_EQ(bad_day.status, 400);
  // The database itself refuses a Hebesatz of 150.
  EXPECT_FALSE(sql_status("UPDATE unternehmen SET gewerbesteuer_hebesatz = 150 WHERE id = '" + company_ + "'"));
  // The settings procedure says so before the database has to.
  for (double value : {0.0, 199.0, 1000.5}) {
    Reply saved = rpc(kOwner, "einstellungen_speichern",
                      {{"p_workspace_id", area_}, {"p_unternehmen", {{"gewerbesteuer_hebesatz", value}}}});
    EXPECT_EQ(saved.status, 400) << value << saved.body;
  }
  EXPECT_EQ(rpc(kOwner, "einstellungen_speichern",
                {{"p_workspace_id", area_}, {"p_unternehmen", {{"gewerbesteuer_hebesatz", 410}}}})
                .status,
            200);
  // Sets the rate to 400 directly, which the database accepts.
  EXPECT_TRUE(sql_status("UPDATE unternehmen SET gewerbesteuer_hebesatz = 400 WHERE id = '" + company_ + "'"));
}

TEST_F(Tax, CsvFilesComeFromTheServer) {
  // Posts the JSON body to the CSV function as the owner. p_bericht picks the report, and the
  // other keys follow the matching procedure's parameter names.
  auto csv = [](const Json& body) {
    return server_->call("POST", "/functions/v1/steuer-csv", kOwner, body.dump(),
                         {{"Content-Type", "application/json"}});
  };
  // The compact return: six rows, then the further Kennzahlen; the refund or payable amount last.
  Reply u = csv(
      {{"p_bericht", "ustva_kompakt"}, {"p_workspace_id", area_}, {"p_from", "2026-02-01"}, {"p_to", "2026-02-28"}});
  ASSERT_EQ(u.status, 200) << u.body;
  // rfind from position 0 only matches at the start, so the body must begin with these bytes and
  // the header row.
  EXPECT_EQ(u.body.rfind("\xEF\xBB\xBF\"Kennzahl\";\"Bezeichnung\";\"Betrag EUR\"\r\n", 0), 0u);
  EXPECT_NE(u.body.find("\"81\";"), std::string::npos);
  // Kennzahl 66 must be written before 21.
  EXPECT_LT(u.body.find("\"66\";"), u.body.find("\"21\";"));
  // The payable 350 cents, written with a decimal comma under an empty Kennzahl column.
  EXPECT_NE(u.body.find("\"\";\"Zahllast\";\"3,50\"\r\n"), std::string::npos);
  // The ZM upload file: version line, VAT id with country code, whole euros, kind.
  Reply zm = csv({{"p_bericht", "zm"}, {"p_workspace", area_}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}});
  ASSERT_EQ(zm.status, 200) << zm.body;
  EXPECT_EQ(zm.body.rfind("#v3.0\r\n", 0), 0u);
  EXPECT_NE(zm.body.find("AT,ATU13585627,1234,S\r\n"), std::string::npos);
  // Rights hold for files too.
  Reply refused = server_->call(
      "POST", "/functions/v1/steuer-csv", kNoInvoices,
      Json{{"p_bericht", "13b"}, {"p_workspace_id", area_}, {"p_von", "2026-02-01"}, {"p_bis", "2026-02-28"}}.dump(),
      {{"Content-Type", "application/json"}});
  // kNoInvoices asking for the 13b file gets the same 403 as for the return.
  EXPECT_EQ(refused.status, 403) << refused.body;
}

TEST_F(Tax, OssSalesLeaveTheReturnAndFormTheQuarterFile) {
  // OSS is on only while the sale is finalised and while the quarter file is built. It is switched
  // off after each.
  sql("UPDATE unternehmen SET oss_aktiv = 1 WHERE id = '" + company_ + "'");
  Reply consumer = insert(kOwner, "companies",
                          {{"workspace_id", area_},
                           {"name", "Frau Gruber"},
                           {"address", {{"street", "Gasse 2"}, {"zip", "8010"}, {"city", "Graz"}, {"country", "AT"}}}});
  ASSERT_EQ(consumer.status, 201) << consumer.body;
  // The fixed day's Kennzahlen before the OSS sale, to compare against afterwards.
  const Json before = ustva("2026-02-20", "2026-02-20")["kennzahlen"];
  const std::string id = draft("invoice", {{"Lampe", 1, 10000, "standard"}},
                               {{"company_id", consumer.json().at(0)["id"]}, {"contact_id", nullptr}});
  ASSERT_EQ(finalize(id).status, 200) << finalize(id).body;
  sql("UPDATE unternehmen SET oss_aktiv = 0 WHERE id = '" + company_ + "'");
  // Owed in Austria and declared through the OSS: nothing of it in 81.
  EXPECT_EQ(ustva("2026-02-20", "2026-02-20")["kennzahlen"], before);
  Json rows = get(kOwner, "oss_verkaeufe?select=land,oss_klasse,hinweis&beleg_id=eq." + id);
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["oss_klasse"], "oss");
  EXPECT_NE(rows[0]["hinweis"].get<std::string>().find("der Regelsatz dort ist 20 %"), std::string::npos);
  sql("UPDATE unternehmen SET oss_aktiv = 1 WHERE id = '" + company_ + "'");
  Reply file =
      server_->call("POST", "/functions/v1/steuer-csv", kOwner,
                    Json{{"p_bericht", "oss"}, {"p_workspace", area_}, {"p_jahr", 2026}, {"p_quartal", 1}}.dump(),
                    {{"Content-Type", "application/json"}});
  ASSERT_EQ(file.status, 200) << file.body;
  // The quarter row shows the invoice's 10000 cents as 100,00 and 19 % of it as 19,00.
  EXPECT_NE(file.body.find("\"2026 Q1\";\"AT\";\"19\";\"1\";\"100,00\";\"19,00\""), std::string::npos) << file.body;
  sql("UPDATE unternehmen SET oss_aktiv = 0 WHERE id = '" + company_ + "'");
}

}  // namespace
}  // namespace velkor::testing

namespace velkor::testing {
namespace {

// A Kleinunternehmer company with two areas: the limit counts both, and a §13b purchase
// makes him file for that month with the tax as the payable amount.
class SmallBusinessTax : public Documents {
 protected:
  static void SetUpTestSuite() {
    start([](Settings& s) { s.test_clock = feb20(); });
    // A Kleinunternehmer on cash basis, founded 2020, so 2026 is not the founding year.
    sql("UPDATE unternehmen SET small_business = 1, small_business_note = 'Gemäß § 19 UStG wird keine Umsatzsteuer "
        "berechnet.', taxation = 'actual', gruendungsjahr = 2020 WHERE id = '" +
        company_ + "'");
    // A fixed id for a second workspace of the same company.
    second_ = "b0000000-0000-4000-8000-0000000000b2";
    sql("INSERT INTO workspaces (id, name, unternehmen_id, created_at, updated_at) VALUES ('" + second_ +
        "', 'Zweiter Bereich', '" + company_ + "', 'x', 'x')");
    // Copies the owner's membership into the second area under a new id, so kOwner can draft and
    // pay documents there.
    sql("INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at) SELECT "
        "'a9999999-9999-4999-8999-999999999999', '" +
        second_ + "', user_id, role_id, status, created_at FROM workspace_members WHERE workspace_id = '" + area_ +
        "' AND user_id = '" + kOwner + "'");
    for (const std::string& area : {area_, second_}) {
      // Each area gets one invoice of 1000000 cents in the small_business category, paid in full
      // on 10 February.
      const std::string id = draft("invoice", {{"Kurs", 1, 1000000, "small_business"}}, Json::object(), area);
      ASSERT_EQ(finalize(id).status, 200) << finalize(id).body;
      ASSERT_EQ(
          insert(kOwner, "payments",
                 {{"workspace_id", area}, {"document_id", id}, {"amount_cents", 1000000}, {"paid_on", "2026-02-10"}})
              .status,
          201);
    }
    // The §13b purchase lands in area_ only, without an account, and is confirmed like the Tax
    // suite's expenses.
    Reply e = insert(kOwner, "expenses",
                     {{"workspace_id", area_},
                      {"expense_date", "2026-02-05"},
                      {"status", "review"},
                      {"supplier", "Ads Ltd"},
                      {"gross_cents", 20000},
                      {"tax_cents", 0},
                      {"net_cents", 20000},
                      {"tax_category", "reverse_charge"},
                      {"steuersatz", 19},
                      {"supplier_country", "IE"}});
    ASSERT_EQ(e.status, 201) << e.body;
    ASSERT_EQ(rpc(kOwner, "confirm_expense", {{"p_expense_id", e.json().at(0)["id"]}}).status, 200);
  }
  static inline std::string second_;
};

TEST_F(SmallBusinessTax, ReverseChargeMakesHimFileAndTheLimitCountsEveryArea) {
  Reply r = rpc(kOwner, "report_ustva", {{"p_workspace_id", area_}, {"p_from", "2026-02-01"}, {"p_to", "2026-02-28"}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json u = r.json();
  EXPECT_EQ(u["small_business"], true);
  EXPECT_EQ(u["voranmeldung_noetig"], true);
  EXPECT_EQ(u["kennzahlen"], (Json{{"46", 20000}, {"47", 3800}}));  // no 67: he deducts nothing
  // 19 % of 20000, all of it payable.
  EXPECT_EQ(u["zahllast"], 3800);
  EXPECT_EQ(u["reverse_charge"]["belastung_cents"], 3800);
  // March: nothing bought abroad, nothing to file.
  Reply march =
      rpc(kOwner, "report_ustva", {{"p_workspace_id", area_}, {"p_from", "2026-03-01"}, {"p_to", "2026-03-31"}});
  EXPECT_EQ(march.json()["voranmeldung_noetig"], false);

  Reply s = rpc(kOwner, "kleinunternehmer_status", {{"p_workspace_id", area_}});
  ASSERT_EQ(s.status, 200) << s.body;
  EXPECT_EQ(s.json()["umsatz"], 2000000);  // both areas, as paid
  EXPECT_EQ(s.json()["limit"], 10000000);
  // Founded 2020, so 2026 is not the founding year.
  EXPECT_EQ(s.json()["gruendungsjahr"], false);
  EXPECT_EQ(s.json()["stufe"], "ok");

  // The EÜR of a Kleinunternehmer counts gross; the §13b service as its net cost.
  Reply e = rpc(kOwner, "report_euer", {{"p_workspace_id", area_}, {"p_year", 2026}});
  ASSERT_EQ(e.status, 200) << e.body;
  // Asked for area_ alone: its one paid invoice of 1000000, while the limit above counted both
  // areas.
  EXPECT_EQ(e.json()["einnahmen"], 1000000);
}

}  // namespace
}  // namespace velkor::testing
