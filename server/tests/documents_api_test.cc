// Outgoing documents over HTTP: the life of an invoice from draft to payment and
// cancellation, the refusal of every change to a finalised document whatever the
// route, rights by the module `invoices`, numbering (gapless under 50 concurrent
// finalisations, raise-only counters, the startwert lock), dated tax rates, quote to
// invoice, the chain check naming a broken link, and recurring invoices.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "common/clock.h"
#include "common/dates.h"
#include "platform/auth/mailer.h"
#include "sales/documents/recurring.h"
#include "server/tests/documents_fixture.h"

namespace velkor::testing {
namespace {

// Drives documents through the Documents fixture's server over REST, RPC and raw SQL: an invoice
// from draft with its totals through readiness, finalisation with number, hash and stored
// recipient, payments that set its effective status, and cancellation by a negative document.
// Further tests show that REST and the database both refuse changes to finalised rows, that rights
// follow the invoices module, and that fifty concurrent finalisations in one area draw one gapless
// counter and build a chain whose check names a changed link. Number ranges, dated tax rates,
// quote conversion and readiness keep their rules. The recurring tests call run_recurring_invoices
// directly with a FixedClock, once with a CapturingMailer that keeps each mail in memory.
TEST_F(Documents, AnInvoiceGoesFromDraftToPaidAndIsCancelledByANegativeDocument) {
  // 2.5 units at 100,00 net in the standard category and one at 19,99 reduced: 25000 + 1999 =
  // 26999 net cents.
  std::string id = draft("invoice", {{"Beratung", 2.5, 10000, "standard"}, {"Buch", 1, 1999, "reduced"}});
  Json d = view(id);
  EXPECT_EQ(d["effective_status"], "draft");
  EXPECT_EQ(d["payment_terms"], "Zahlbar in 14 Tagen.");  // taken from the company at creation
  EXPECT_EQ(d["total_net_cents"], 26999);
  EXPECT_EQ(d["total_tax_cents"], 4750 + 140);  // 19 % of 250,00 and 7 % of 19,99
  EXPECT_EQ(d["total_gross_cents"], 26999 + 4890);

  // Readiness is asked before finalising; ready true means the check found no problems.
  Json ready = rpc(kOwner, "check_invoice_ready", {{"p_document_id", id}}).json();
  EXPECT_TRUE(ready["ready"].get<bool>()) << ready.dump();

  // Finalising draws the first number of the area's invoice range, sets issue and due dates and
  // stores recipient and issuer data on the document.
  Reply fin = finalize(id);
  ASSERT_EQ(fin.status, 200) << fin.body;
  Json f = fin.json();
  // The number carries the issue year, so the expected value is built from the returned date
  // rather than from the clock.
  const std::string year = f["issue_date"].get<std::string>().substr(0, 4);
  EXPECT_EQ(f["number"], "RE-" + year + "-0001");
  EXPECT_EQ(f["status"], "finalized");
  EXPECT_EQ(f["effective_status"], "open");
  EXPECT_EQ(f["recipient"]["company"], "Hafenbau AG");
  EXPECT_EQ(f["recipient"]["address"]["city"], "Bremen");
  EXPECT_EQ(f["issuer"]["name"], "Nordlicht GmbH");
  // The document hash has 64 characters; cancelling below must leave it as it is.
  EXPECT_EQ(f["hash"].get<std::string>().size(), 64u);
  EXPECT_FALSE(f["due_date"].is_null());

  const int64_t gross = f["total_gross_cents"].get<int64_t>();
  // A first payment of 100,00 leaves gross - 10000 open and makes the effective status partial.
  ASSERT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", 10000}, {"paid_on", "2026-01-02"}})
                .status,
            201);
  EXPECT_EQ(view(id)["effective_status"], "partial");
  EXPECT_EQ(view(id)["open_cents"], gross - 10000);
  // The remainder settles the invoice exactly, so open_cents reaches zero and the status becomes
  // paid.
  ASSERT_EQ(
      insert(kOwner, "payments",
             {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", gross - 10000}, {"paid_on", "2026-01-03"}})
          .status,
      201);
  EXPECT_EQ(view(id)["effective_status"], "paid");
  EXPECT_EQ(view(id)["open_cents"], 0);

  // Cancelling makes a finalised cancellation document with the negated gross and the original's
  // recipient; the original then shows its number in cancelled_by_number.
  Reply c = rpc(kOwner, "cancel_document", {{"p_document_id", id}});
  ASSERT_EQ(c.status, 200) << c.body;
  EXPECT_EQ(c.json()["doc_type"], "cancellation");
  EXPECT_EQ(c.json()["status"], "finalized");
  EXPECT_EQ(c.json()["total_gross_cents"], -gross);
  EXPECT_EQ(c.json()["recipient"], f["recipient"]);
  Json after = view(id);
  EXPECT_EQ(after["effective_status"], "cancelled");
  EXPECT_EQ(after["is_cancelled"], true);
  EXPECT_EQ(after["cancelled_by_number"], c.json()["number"]);
  EXPECT_EQ(after["hash"], f["hash"]);  // the original stays as it was
  // A second cancellation of the same invoice is refused with 400.
  EXPECT_EQ(rpc(kOwner, "cancel_document", {{"p_document_id", id}}).status, 400);
  // A cancelled invoice takes no further payment; any 4xx status counts.
  EXPECT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", 1}, {"paid_on", "2026-01-04"}})
                    .status /
                100,
            4);

  // The chain over the area's finalised documents still checks out after payments and a
  // cancellation.
  Json chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json();
  EXPECT_TRUE(chain["intakt"].get<bool>()) << chain.dump();
}

TEST_F(Documents, AFinalisedDocumentItsLinesAndPaymentsRefuseEveryChange) {
  std::string id = draft("invoice", {{"Wartung", 1, 5000, "standard"}});
  ASSERT_EQ(finalize(id).status, 200);
  ASSERT_EQ(insert(kOwner, "payments",
                   {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", 100}, {"paid_on", "2026-01-02"}})
                .status,
            201);
  // Ids of the invoice's only line and only payment, for the attempts below.
  std::string item = get(kOwner, "document_items?select=id&document_id=eq." + id).at(0)["id"].get<std::string>();
  std::string payment = get(kOwner, "payments?select=id&document_id=eq." + id).at(0)["id"].get<std::string>();

  // Each attempt is sent once while the array is built, in order; the loop after it checks every
  // stored reply.
  struct Attempt {
    const char* what;
    Reply reply;
  };
  const Attempt rest[] = {
      {"edit the document", patch(kOwner, "documents_fin", id, {{"intro", "Nachträglich"}})},
      {"delete the document", remove(kOwner, "documents_fin", id)},
      {"add a line",
       insert(kOwner, "document_items",
              {{"workspace_id", area_}, {"document_id", id}, {"description", "Mehr"}, {"unit_price_net_cents", 1}})},
      {"edit a line", patch(kOwner, "document_items", item, {{"unit_price_net_cents", 1}})},
      {"delete a line", remove(kOwner, "document_items", item)},
      {"edit a payment", patch(kOwner, "payments", payment, {{"amount_cents", 1}})},
      {"delete a payment", remove(kOwner, "payments", payment)},
      {"recalculate", rpc(kOwner, "recalc_document", {{"p_document_id", id}})},
  };
  // Every route, recalculation by RPC included, must answer HTTP 403 with the database code 42501.
  for (const auto& a : rest) {
    EXPECT_EQ(a.reply.status, 403) << a.what << ": " << a.reply.body;
    EXPECT_EQ(a.reply.json().value("code", ""), "42501") << a.what;
  }
  EXPECT_EQ(finalize(id).status, 400);  // finalised once only

  // Beneath the REST rules the database refuses the same to every other route.
  for (const std::string& statement : {"UPDATE documents_fin SET total_gross_cents = 1 WHERE id = '" + id + "'",
                                       "UPDATE documents_fin SET status = 'draft' WHERE id = '" + id + "'",
                                       "DELETE FROM documents_fin WHERE id = '" + id + "'",
                                       "UPDATE document_items SET quantity = 9 WHERE id = '" + item + "'",
                                       "DELETE FROM document_items WHERE id = '" + item + "'",
                                       "UPDATE payments SET amount_cents = 1 WHERE id = '" + payment + "'",
                                       "DELETE FROM payments WHERE id = '" + payment + "'"}) {
    // sql_status runs raw SQL below the REST layer; each statement must come back failed.
    auto st = sql_status(statement);
    EXPECT_FALSE(st) << statement;
  }
  // None of the refused statements changed the totals.
  EXPECT_EQ(view(id)["total_net_cents"], 5000);
  // The dunning level is the one column that may still change.
  EXPECT_TRUE(sql_status("UPDATE documents_fin SET dunning_level = 1 WHERE id = '" + id + "'"));
}

TEST_F(Documents, RightsFollowTheInvoicesModule) {
  std::string id = draft("invoice", {{"Leistung", 1, 1000, "standard"}});
  // Without the invoices module the rows are hidden: reads return empty arrays, not errors.
  EXPECT_EQ(get(kNoInvoices, "documents_fin?select=id&id=eq." + id).size(), 0u);
  EXPECT_EQ(get(kNoInvoices, "documents_view?select=id&id=eq." + id).size(), 0u);
  EXPECT_EQ(get(kNoInvoices, "document_items?select=id&document_id=eq." + id).size(), 0u);
  // Inserting is refused outright with 403.
  EXPECT_EQ(insert(kNoInvoices, "documents_fin", {{"workspace_id", area_}, {"doc_type", "invoice"}}).status, 403);
  // The update matches no row this user can see, so it answers an empty array instead of an error.
  EXPECT_EQ(patch(kNoInvoices, "documents_fin", id, {{"intro", "x"}}).json().size(), 0u);
  // Finalising and the readiness check fail for this user; only a status other than 200 is
  // required.
  EXPECT_NE(finalize(id, kNoInvoices).status, 200);
  EXPECT_NE(rpc(kNoInvoices, "check_invoice_ready", {{"p_document_id", id}}).status, 200);

  // A member edits drafts but does not finalise.
  EXPECT_EQ(get(kMember, "documents_view?select=id&id=eq." + id).size(), 1u);
  // A member's change to the draft's intro succeeds.
  EXPECT_EQ(patch(kMember, "documents_fin", id, {{"intro", "Hallo"}}).status, 200);
  Reply refused = finalize(id, kMember);
  EXPECT_EQ(refused.status, 403) << refused.body;

  // Columns the server sets cannot be sent.
  EXPECT_EQ(insert(kOwner, "documents_fin", {{"workspace_id", area_}, {"doc_type", "invoice"}, {"status", "finalized"}})
                    .status /
                100,
            4);
  // number is set by the server at finalisation; a client cannot write it.
  EXPECT_EQ(patch(kOwner, "documents_fin", id, {{"number", "RE-1"}}).status / 100, 4);
  // Cancellations come only from cancel_document; inserting one directly is refused with 403.
  EXPECT_EQ(insert(kOwner, "documents_fin", {{"workspace_id", area_}, {"doc_type", "cancellation"}}).status, 403);
}

TEST_F(Documents, FiftyConcurrentFinalisationsNumberOneToFiftyWithoutGapsInAValidChain) {
  // A second area with eigener_nummernkreis set and prefix WE has its own counter, so its numbers
  // start at one whatever other tests issued in area_.
  sql("INSERT INTO workspaces (id, name, unternehmen_id, eigener_nummernkreis, nummernkreis_praefix, created_at, "
      "updated_at) VALUES ('c0000000-0000-4000-8000-0000000000c0', 'Werft', '" +
      company_ + "', 1, 'WE', 'x', 'x')");
  const std::string area = "c0000000-0000-4000-8000-0000000000c0";
  // The owner becomes an active member of the new area, so drafting and finalising work there.
  sql("INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at) VALUES ('m-werft', '" +
      area + "', '" + kOwner + "', '00000000-0000-4000-8000-000000000001', 'active', 'x')");
  std::vector<std::string> ids;
  // Fifty drafts in the new area, with unit prices from 100 to 149 cents.
  for (int i = 0; i < 50; ++i)
    ids.push_back(draft("invoice", {{"Posten", 1, 100 + i, "standard"}}, Json::object(), area));

  // replies is sized before any thread starts and each thread writes only its own slot i, so no
  // element is shared and the vector never reallocates.
  std::vector<Reply> replies(ids.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) threads.emplace_back([&, i] { replies[i] = finalize(ids[i]); });
  // Every thread is joined before any reply is read.
  for (auto& t : threads) t.join();

  std::set<std::string> numbers;
  std::string year;
  // Every finalisation must succeed; the numbers go into a set, so a duplicate would leave fewer
  // than fifty.
  for (const Reply& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    numbers.insert(r.json()["number"].get<std::string>());
    // The year comes from the replies, so the expected numbers match the issue date.
    year = r.json()["issue_date"].get<std::string>().substr(0, 4);
  }
  std::set<std::string> expected;
  for (int n = 1; n <= 50; ++n) {
    char buf[32];
    // %04d pads to four digits: n = 7 gives 0007 and the number WE-RE-<year>-0007, the area prefix
    // standing before the range's own pattern.
    std::snprintf(buf, sizeof buf, "%04d", n);
    expected.insert("WE-RE-" + year + "-" + buf);
  }
  // Equal sets prove that 1 to 50 were each issued exactly once, with no gap.
  EXPECT_EQ(numbers, expected);
  Json chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area}}).json();
  EXPECT_TRUE(chain["intakt"].get<bool>()) << chain.dump();
  // belege counts the documents the check walked through: all fifty.
  EXPECT_EQ(chain["belege"], 50);

