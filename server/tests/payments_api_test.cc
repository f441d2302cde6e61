// Payments over HTTP: an overpayment is booked only when confirmed and stays visible,
// a wrong booking is reversed by a counter-booking with a reason (once, in full, never
// deleted), and a cancellation is neither paid nor open.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/tests/documents_fixture.h"

namespace velkor::testing {
namespace {

// Fixture over Documents with two helpers: a finalised invoice to pay against, and one payment
// insert as kOwner into area_.
class Payments : public Documents {
 protected:
  // A finalised invoice of 119,00 € gross.
  static std::string invoice() {
    // One line of 1 × 10000 net at the standard rate; later checks see it as 11900 gross, e.g.
    // open_cents after a full reversal.
    std::string id = draft("invoice", {{"Wartung", 1, 10000, "standard"}});
    // EXPECT, not ASSERT: gtest's ASSERT macros only work in functions returning void, so a failed
    // finalise is recorded and the id is still returned.
    EXPECT_EQ(finalize(id).status, 200);
    return id;
  }
  // Inserts one payment row as kOwner; keys in extra (the confirmation flag, corrects_id, grund)
  // are added to the base row, which turns a plain payment into a confirmed overpayment or a
  // counter-booking.
  static Reply pay(const std::string& id, int64_t cents, Json extra = Json::object()) {
    Json row = {{"workspace_id", area_}, {"document_id", id}, {"amount_cents", cents}, {"paid_on", "2026-02-01"}};
    row.update(extra);
    return insert(kOwner, "payments", row);
  }
};

TEST_F(Payments, AnOverpaymentIsBookedOnlyWhenConfirmedAndStaysVisible) {
  std::string id = invoice();
  // 12000 against 11900 gross is 100 too much, so without confirmation the insert gets a 4xx whose
  // body names the overpayment.
  Reply refused = pay(id, 12000);
  EXPECT_EQ(refused.status / 100, 4) << refused.body;
  EXPECT_NE(refused.body.find("Überzahlung"), std::string::npos) << refused.body;
  // The refusal booked nothing, so paid_cents stays 0.
  EXPECT_EQ(view(id)["paid_cents"], 0);

  // The same amount with the confirmation flag is accepted with 201.
  Reply booked = pay(id, 12000, {{"ueberzahlung_bestaetigt", true}});
  ASSERT_EQ(booked.status, 201) << booked.body;
  EXPECT_EQ(booked.json().at(0)["user_id"], kOwner);  // who booked it
  Json d = view(id);
  EXPECT_EQ(d["effective_status"], "paid");
  EXPECT_EQ(d["open_cents"], 0);
  // Worked example: 12000 paid − 11900 gross = 100 overpaid, so nothing is open and the status is
  // paid.
  EXPECT_EQ(d["overpaid_cents"], 100);
}

TEST_F(Payments, AWrongBookingIsReversedOnceInFullAndNothingIsDeleted) {
  std::string id = invoice();
  // 5000 of 11900 leaves the invoice partly paid; this row is the one reversed below.
  Reply first = pay(id, 5000);
  ASSERT_EQ(first.status, 201) << first.body;
  const std::string wrong = first.json().at(0)["id"].get<std::string>();
  EXPECT_EQ(view(id)["effective_status"], "partial");

  struct Attempt {
    const char* what;
    Json row;
  };
  // Each attempt breaks one rule of a counter-booking: a negative amount needs corrects_id and a
  // non-blank grund, and must be the exact opposite (−2000 against 5000 is refused) with a
  // negative sign; zero and non-numeric amounts are refused for any payment.
  const Attempt refused[] = {
      {"negative without reference", {{"amount_cents", -5000}}},
      {"no reason", {{"amount_cents", -5000}, {"corrects_id", wrong}}},
      {"blank reason", {{"amount_cents", -5000}, {"corrects_id", wrong}, {"grund", "  "}}},
      {"part of it", {{"amount_cents", -2000}, {"corrects_id", wrong}, {"grund", "Tippfehler"}}},
      {"positive", {{"amount_cents", 5000}, {"corrects_id", wrong}, {"grund", "Tippfehler"}}},
      {"zero", {{"amount_cents", 0}}},
      {"not a number", {{"amount_cents", "abc"}}},
  };
  for (const auto& a : refused) {
    // Each attempt starts from the same base row without amount_cents, so only the attempt's own
    // keys decide the outcome.
    Json row = {{"workspace_id", area_}, {"document_id", id}, {"paid_on", "2026-02-02"}};
    row.update(a.row);
    Reply r = insert(kOwner, "payments", row);
    // a.what names the case in the failure output.
    EXPECT_EQ(r.status / 100, 4) << a.what << ": " << r.body;
  }

  // The exact opposite of the wrong booking, with a reason, is accepted.
  Reply counter = pay(id, -5000, {{"corrects_id", wrong}, {"grund", "Falscher Beleg zugeordnet"}});
  ASSERT_EQ(counter.status, 201) << counter.body;
  Json d = view(id);
  // 5000 − 5000 = 0 paid, so all 11900 are open again and the status goes back to open.
  EXPECT_EQ(d["paid_cents"], 0);
  EXPECT_EQ(d["open_cents"], 11900);
  EXPECT_EQ(d["effective_status"], "open");
  // The reversal adds a row instead of removing one, so the document has two payment rows.
  EXPECT_EQ(get(kOwner, "payments?select=id&document_id=eq." + id).size(), 2u);  // both stay

  // A second reversal of the same booking is refused, even with a new reason.
  Reply twice = pay(id, -5000, {{"corrects_id", wrong}, {"grund", "Nochmal"}});
  EXPECT_EQ(twice.status / 100, 4) << twice.body;
  const std::string counter_id = counter.json().at(0)["id"].get<std::string>();
  // A counter-booking cannot itself be corrected, so reversals do not chain.
  Reply of_counter = pay(id, 5000, {{"corrects_id", counter_id}, {"grund", "Zurück"}});
  EXPECT_EQ(of_counter.status / 100, 4) << of_counter.body;
  // Deletion is refused both over REST (403) and directly in the database, where sql_status
  // reports failure.
  EXPECT_EQ(remove(kOwner, "payments", counter_id).status, 403);
  EXPECT_FALSE(sql_status("DELETE FROM payments WHERE id = '" + counter_id + "'"));
  // Beneath the REST rules: a counter-booking of a foreign amount is refused too.
  EXPECT_FALSE(
      sql_status("INSERT INTO payments (id, workspace_id, document_id, amount_cents, paid_on, corrects_id, "
                 "grund, created_at) VALUES ('f0000000-0000-4000-8000-000000000001', '" +
                 area_ + "', '" + id + "', -1, '2026-02-03', '" + wrong + "', 'x', 'x')"));

  // After all these attempts, the chain check for area_ still reports intakt.
  Json chain = rpc(kOwner, "beleg_kette_pruefen", {{"p_workspace_id", area_}}).json();
  EXPECT_TRUE(chain["intakt"].get<bool>()) << chain.dump();
}

TEST_F(Payments, ACancellationIsNeitherPaidNorOpenAndMoneyOnTheCancelledInvoiceCanGoBack) {
  std::string id = invoice();
  Reply paid = pay(id, 11900);
  ASSERT_EQ(paid.status, 201) << paid.body;
  // cancel_document answers the new cancellation document, whose id is read from the reply.
  Reply c = rpc(kOwner, "cancel_document", {{"p_document_id", id}});
  ASSERT_EQ(c.status, 200) << c.body;
  Json cancellation = view(c.json()["id"].get<std::string>());
  // The cancellation itself is neither open nor overpaid, and a payment booked against it is
  // refused.
  EXPECT_EQ(cancellation["effective_status"], "cancellation");
  EXPECT_EQ(cancellation["open_cents"], 0);
  EXPECT_EQ(cancellation["overpaid_cents"], 0);
  EXPECT_EQ(pay(cancellation["id"].get<std::string>(), 100).status / 100, 4);

  Json original = view(id);
  // The cancelled invoice owes nothing but keeps its 11900 payment, so all of it shows as
  // overpaid.
  EXPECT_EQ(original["effective_status"], "cancelled");
  EXPECT_EQ(original["open_cents"], 0);
  EXPECT_EQ(original["overpaid_cents"], 11900);  // to be paid back
  // On a cancelled invoice even a confirmed overpayment is refused.
  EXPECT_EQ(pay(id, 100, {{"ueberzahlung_bestaetigt", true}}).status / 100, 4);
  // A refund is the full reversal of the 11900 payment with a reason; afterwards overpaid is 0.
  Reply back = pay(id, -11900, {{"corrects_id", paid.json().at(0)["id"]}, {"grund", "Erstattet"}});
  ASSERT_EQ(back.status, 201) << back.body;
  EXPECT_EQ(view(id)["overpaid_cents"], 0);
}

}  // namespace
}  // namespace velkor::testing

