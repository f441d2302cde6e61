// The address book over HTTP: firms and persons are shared by the areas of one company
// and invisible to others; a firm is found by its exact name (never by a pattern);
// removing a firm detaches its persons and restoring it links them again; the trash
// lists and restores every kind whose table exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// Four users in fixed roles. kOwner creates the company, kColleague and kGuest are added to its
// areas in SetUpTestSuite, and kStranger creates a company of its own.
const std::string kOwner = "a1111111-1111-4111-8111-111111111111";
const std::string kColleague = "a2222222-2222-4222-8222-222222222222";  // member of area B only
const std::string kGuest = "a3333333-3333-4333-8333-333333333333";      // guest of area A (reads)
const std::string kStranger = "a4444444-4444-4444-8444-444444444444";   // another company
// Role ids passed to add_member: kMemberRole for kColleague in area B, kGuestRole for kGuest in
// area A.
const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";
const std::string kGuestRole = "00000000-0000-4000-8000-000000000004";

// Fixture shared by the whole suite. The server and the ids of both areas, the company and the
// stranger's area are static, so tests see each other's rows and build on them.
class Sales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer();
    // ASSERT_EQ in a static void function only returns from SetUpTestSuite. The later steps need
    // the owner's company to exist.
    ASSERT_EQ(rpc(kOwner, "create_unternehmen", {{"p_name", "Nordhafen"}}).status, 200);
    Reply r = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kOwner);
    // create_unternehmen gave the owner one area, so the first row is area A and holds the company
    // id.
    area_a_ = r.json().at(0)["id"].get<std::string>();
    company_ = r.json().at(0)["unternehmen_id"].get<std::string>();
    area_b_ = "b0000000-0000-4000-8000-00000000000b";
    // Area B is written with plain SQL using a fixed id and placeholder timestamps. This gives the
    // company a second area without any API request.
    sql("INSERT INTO workspaces (id, name, unternehmen_id, created_at, updated_at) VALUES ('" + area_b_ +
        "', 'Werkstatt', '" + company_ + "', 'x', 'x')");
    member(kColleague, area_b_, kMemberRole, "m1");
    member(kGuest, area_a_, kGuestRole, "m2");
    ASSERT_EQ(rpc(kStranger, "create_unternehmen", {{"p_name", "Fremdfirma"}}).status, 200);
    // The stranger's own area is used where a test needs an area that kOwner's company cannot
    // reach.
    other_area_ =
        server_->call("GET", "/rest/v1/workspaces?select=id", kStranger).json().at(0)["id"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // These wrappers forward to TestServer so tests can call them without repeating server_.
  static void sql(const std::string& text) { server_->sql(text); }
  static void member(const std::string& user, const std::string& area, const std::string& role,
                     const std::string& tag) {
    server_->add_member(user, area, role, tag);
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
  static Json get(const std::string& user, const std::string& query) {
    return server_->call("GET", "/rest/v1/" + query, user).json();
  }
  // The row is copied so the caller's fields stay untouched. The insert answer is an array, so the
  // new id is read from its first element.
  static std::string new_contact(const std::string& user, const std::string& area, const Json& fields) {
    Json row = fields;
    row["workspace_id"] = area;
    Reply r = insert(user, "contacts", row);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json().at(0)["id"].get<std::string>();
  }
  // value("id", "") gives an empty string, not an exception, when the answer has no id.
  static std::string firm(const std::string& user, const std::string& area, const std::string& name) {
    Reply r = rpc(user, "firma_zu_name", {{"p_workspace_id", area}, {"p_name", name}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json().value("id", "");
  }
  static Json trash(const std::string& user, const std::string& area) {
    Reply r = rpc(user, "papierkorb", {{"p_workspace_id", area}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  static Reply restore(const std::string& user, const std::string& area, const std::string& type,
                       const std::string& id) {
    return rpc(user, "papierkorb_wiederherstellen",
               {{"p_workspace_id", area}, {"p_entity_type", type}, {"p_entity_id", id}});
  }
  // Linear scan of one trash listing for a matching entity_id; the entity type is not compared.
  static bool in_trash(const Json& rows, const std::string& id) {
    for (const Json& r : rows)
      if (r["entity_id"] == id) return true;
    return false;
  }

  static TestServer* server_;
  static std::string area_a_, area_b_, company_, other_area_;
};

TestServer* Sales::server_ = nullptr;
std::string Sales::area_a_, Sales::area_b_, Sales::company_, Sales::other_area_;

TEST_F(Sales, TheAddressBookIsSharedByTheCompanysAreasAndHiddenFromOthers) {
  std::string id = new_contact(kOwner, area_a_, {{"first_name", "Greta"}, {"last_name", "Lotse"}});
  // The client never sent unternehmen_id; the server filled it in from the area's company.
  Json row = get(kOwner, "contacts?select=workspace_id,unternehmen_id&id=eq." + id);
  EXPECT_EQ(row.at(0)["unternehmen_id"], company_);
  EXPECT_EQ(row.at(0)["workspace_id"], area_a_);

  // Area B's member reads it and may change it; the stranger sees nothing.
  EXPECT_EQ(get(kColleague, "contacts?select=id&id=eq." + id).size(), 1u);
  // kColleague belongs only to area B, yet may read and change a person created in area A, because
  // both areas belong to one company.
  EXPECT_EQ(patch(kColleague, "contacts", id, {{"position", "Kapitänin"}}).status, 200);
  EXPECT_EQ(get(kStranger, "contacts?select=id&id=eq." + id).size(), 0u);
  // A foreign update is not refused; it matches no row and returns an empty array.
  EXPECT_EQ(patch(kStranger, "contacts", id, {{"position", "x"}}).json().size(), 0u);

  // The company is the server's to set; writing into a foreign area or as a reader is refused.
  EXPECT_NE(insert(kOwner, "contacts", {{"workspace_id", area_a_}, {"unternehmen_id", company_}}).status, 201);
  EXPECT_EQ(insert(kStranger, "contacts", {{"workspace_id", area_a_}, {"first_name", "Eindringling"}}).status, 403);
  EXPECT_EQ(insert(kGuest, "contacts", {{"workspace_id", area_a_}, {"first_name", "Gast"}}).status, 403);
  // Moving a person into another area is refused with some 4xx; the exact code is not pinned down.
  EXPECT_EQ(patch(kOwner, "contacts", id, {{"workspace_id", area_b_}}).status / 100, 4);

  // A person links only firms of its own address book.
  std::string foreign_firm = firm(kStranger, other_area_, "Fremde Werft");
  // The firm belongs to the stranger's company. Linking it is refused with 403 on update and on
  // insert.
  EXPECT_EQ(patch(kOwner, "contacts", id, {{"company_id", foreign_firm}}).status, 403);
  EXPECT_EQ(insert(kOwner, "contacts", {{"workspace_id", area_a_}, {"company_id", foreign_firm}}).status, 403);
  // A firm created by kColleague in area B belongs to the same company, so the owner can link it
  // from area A.
  std::string own_firm = firm(kColleague, area_b_, "Lotsenhaus");
  Reply linked = patch(kOwner, "contacts", id, {{"company_id", own_firm}});
  ASSERT_EQ(linked.status, 200) << linked.body;
  EXPECT_EQ(get(kOwner, "contacts?select=companies(name)&id=eq." + id).at(0)["companies"]["name"], "Lotsenhaus");
  // Records leave by soft deletion only.
  EXPECT_NE(server_->call("DELETE", "/rest/v1/contacts?id=eq." + id, kOwner).status / 100, 2);
}

TEST_F(Sales, AFirmIsFoundByItsExactNameIgnoringCaseNeverByAPattern) {
  // The names contain "%", "_"-free text and a backslash. They show that lookups treat such
  // characters as text, not as patterns.
  std::string muster = firm(kOwner, area_a_, "Muster GmbH");
  std::string bio = firm(kOwner, area_a_, "100% Bio");
  std::string slash = firm(kOwner, area_a_, "Back\\Slash & Co");
  struct Case {
    const char* typed;
    std::string expected;  // empty: a new firm
  };
  // Leading and trailing spaces and letter case are ignored, so the first four find the existing
  // firms. Each pattern-like input instead creates a new firm, whose id must differ from all
  // three.
  const Case cases[] = {
      {"  muster gmbh ", muster},
      {"MUSTER GMBH", muster},
      {"100% bio", bio},
      {"back\\slash & co", slash},
      {"Muster%", ""},
      {"Muster_GmbH", ""},
      {"100_ Bio", ""},
      {"%", ""},
      {"Back\\%", ""},
      {"Muster*", ""},
  };
  for (const Case& c : cases) {
    Reply r = rpc(kOwner, "firma_zu_name", {{"p_workspace_id", area_a_}, {"p_name", c.typed}});
    ASSERT_EQ(r.status, 200) << c.typed << ": " << r.body;
    if (c.expected.empty()) {
      // "neu" is true when the procedure created the firm instead of finding one.
      EXPECT_TRUE(r.json()["neu"].get<bool>()) << c.typed;
      EXPECT_TRUE(r.json()["id"] != muster && r.json()["id"] != bio && r.json()["id"] != slash) << c.typed;
    } else {
      EXPECT_EQ(r.json()["id"], c.expected) << c.typed;
      EXPECT_FALSE(r.json()["neu"].get<bool>()) << c.typed;
    }
  }
  // Area B finds the same firm; another company makes its own; a reader may not make one.
  EXPECT_EQ(firm(kColleague, area_b_, "muster gmbh"), muster);
  EXPECT_NE(firm(kStranger, other_area_, "Muster GmbH"), muster);
  EXPECT_EQ(rpc(kGuest, "firma_zu_name", {{"p_workspace_id", area_a_}, {"p_name", "Gastfirma"}}).status, 403);
  // A name made only of spaces is empty after trimming and is refused with 400.
  EXPECT_EQ(rpc(kOwner, "firma_zu_name", {{"p_workspace_id", area_a_}, {"p_name", "   "}}).status, 400);
}

TEST_F(Sales, RemovingAFirmDetachesItsPersonsAndRestoringLinksThemAgain) {
  std::string werft = firm(kOwner, area_a_, "Trockendock AG");
  std::string other = firm(kOwner, area_a_, "Neue Heimat KG");
  std::vector<std::string> people;
  // All three persons are linked to werft. Index 2 is Cem, who is moved to another firm before the
  // restore.
  for (const char* name : {"Anna", "Bert", "Cem"})
    people.push_back(new_contact(kOwner, area_a_, {{"first_name", name}, {"company_id", werft}}));

  // Soft deletion of a firm goes through the procedure only, and needs the delete right.
  EXPECT_EQ(patch(kOwner, "companies", werft, {{"deleted_at", "2026-12-01T00:00:00.000Z"}}).status, 403);
  EXPECT_EQ(rpc(kGuest, "firma_entfernen", {{"p_workspace_id", area_a_}, {"p_id", werft}}).status, 403);
  // The stranger passes its own area with a firm of another company and gets 400, not 403.
  EXPECT_EQ(rpc(kStranger, "firma_entfernen", {{"p_workspace_id", other_area_}, {"p_id", werft}}).status, 400);

  // kColleague removes area A's firm from area B; the shared address book allows this. The answer
  // counts the persons it detached: three.
  Reply gone = rpc(kColleague, "firma_entfernen", {{"p_workspace_id", area_b_}, {"p_id", werft}});
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(gone.json()["geloeste_kontakte"], 3);
  for (const auto& id : people)
    EXPECT_TRUE(get(kOwner, "contacts?select=company_id&id=eq." + id).at(0)["company_id"].is_null());
  EXPECT_EQ(get(kOwner, "companies?select=id&deleted_at=is.null&id=eq." + werft).size(), 0u);
  EXPECT_TRUE(in_trash(trash(kOwner, area_a_), werft));

  // Meanwhile Cem moves to another firm; he stays there when the old one returns.
  ASSERT_EQ(patch(kOwner, "contacts", people[2], {{"company_id", other}}).status, 200);
  Reply back = restore(kOwner, area_a_, "company", werft);
  ASSERT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.json()["title"], "Trockendock AG");
  EXPECT_EQ(get(kOwner, "contacts?select=company_id&id=eq." + people[0]).at(0)["company_id"], werft);
  EXPECT_EQ(get(kOwner, "contacts?select=company_id&id=eq." + people[1]).at(0)["company_id"], werft);
  EXPECT_EQ(get(kOwner, "contacts?select=company_id&id=eq." + people[2]).at(0)["company_id"], other);
  EXPECT_FALSE(in_trash(trash(kOwner, area_a_), werft));
  Json count = get(kOwner, "companies?select=contacts(count)&contacts.deleted_at=is.null&id=eq." + werft);
  // The count embed, filtered to live persons, counts only Anna and Bert: Cem stayed with the
  // other firm.
  EXPECT_EQ(count.at(0)["contacts"].at(0)["count"], 2);
}

TEST_F(Sales, TheTrashListsAndRestoresEveryRegisteredKind) {
  std::string person = new_contact(kOwner, area_a_, {{"first_name", "Paula"}, {"last_name", "Papier"}});
  Reply file = insert(kOwner, "files",
                      {{"workspace_id", area_a_},
                       {"entity_type", "contact"},
                       {"entity_id", person},
                       {"name", "alt.pdf"},
                       {"storage_key", area_a_ + "/12345678-alt.pdf"},
                       {"mime_type", "application/pdf"},
                       {"size_bytes", 10}});
  ASSERT_EQ(file.status, 201) << file.body;
  std::string file_id = file.json().at(0)["id"].get<std::string>();
  // A file row must name an object of its own area.
  EXPECT_EQ(
      insert(kOwner, "files", {{"workspace_id", area_a_}, {"name", "x"}, {"storage_key", other_area_ + "/x"}}).status,
      403);

  // A kind another subsystem registers with its table joins the trash (no request runs
  // while the test adds it to the started server's registry).
  server_->instance().registry.add_trash_kind(rpc::TrashKind{.entity_type = "task",
                                                             .table = "tasks",
                                                             .module = "projects",
                                                             .title_columns = {"title", "name"},
                                                             .subtitle_columns = {},
                                                             .title_sql = {},
                                                             .restore = {}});
  sql("CREATE TABLE tasks (id text PRIMARY KEY, workspace_id text, title text, deleted_at text)");
  // The task row is inserted already carrying deleted_at, so it appears in the trash without any
  // API call.
  sql("INSERT INTO tasks VALUES ('e0000000-0000-4000-8000-000000000001', '" + area_a_ +
      "', 'Segel flicken', '2026-12-02T00:00:00.000Z')");

  const std::string stamp = "2026-12-03T00:00:00.000Z";
  ASSERT_EQ(patch(kOwner, "contacts", person, {{"deleted_at", stamp}}).status, 200);
  ASSERT_EQ(patch(kOwner, "files", file_id, {{"deleted_at", stamp}}).status, 200);

  Json rows = trash(kOwner, area_a_);
  std::map<std::string, Json> by_id;
  // Rows are indexed by entity_id so each kind can be checked by id, whatever the order the trash
  // returns them in.
  for (const Json& r : rows) by_id[r["entity_id"].get<std::string>()] = r;
  ASSERT_TRUE(by_id.count(person) && by_id.count(file_id) && by_id.count("e0000000-0000-4000-8000-000000000001"))
      << rows.dump();
  EXPECT_EQ(by_id[person]["entity_type"], "contact");
  // A contact's title joins first and last name with a space: "Paula" and "Papier" give "Paula
  // Papier".
  EXPECT_EQ(by_id[person]["title"], "Paula Papier");
  EXPECT_EQ(by_id[person]["deleted_at"], stamp);
  EXPECT_EQ(by_id[file_id]["title"], "alt.pdf");
  EXPECT_EQ(by_id["e0000000-0000-4000-8000-000000000001"]["title"], "Segel flicken");

  // Area B shares the person but not area A's file; the stranger sees none of it.
  Json b = trash(kColleague, area_b_);
  EXPECT_TRUE(in_trash(b, person));
  // Area B's trash shows the shared person, but files belong to a single area, so area A's file is
  // absent.
  EXPECT_FALSE(in_trash(b, file_id));
  EXPECT_EQ(rpc(kStranger, "papierkorb", {{"p_workspace_id", area_a_}}).status, 403);

  // Restoring: a reader may not; a type nobody registered names itself; each kind comes back.
  EXPECT_EQ(restore(kGuest, area_a_, "contact", person).status, 403);
  Reply unknown = restore(kOwner, area_a_, "rechnung", person);
  EXPECT_EQ(unknown.json()["message"], "Unbekannter Papierkorb-Typ: rechnung");
  EXPECT_EQ(restore(kOwner, area_a_, "deal", person).status, 400);  // nobody registered deals
  for (const auto& [type, id] : std::vector<std::pair<std::string, std::string>>{
           {"contact", person}, {"file", file_id}, {"task", "e0000000-0000-4000-8000-000000000001"}}) {
    Reply r = restore(kOwner, area_a_, type, id);
    EXPECT_EQ(r.status, 200) << type << ": " << r.body;
  }
  // Exactly the three restored entries left the listing; anything deleted by earlier tests stays.
  EXPECT_EQ(trash(kOwner, area_a_).size(), rows.size() - 3);
  EXPECT_EQ(get(kOwner, "contacts?select=id&deleted_at=is.null&id=eq." + person).size(), 1u);
  // A second restore of the same person is refused with a message, because it is no longer in the
  // trash.
  EXPECT_EQ(restore(kOwner, area_a_, "contact", person).json()["message"], "Dieser Eintrag liegt nicht im Papierkorb.");
}

TEST_F(Sales, TheTrashPagesThroughEveryDeletedItem) {
  // A company of its own, with 1203 deleted persons: more than one page, and more than
  // the 500 per kind that were once the end of the list.
  const std::string kThird = "a5555555-5555-4555-8555-555555555555";
  ASSERT_EQ(
      server_->call("POST", "/rest/v1/rpc/create_unternehmen", kThird, Json{{"p_name", "Altbestand"}}.dump()).status,
      200);
  Json own = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kThird).json().at(0);
  const std::string area_c_ = own["id"].get<std::string>(), company_c_ = own["unternehmen_id"].get<std::string>();
  const std::string stamp = "2026-03-01T10:00:00.000Z";
  std::string values;
  // 1203 rows in one INSERT. Odd i get the older stamp and even i the newer one, so 602 rows share
  // one time and 601 the other. Paging must still keep a fixed order.
  for (int i = 0; i < 1203; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "d0000000-0000-4000-8000-%012d", i);
    values += std::string(i ? "," : "") + "('" + id + "', '" + area_c_ + "', '" + company_c_ + "', 'Alt', 'Nr " +
              std::to_string(i) + "', '{}', '{}', '[]', 'x', '" + (i % 2 ? stamp : "2026-03-02T10:00:00.000Z") + "')";
  }
  server_->sql(
      "INSERT INTO contacts (id, workspace_id, unternehmen_id, first_name, last_name, address, custom, tags,"
      " created_at, deleted_at) VALUES " +
      values);
  std::set<std::string> seen;
  size_t pages = 0;
  // With pages of 1000, the first page is full and the second holds 203. The loop stops on the
  // short page, giving two pages.
  for (int offset = 0;; offset += 1000) {
    Reply r = rpc(kThird, "papierkorb", {{"p_workspace_id", area_c_}, {"p_limit", 1000}, {"p_offset", offset}});
    ASSERT_EQ(r.status, 200) << r.body;
    ++pages;
    for (const Json& row : r.json()) seen.insert(row["entity_id"].get<std::string>());
    if (r.json().size() < 1000) break;
  }
  EXPECT_EQ(pages, 2u);
  EXPECT_EQ(seen.size(), 1203u);  // no row twice, none left out, though half share one time
  Reply newest = rpc(kThird, "papierkorb", {{"p_workspace_id", area_c_}, {"p_limit", 1}});
  // The newest stamp comes first, so a limit of 1 returns one of the even-numbered rows.
  EXPECT_EQ(newest.json().at(0)["deleted_at"], "2026-03-02T10:00:00.000Z");
  // The oldest one can be restored too.
  EXPECT_EQ(restore(kThird, area_c_, "contact", "d0000000-0000-4000-8000-000000001201").status, 200);
  // A limit of 1001 and a negative offset are refused with a parameter-value code instead of being
  // clamped.
  EXPECT_EQ(rpc(kThird, "papierkorb", {{"p_workspace_id", area_c_}, {"p_limit", 1001}}).json()["code"], "22023");
  EXPECT_EQ(rpc(kThird, "papierkorb", {{"p_workspace_id", area_c_}, {"p_offset", -1}}).json()["code"], "22023");
}

TEST_F(Sales, SearchFindsLivePersonsAndFirmsOfTheCompany) {
  std::string person = new_contact(kOwner, area_a_, {{"first_name", "Hinnerk"}, {"last_name", "Quast"}});
  // Each hit is turned into "type:id" so that whole result lists can be compared directly.
  auto hits = [&](const std::string& user, const std::string& area, const std::string& q) {
    std::vector<std::string> out;
    for (const Json& h : rpc(user, "search", {{"p_workspace_id", area}, {"p_query", q}}).json())
      out.push_back(h["entity_type"].get<std::string>() + ":" + h["entity_id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(hits(kOwner, area_a_, "Quast"), std::vector<std::string>{"contact:" + person});
  // A lowercase prefix, searched from area B, finds the person created in area A.
  EXPECT_EQ(hits(kColleague, area_b_, "hinn"), std::vector<std::string>{"contact:" + person});
  EXPECT_TRUE(hits(kStranger, other_area_, "Quast").empty());
  std::string firm_id = firm(kOwner, area_a_, "Quastwerk");
  EXPECT_EQ(hits(kOwner, area_a_, "Quastwerk"), std::vector<std::string>{"company:" + firm_id});

  ASSERT_EQ(patch(kOwner, "contacts", person, {{"deleted_at", "2026-12-04T00:00:00.000Z"}}).status, 200);
  // Soft-deleted persons drop out of search; restoring brings the person back into the results.
  EXPECT_TRUE(hits(kOwner, area_a_, "Hinnerk").empty());
  ASSERT_EQ(restore(kOwner, area_a_, "contact", person).status, 200);
  EXPECT_EQ(hits(kOwner, area_a_, "Hinnerk").size(), 1u);
}

}  // namespace
}  // namespace velkor::testing