  // The prefix stays once numbers were issued under it.
  EXPECT_NE(patch(kOwner, "workspaces", area, {{"nummernkreis_praefix", "XX"}}).status, 200);

  // A changed document breaks the chain at that link, and the check names it.
  const std::string victim = ids[20];
  const std::string victim_number = replies[20].json()["number"].get<std::string>();
  // The trigger that freezes finalised rows is dropped so that a change can be made at all; if the
  // form naming the table is refused, the form without it is tried.
  if (!sql_status("DROP TRIGGER documents_fin_frozen ON documents_fin")) sql("DROP TRIGGER documents_fin_frozen");
  // ids and replies share their index, so replies[20] holds the number of this same document.
  sql("UPDATE documents_fin SET intro = 'Geändert' WHERE id = '" + victim + "'");
  chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area}}).json();
  // The check now fails and names that document's id and number, with a message that is not empty.
  EXPECT_FALSE(chain["intakt"].get<bool>());
  EXPECT_EQ(chain["bruch"]["document_id"], victim);
  EXPECT_EQ(chain["bruch"]["number"], victim_number);
  EXPECT_FALSE(chain["bruch"]["message"].get<std::string>().empty());
}

TEST_F(Documents, CountersOnlyRiseAndTheOffsetIsFixedOnceANumberWasIssued) {
  // A range for quotes in a future year whose pattern holds a counter placeholder.
  Reply made = insert(kOwner, "number_ranges",
                      {{"workspace_id", area_}, {"doc_type", "quote"}, {"year", 2031}, {"pattern", "AN-{YY}-{NNN}"}});
  ASSERT_EQ(made.status, 201) << made.body;
  std::string range = made.json().at(0)["id"].get<std::string>();
  // A second range for the same area, kind and year is refused.
  EXPECT_EQ(insert(kOwner, "number_ranges",
                   {{"workspace_id", area_}, {"doc_type", "quote"}, {"year", 2031}, {"pattern", "AN-{YY}-{NNN}"}})
                    .status /
                100,
            4);
  // A pattern without a counter placeholder is refused.
  EXPECT_EQ(patch(kOwner, "number_ranges", range, {{"pattern", "AN-ohne-Zaehler"}}).status / 100, 4);
  // startwert may still change while the counter stands untouched.
  EXPECT_EQ(patch(kOwner, "number_ranges", range, {{"startwert", 1000}}).status, 200);
  EXPECT_EQ(patch(kOwner, "number_ranges", range, {{"current_value", 41}}).status, 200);
  // Lowering the counter from 41 to 40 is refused, with a message that it may only rise.
  Reply lowered = patch(kOwner, "number_ranges", range, {{"current_value", 40}});
  EXPECT_EQ(lowered.status / 100, 4);
  EXPECT_NE(lowered.json().value("message", "").find("nur erhöhen"), std::string::npos) << lowered.body;
  // With the counter at 41 the startwert can no longer change, here to 0.
  EXPECT_EQ(patch(kOwner, "number_ranges", range, {{"startwert", 0}}).status / 100, 4);
  // Lowering by raw SQL fails as well, and the stored value stays at 41.
  EXPECT_FALSE(sql_status("UPDATE number_ranges SET current_value = 3 WHERE id = '" + range + "'"));
  EXPECT_EQ(get(kOwner, "number_ranges?select=current_value,startwert&id=eq." + range).at(0)["current_value"], 41);
}