namespace velkor::testing {
namespace {

TEST_F(Documents, TheCompanysOwnIbanIsCheckedOnEveryRouteAndNothingWrongIsSaved) {
  const Json good = {{"name", "Nordlicht GmbH"}, {"iban", "DE89 3704 0044 0532 0130 00"}};
  const Json typo = {{"name", "Nordlicht GmbH"}, {"iban", "DE89 3704 0044 0532 0130 01"}};
  // The same wrong IBAN is sent by three routes: a REST PATCH on the company row, the settings
  // procedure for the company, and the same procedure for the area's letterhead.
  Reply by_rest = server_->call("PATCH", "/rest/v1/unternehmen?id=eq." + company_, kOwner,
                                Json{{"company", typo}}.dump(), {{"Content-Type", "application/json"}});
  EXPECT_EQ(by_rest.status / 100, 4) << by_rest.body;
  // The REST refusal names the check digits.
  EXPECT_NE(by_rest.body.find("Prüfziffern"), std::string::npos) << by_rest.body;
  Reply by_procedure =
      rpc(kOwner, "einstellungen_speichern", {{"p_workspace_id", area_}, {"p_unternehmen", {{"company", typo}}}});
  EXPECT_EQ(by_procedure.status / 100, 4) << by_procedure.body;
  Reply area_letterhead =
      rpc(kOwner, "einstellungen_speichern", {{"p_workspace_id", area_}, {"p_bereich", {{"beleg_absender", typo}}}});
  EXPECT_EQ(area_letterhead.status / 100, 4) << area_letterhead.body;
  // Nothing was saved by any route: the stored company still has no iban.
  EXPECT_EQ(get(kOwner, "unternehmen?select=company&id=eq." + company_).at(0)["company"].value("iban", ""), "");

  // The correct IBAN passes the same letterhead route that refused the typo.
  Reply fine =
      rpc(kOwner, "einstellungen_speichern", {{"p_workspace_id", area_}, {"p_bereich", {{"beleg_absender", good}}}});
  EXPECT_EQ(fine.status, 200) << fine.body;
  // Clears the letterhead again directly in SQL so the accepted value does not stay on area_.
  sql("UPDATE workspaces SET beleg_absender = NULL WHERE id = '" + area_ + "'");
}

TEST_F(Documents, ADraftNamesItsCurrentRecipientInTheList) {
  const std::string id = draft("invoice", {{"Leistung", 1, 1000, "standard"}});
  EXPECT_EQ(view(id)["draft_recipient"], "Jon Kai");
  // draft_recipient follows the draft's current company_id, so after the patch it names the newly
  // set firm.
  ASSERT_EQ(patch(kOwner, "documents_fin", id, {{"company_id", firm_}}).status, 200);
  EXPECT_EQ(view(id)["draft_recipient"], "Hafenbau AG");
}

TEST_F(Documents, ThePageLearnsWhatTheCallerMayDoInAnArea) {
  // Asks meine_rechte for area_ as the given user; a non-200 is recorded and the body is still
  // parsed.
  const auto rights = [&](const std::string& user) {
    Reply r = rpc(user, "meine_rechte", {{"p_workspace_id", area_}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  };
  const Json owner = rights(kOwner);
  // The owner may finalize; a member may edit but not finalize; kNoInvoices gets an empty invoices
  // list.
  EXPECT_NE(std::find(owner["invoices"].begin(), owner["invoices"].end(), "finalize"), owner["invoices"].end());
  const Json member = rights(kMember);
  EXPECT_NE(std::find(member["invoices"].begin(), member["invoices"].end(), "edit"), member["invoices"].end());
  EXPECT_EQ(std::find(member["invoices"].begin(), member["invoices"].end(), "finalize"), member["invoices"].end());
  EXPECT_TRUE(rights(kNoInvoices)["invoices"].empty());
}

TEST_F(Documents, MembersDiscardTheirOwnDraftsAndThoseWhoFinaliseAny) {
  // Creates an empty invoice draft as user and checks that the row is attributed to that user.
  const auto draft_of = [&](const std::string& user) {
    Reply r = insert(user, "documents_fin", {{"workspace_id", area_}, {"doc_type", "invoice"}});
    EXPECT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.json().at(0)["user_id"], user);
    return r.json().at(0)["id"].get<std::string>();
  };
  const std::string own = draft_of(kMember);
  const std::string foreign = draft_of(kOwner);
  // A member may not discard someone else's draft: 403, and the row is still there.
  Reply refused = remove(kMember, "documents_fin", foreign);
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(get(kOwner, "documents_fin?select=id&id=eq." + foreign).size(), 1u);
  // The member's own draft is removed.
  EXPECT_EQ(remove(kMember, "documents_fin", own).status / 100, 2);
  EXPECT_EQ(get(kOwner, "documents_fin?select=id&id=eq." + own).size(), 0u);
  const std::string members = draft_of(kMember);
  // The owner may discard a member's draft.
  EXPECT_EQ(remove(kOwner, "documents_fin", members).status / 100, 2);

  // An invoice made from a quote belongs to whoever made it.
  const std::string quote = draft("quote", {{"Angebot", 1, 1000, "standard"}});
  // Converted by the member, so the new invoice belongs to the member, who may then discard it
  // like any own draft.
  Reply invoice = rpc(kMember, "quote_to_invoice", {{"p_quote_id", quote}});
  ASSERT_EQ(invoice.status, 200) << invoice.body;
  EXPECT_EQ(invoice.json()["user_id"], kMember);
  EXPECT_EQ(remove(kMember, "documents_fin", invoice.json()["id"].get<std::string>()).status / 100, 2);
}

TEST_F(Documents, ANewCompanyIsTaxedOnAccrualWithItsLegalFormAndNameProposed) {
  // create_unternehmen defaults to accrual taxation and takes legal_form from the name: one ending
  // in "UG (haftungsbeschränkt)" gives ug.
  Reply made = rpc(kMember, "create_unternehmen", {{"p_name", "Kai UG (haftungsbeschränkt)"}});
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_EQ(made.json()["taxation"], "accrual");
  EXPECT_EQ(made.json()["legal_form"], "ug");
  EXPECT_EQ(made.json()["company"]["name"], "Kai UG (haftungsbeschränkt)");
  // A name without a legal form gives sole_proprietor.
  Reply plain = rpc(kMember, "create_unternehmen", {{"p_name", "Werkstatt Kai"}});
  ASSERT_EQ(plain.status, 200) << plain.body;
  EXPECT_EQ(plain.json()["legal_form"], "sole_proprietor");
}

}  // namespace
}  // namespace velkor::testing
