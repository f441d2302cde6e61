// The fixture of the document API tests: a server with one company "Nordlicht GmbH",
// its area, an owner, a member who may edit but not finalise invoices, a member
// without invoices, a firm with a contact, and helpers for drafts and procedures.
#pragma once

#include <gtest/gtest.h>

#include <tuple>

#include "server/tests/test_client.h"

namespace velkor::testing {

// Fixed user ids that are passed as the caller of every request. kOwner creates the company in
// start(), so it is the one whose view of workspaces yields the area and company ids.
inline const std::string kOwner = "d1111111-1111-4111-8111-111111111111";
inline const std::string kMember = "d2222222-2222-4222-8222-222222222222";      // may edit invoices, not finalise
inline const std::string kNoInvoices = "d3333333-3333-4333-8333-333333333333";  // a role without `invoices`
// The role that start() gives kMember through member(); its permissions are not written here.
inline const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";
// start() inserts this role with permissions only under `crm`, so a user holding it has no
// `invoices` entry at all.
inline const std::string kCrmRole = "e0000000-0000-4000-8000-0000000000c1";

// Everything lives in static members that are set once per suite. Every test in a suite therefore
// shares one server and one database and sees the rows that earlier tests left behind.
class Documents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start({}); }
  // The server with its company, area, people and firm; `adjust` changes its settings.
  static void start(const std::function<void(Settings&)>& adjust) {
    // The server must exist before anything else runs, because every helper below dereferences
    // server_. `adjust` is passed through, so a subclass can change settings before the first
    // request.
    server_ = new TestServer(adjust);
    ASSERT_EQ(rpc(kOwner, "create_unternehmen", {{"p_name", "Nordlicht"}}).status, 200);
    // The owner has just created its only company, so the list is expected to hold a single
    // workspace, and at(0) is both the area and the source of the company id.
    Json areas = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kOwner).json();
    area_ = areas.at(0)["id"].get<std::string>();
    company_ = areas.at(0)["unternehmen_id"].get<std::string>();
    // The company's details are written with raw SQL rather than through the API. The id is
    // spliced into the statement, so this only works with ids that contain no quote.
    sql("UPDATE unternehmen SET company = '{\"name\":\"Nordlicht GmbH\",\"street\":\"Kai 1\",\"zip\":\"20457\","
        "\"city\":\"Hamburg\",\"country\":\"DE\",\"vat_id\":\"DE123456704\",\"register_number\":\"HRB 1\","
        "\"representatives\":\"Ada Nord\",\"seat\":\"Hamburg\"}', legal_form = 'gmbh', default_payment_terms = "
        "'Zahlbar in 14 Tagen.' "
        "WHERE id = '" +
        company_ + "'");
    // The role row is written directly, with workspace_id NULL, and member() then assigns it to
    // kNoInvoices.
    sql("INSERT INTO roles (id, key, name, permissions, workspace_id, is_system, created_at) VALUES ('" + kCrmRole +
        "', 'crm_only', 'Nur Kontakte', '{\"crm\":[\"*\"]}', NULL, 0, 'x')");
    member(kMember, kMemberRole, "m1");
    member(kNoInvoices, kCrmRole, "m2");
    // The firm is created through /rest as the owner. A 201 reply carries the inserted rows, and
    // the first of them gives firm_.
    Reply firm =
        insert(kOwner, "companies",
               {{"workspace_id", area_},
                {"name", "Hafenbau AG"},
                {"address", {{"street", "Deich 5"}, {"zip", "28195"}, {"city", "Bremen"}, {"country", "DE"}}}});
    ASSERT_EQ(firm.status, 201) << firm.body;
    firm_ = firm.json().at(0)["id"].get<std::string>();
    // The contact is linked to the firm and has an e-mail address. draft() attaches it to every
    // document unless `extra` names another contact.
    Reply person = insert(kOwner, "contacts",
                          {{"workspace_id", area_},
                           {"first_name", "Jon"},
                           {"last_name", "Kai"},
                           {"email", "jon@example.org"},
                           {"company_id", firm_}});
    ASSERT_EQ(person.status, 201) << person.body;
    contact_ = person.json().at(0)["id"].get<std::string>();
  }
  // The pointer is reset after delete, so a later suite's start() begins from a null server_.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // The statement runs inside database->write. A failed query returns its error from the lambda,
  // and that error becomes the result; otherwise ok_status() is returned.
  static Status sql_status(const std::string& text) {
    return server_->instance().database->write([&](db::Session& s) -> Status {
      auto r = s.query(text);
      if (!r) return r.error();
      return ok_status();
    });
  }
  // ASSERT_TRUE inside a void helper leaves only this function, so the calling test goes on after
  // a failed statement, but it is marked as failed.
  static void sql(const std::string& text) {
    auto st = sql_status(text);
    ASSERT_TRUE(st) << st.error().message;
  }
  static void member(const std::string& user, const std::string& role, const std::string& tag) {
    server_->add_member(user, area_, role, tag);
  }
  static Reply rpc(const std::string& user, const std::string& name, const Json& body) {
    return server_->rpc(user, name, body);
  }
  static Reply insert(const std::string& user, const std::string& table, const Json& row) {
    return server_->insert(user, table, row);
  }
  static Reply patch(const std::string& user, const std::string& table, const std::string& id, const Json& values) {
    return server_->patch(user, table, id, values);
  }
  static Reply remove(const std::string& user, const std::string& table, const std::string& id) {
    // The row is chosen with an `id=eq.` filter on the table's /rest path.
    return server_->call("DELETE", "/rest/v1/" + table + "?id=eq." + id, user);
  }
  // The status is not checked here: the reply is parsed whatever it is, and callers index into the
  // result.
  static Json get(const std::string& user, const std::string& query) {
    return server_->call("GET", "/rest/v1/" + query, user).json();
  }
  // Exactly one row is expected. With none, an empty object is returned, so a caller's lookup such
  // as view(id)["dunning_level"] yields null and fails its comparison instead of throwing.
  static Json view(const std::string& id) {
    Json rows = get(kOwner, "documents_view?select=*&id=eq." + id);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? Json::object() : rows.at(0);
  }
  // A draft of `kind` with lines of {description, quantity, cents, category}.
  static std::string draft(const std::string& kind,
                           const std::vector<std::tuple<std::string, double, int64_t, std::string>>& lines,
                           const Json& extra = Json::object(), const std::string& area = "") {
    // `extra` is copied, and then workspace_id and doc_type overwrite any values it holds.
    // contact_id is filled in only when `extra` lacks it.
    Json row = extra;
    row["workspace_id"] = area.empty() ? area_ : area;
    row["doc_type"] = kind;
    if (!row.contains("contact_id")) row["contact_id"] = contact_;
    Reply r = insert(kOwner, "documents_fin", row);
    EXPECT_EQ(r.status, 201) << r.body;
    std::string id = r.json().at(0)["id"].get<std::string>();
    // Items get positions 0, 1, 2 and so on, in the order of `lines`.
    int pos = 0;
    for (const auto& [text, qty, cents, cat] : lines) {
      // Each item carries the document's own workspace_id, so an item can never point to another
      // area than its document.
      Reply item = insert(kOwner, "document_items",
                          {{"workspace_id", row["workspace_id"]},
                           {"document_id", id},
                           {"position", pos++},
                           {"description", text},
                           {"quantity", qty},
                           {"unit_price_net_cents", cents},
                           {"tax_category", cat}});
      EXPECT_EQ(item.status, 201) << item.body;
    }
    // Totals are recalculated once, after all items exist. In the dunning tests, one line of
    // quantity 1 at 10000 cents in category standard leads to the 11900 cents those tests expect.
    EXPECT_EQ(rpc(kOwner, "recalc_document", {{"p_document_id", id}}).status, 200);
    return id;
  }
  // The default caller is the owner, and a reply that is not 200 is returned as it is, so a test
  // can check a refusal for another user.
  static Reply finalize(const std::string& id, const std::string& user = kOwner) {
    return rpc(user, "finalize_document", {{"p_document_id", id}});
  }

  // Inline statics let this header define the shared state without a separate definition
  // elsewhere.
  static inline TestServer* server_ = nullptr;
  static inline std::string area_, company_, firm_, contact_;
};

}  // namespace velkor::testing