TEST_F(Documents, TaxRatesFollowTheServiceDateAndNeverOverlap) {
  // For this first service date the area's stored rates give 16 % and 5 %: 10000 × 16 % = 1600 and
  // 10000 × 5 % = 500.
  std::string id = draft("invoice", {{"Altauftrag", 1, 10000, "standard"}, {"Buch", 1, 10000, "reduced"}},
                         {{"delivery_date", "2020-09-15"}});
  EXPECT_EQ(view(id)["total_tax_cents"], 1600 + 500);
  // Moving the delivery date changes the totals only once recalc_document runs; the later rates
  // give 1900 + 700.
  ASSERT_EQ(patch(kOwner, "documents_fin", id, {{"delivery_date", "2021-01-01"}}).status, 200);
  ASSERT_EQ(rpc(kOwner, "recalc_document", {{"p_document_id", id}}).status, 200);
  EXPECT_EQ(view(id)["total_tax_cents"], 1900 + 700);

  // A new standard rate with an open end.
  Json rate{{"workspace_id", area_}, {"category", "standard"},         {"rate", 20},     {"valid_from", "2027-01-01"},
            {"valid_to", nullptr},   {"label", "Regelsteuersatz neu"}, {"note", nullptr}};
  // While the current standard rate has no end date the two would overlap, so the insert is
  // refused with a message to close the existing one first.
  Reply refused = insert(kOwner, "tax_rates", rate);
  EXPECT_EQ(refused.status / 100, 4);
  EXPECT_NE(refused.json().value("message", "").find("Befriste zuerst den bestehenden"), std::string::npos)
      << refused.body;
  std::string current =
      get(kOwner, "tax_rates?select=id&category=eq.standard&valid_to=is.null").at(0)["id"].get<std::string>();
  // Ending the current rate the day before the new one starts removes the overlap, and the same
  // insert then succeeds.
  ASSERT_EQ(patch(kOwner, "tax_rates", current, {{"valid_to", "2026-12-31"}}).status, 200);
  EXPECT_EQ(insert(kOwner, "tax_rates", rate).status, 201);
}

TEST_F(Documents, AQuoteBecomesOneInvoiceDraft) {
  std::string quote = draft("quote", {{"Entwurf Logo", 3, 2500, "standard"}});
  // Conversion makes an invoice draft and a converted_from relation with the invoice as from_id
  // and the quote as to_id.
  EXPECT_EQ(rpc(kOwner, "quote_to_invoice", {{"p_quote_id", quote}}).status, 200);
  Json rel = get(kOwner, "document_relations?select=from_id&to_id=eq." + quote + "&kind=eq.converted_from");
  ASSERT_EQ(rel.size(), 1u);
  Json invoice = view(rel.at(0)["from_id"].get<std::string>());
  EXPECT_EQ(invoice["doc_type"], "invoice");
  EXPECT_EQ(invoice["status"], "draft");
  EXPECT_TRUE(invoice["number"].is_null());
  // The draft has no number yet and the quote's totals: 3 × 2500 = 7500 net cents.
  EXPECT_EQ(invoice["total_net_cents"], 7500);
  // A quote converts only once, and an invoice cannot be converted; both answer 400.
  EXPECT_EQ(rpc(kOwner, "quote_to_invoice", {{"p_quote_id", quote}}).status, 400);
  EXPECT_EQ(rpc(kOwner, "quote_to_invoice", {{"p_quote_id", invoice["id"]}}).status, 400);
}

TEST_F(Documents, ReadinessNamesWhatTheEInvoiceNeeds) {
  // A private person whose country is not an ISO code.
  Reply person =
      insert(kOwner, "contacts",
             {{"workspace_id", area_},
              {"first_name", "Lea"},
              {"address", {{"street", "Ring 2"}, {"zip", "1010"}, {"city", "Wien"}, {"country", "Atlantis"}}}});
  // Reverse charge and exempt lines need buyer data the e-invoice must state, such as the buyer's
  // VAT id, which this person lacks.
  std::string id = draft("invoice", {{"Montage", 1, 90000, "reverse_charge"}, {"Prüfung", 1, 100, "exempt"}},
                         {{"contact_id", person.json().at(0)["id"]}});
  // problems is dumped into one string so each expected phrase can be searched for.
  Json r = rpc(kOwner, "check_invoice_ready", {{"p_document_id", id}}).json();
  EXPECT_FALSE(r["ready"].get<bool>());
  const std::string problems = r["problems"].dump();
  EXPECT_NE(problems.find("ISO-Code"), std::string::npos) << problems;
  EXPECT_NE(problems.find("USt-IdNr. des Empfängers"), std::string::npos) << problems;
  // Finalising is refused with 400 while problems remain, and the document stays a draft.
  Reply refused = finalize(id);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(view(id)["status"], "draft");

  // A VAT id without its country prefix cannot name the buyer in the e-invoice.
  Reply firm = insert(kOwner, "companies", {{"workspace_id", area_}, {"name", "Alpen KG"}, {"vat_id", "U12345678"}});
  // The buyer belongs to a company whose VAT id lacks a country prefix.
  Reply buyer = insert(kOwner, "contacts",
                       {{"workspace_id", area_}, {"first_name", "Ida"}, {"company_id", firm.json().at(0)["id"]}});
  std::string bare =
      draft("invoice", {{"Montage", 1, 90000, "intra_community"}}, {{"contact_id", buyer.json().at(0)["id"]}});
  // An intra-community line needs the buyer's VAT id, and the problem found names the missing
  // prefix.
  const std::string unprefixed =
      rpc(kOwner, "check_invoice_ready", {{"p_document_id", bare}}).json()["problems"].dump();
  EXPECT_NE(unprefixed.find("USt-IdNr. des Empfängers muss mit dem Länderkürzel beginnen"), std::string::npos)
      << unprefixed;
}

TEST_F(Documents, RecurringInvoicesAreMadeOncePerRunDateAndStopAfterTheirEnd) {
  // A monthly subscription whose template yields one line of 20,00 net, finalised automatically
  // and never sent.
  Reply sub = insert(kOwner, "recurring_invoices",
                     {{"workspace_id", area_},
                      {"name", "Hosting"},
                      {"contact_id", contact_},
                      {"template", Json::array({{{"description", "Hosting"},
                                                 {"quantity", 1},
                                                 {"unit", "Monat"},
                                                 {"unit_price_net_cents", 2000},
                                                 {"tax_category", "standard"}}})},
                      {"interval_months", 1},
                      {"next_run", "2030-01-31"},
                      {"ends_on", "2030-03-15"},
                      {"auto_finalize", true},
                      {"auto_send", false},
                      {"active", true}});
  ASSERT_EQ(sub.status, 201) << sub.body;
  const std::string sub_id = sub.json().at(0)["id"].get<std::string>();
  // Builds a time of 09:00 on the given day for the fixed clock.
  auto at = [](int y, unsigned m, unsigned d) {
    return std::chrono::sys_days(
               std::chrono::year_month_day(std::chrono::year(y), std::chrono::month(m), std::chrono::day(d))) +
           std::chrono::hours(9);
  };
  FixedClock clock(at(2030, 1, 30));
  auto& db = *server_->instance().database;
  // made counts the invoices this run created; a null mailer means nothing is sent.
  EXPECT_EQ(sales::documents::run_recurring_invoices(db, clock, nullptr)->made, 0);  // not due yet
  clock.set(at(2030, 1, 31));
  // On the run date exactly one invoice is made.
  EXPECT_EQ(sales::documents::run_recurring_invoices(db, clock, nullptr)->made, 1);
  EXPECT_EQ(sales::documents::run_recurring_invoices(db, clock, nullptr)->made, 0);  // a restart makes nothing twice
  Json made = get(kOwner, "documents_view?select=status,total_net_cents,delivery_date&recurring_id=eq." + sub_id);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made.at(0)["status"], "finalized");
  EXPECT_EQ(made.at(0)["total_net_cents"], 2000);
  // next_run moves on one month; from a 31st it lands on the last day of February, which has no
  // 31st.
  EXPECT_EQ(get(kOwner, "recurring_invoices?select=next_run&id=eq." + sub_id).at(0)["next_run"], "2030-02-28");

  // A turn interrupted after its invoice was made does not make it again.
  sql("UPDATE recurring_invoices SET next_run = '2030-01-31' WHERE id = '" + sub_id + "'");
  // With next_run set back to a date already served, the run finds that date's invoice and makes
  // none.
  EXPECT_EQ(sales::documents::run_recurring_invoices(db, clock, nullptr)->made, 0);

  clock.set(at(2030, 6, 1));  // after the end: February and March's turn only
  // next_run points at the February date; the following run date would fall after ends_on.
  sql("UPDATE recurring_invoices SET next_run = '2030-02-28' WHERE id = '" + sub_id + "'");
  // Only that date's invoice is made, after which the subscription is set inactive.
  EXPECT_EQ(sales::documents::run_recurring_invoices(db, clock, nullptr)->made, 1);
  Json after = get(kOwner, "recurring_invoices?select=active,next_run&id=eq." + sub_id).at(0);
  EXPECT_EQ(after["active"], false);
  // Two invoices in all: the first month's and this one.
  EXPECT_EQ(get(kOwner, "documents_fin?select=id&recurring_id=eq." + sub_id).size(), 2u);
}

// A mailer for tests that keeps every mail in sent and always reports success.
class CapturingMailer final : public auth::Mailer {
 public:
  Status send(const auth::Mail& mail) override {
    sent.push_back(mail);
    return ok_status();
  }
  std::vector<auth::Mail> sent;
};

TEST_F(Documents, ASubscriptionThatSendsMailsItsFinalisedInvoiceAndSaysWhenItCannot) {
  // A quarterly subscription with auto_send, 100,00 net per turn, due on the clock's day.
  Reply sub = insert(kOwner, "recurring_invoices",
                     {{"workspace_id", area_},
                      {"name", "Wartung"},
                      {"contact_id", contact_},
                      {"template", Json::array({{{"description", "Wartung"},
                                                 {"quantity", 1},
                                                 {"unit", "Monat"},
                                                 {"unit_price_net_cents", 10000},
                                                 {"tax_category", "standard"}}})},
                      {"interval_months", 3},
                      {"next_run", "2026-05-01"},
                      {"auto_finalize", true},
                      {"auto_send", true}});
  ASSERT_EQ(sub.status, 201) << sub.body;
  const std::string sub_id = sub.json().at(0)["id"].get<std::string>();
  FixedClock clock(std::chrono::sys_days(std::chrono::year(2026) / 5 / 1) + std::chrono::hours(8));
  CapturingMailer mailer;
  // With the capturing mailer the run makes and sends the invoice; sent counts the mails handed to
  // the mailer.
  auto run = sales::documents::run_recurring_invoices(*server_->instance().database, clock, &mailer);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->sent, 1);
  ASSERT_EQ(mailer.sent.size(), 1u);
  EXPECT_EQ(mailer.sent[0].to, "jon@example.org");
  EXPECT_EQ(mailer.sent[0].subject.rfind("Rechnung RE-2026-", 0), 0u) << mailer.sent[0].subject;
  // 100,00 net plus 19 % gives 119,00 gross, written with a decimal comma.
  EXPECT_NE(mailer.sent[0].text.find("119,00"), std::string::npos) << mailer.sent[0].text;
  ASSERT_EQ(mailer.sent[0].attachments.size(), 1u);
  const auth::MailAttachment& pdf = mailer.sent[0].attachments[0];
  // The attachment is named after the invoice number, which is the subject without its leading
  // Rechnung.
  EXPECT_EQ(pdf.name, mailer.sent[0].subject.substr(std::string("Rechnung ").size()) + ".pdf");
  EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
  // factur-x.xml appears in the PDF bytes as the name of the embedded e-invoice.
  EXPECT_NE(pdf.bytes.find("factur-x.xml"), std::string::npos);
  // next_run moves on by interval_months, three months here.
  EXPECT_EQ(get(kOwner, "recurring_invoices?select=next_run&id=eq." + sub_id).at(0)["next_run"], "2026-08-01");

  // In the written mail the PDF travels beside the text parts.
  const std::string probe_dir = server_->data_dir() + "/mail-probe";
  // A mailer built with default SMTP settings and this directory; the mail it writes is read back
  // from the outbox folder below.
  auto probe = auth::make_mailer(
      auth::SmtpSettings{}, probe_dir, [](const std::string&) {}, clock);
  ASSERT_TRUE(probe->send(mailer.sent[0]));
  std::string eml;
  // Keeps the content of the last file found; one mail was sent, so there is one file.
  for (const auto& f : std::filesystem::directory_iterator(probe_dir + "/outbox")) {
    std::ifstream in(f.path(), std::ios::binary);
    eml.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The mail is multipart/mixed and carries the PDF as an attachment under its name.
  EXPECT_NE(eml.find("Content-Type: multipart/mixed;"), std::string::npos);
  EXPECT_NE(eml.find("Content-Disposition: attachment; filename=\"" + pdf.name + "\""), std::string::npos);
  EXPECT_NE(eml.find("JVBERi0"), std::string::npos) << "the PDF's first bytes in Base64";

  // Without a mail service the invoice is still made, and the subscription says why it was not sent.
  clock.set(std::chrono::sys_days(std::chrono::year(2026) / 8 / 1) + std::chrono::hours(8));
  // Without a mailer the next turn still makes its invoice but sends none, and last_error on the
  // subscription says why.
  run = sales::documents::run_recurring_invoices(*server_->instance().database, clock, nullptr);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->made, 1);
  EXPECT_EQ(run->sent, 0);
  EXPECT_EQ(get(kOwner, "recurring_invoices?select=last_error&id=eq." + sub_id).at(0)["last_error"],
            "Nicht versendet: Es ist kein Mailversand eingerichtet.");
}

}  // namespace
}  // namespace velkor::testing
