// Who may manage people and roles, over HTTP: the rights matrix of the shipped roles
// and an own role, the rules nobody may break (own role, the owner, more rights than
// one's own, full access only from owners), invitations by mail with the configured
// address, and the settings saved all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "core/members.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// One server is shared by every test in the suite. Set-up creates a company as the owner and an
// own role with crm and settings-view rights, then joins four more users straight through SQL.
// Each test calls REST routes and RPC functions as a chosen user and checks the HTTP status or the
// returned JSON. A refused write shows up either as 403 or as a reply that touched no row; in the
// second case the test reads the row back as the owner. Rows changed by one test stay for the
// next, so some checks depend on the declared test order.
const std::string kOwner = "a0000000-0000-4000-8000-000000000001";
const std::string kAdmin = "a0000000-0000-4000-8000-000000000002";
const std::string kMember = "a0000000-0000-4000-8000-000000000003";
const std::string kGuest = "a0000000-0000-4000-8000-000000000004";
const std::string kBooks = "a0000000-0000-4000-8000-000000000005";  // own role without invoices
const std::string kAdminRole = "00000000-0000-4000-8000-000000000002";
const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";
const std::string kGuestRole = "00000000-0000-4000-8000-000000000004";
const std::string kOwnerRole = "00000000-0000-4000-8000-000000000001";

// Fixture whose static members hold the server and the ids created once in SetUpTestSuite; the
// helpers are static so the suite-level set-up can use them.
class Members : public ::testing::Test {
 protected:
  // Order matters here: the company must exist before the workspace lookup, and the own role
  // before kBooks is joined to it. A failing ASSERT returns from this function early and leaves
  // the later ids empty.
  static void SetUpTestSuite() {
    server_ = new TestServer();
    Reply c =
        server_->call("POST", "/rest/v1/rpc/create_unternehmen", kOwner, Json{{"p_name", "Werkstatt Nord"}}.dump());
    ASSERT_EQ(c.status, 200) << c.body;
    // company_ is the id answered by create_unternehmen; later tests pass it as p_unternehmen_id.
    company_ = c.json()["id"].get<std::string>();
    // Takes the first workspace the owner can see, relying on the owner having only the area that
    // create_unternehmen just made.
    area_ = server_->call("GET", "/rest/v1/workspaces?select=id", kOwner).json().at(0)["id"].get<std::string>();
    // Prefer: return=representation makes the insert answer with the created rows as an array,
    // hence the at(0) below.
    Reply role = rest("POST", "/rest/v1/roles", kOwner,
                      {{"key", "buero"},
                       {"name", "Büro"},
                       {"workspace_id", area_},
                       {"is_system", false},
                       {"permissions", {{"crm", {"view", "create"}}, {"settings", {"view"}}}}},
                      {{"Prefer", "return=representation"}});
    ASSERT_EQ(role.status, 201) << role.body;
    books_role_ = role.json().at(0)["id"].get<std::string>();
    // Members are written by SQL rather than through invitations, so each user is at once active
    // in the area with the given role.
    join(kAdmin, kAdminRole, "admin@example.org");
    join(kMember, kMemberRole, "mitarbeiter@example.org");
    join(kGuest, kGuestRole, "gast@example.org");
    join(kBooks, books_role_, "buero@example.org");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static void sql(const std::string& text) { server_->sql(text); }
  // Writes a profile and an active workspace_members row; the row id is the user id with its first
  // character replaced by 'm', so kAdmin gives m0000000-0000-4000-8000-000000000002.
  static void join(const std::string& user, const std::string& role, const std::string& email) {
    sql("INSERT INTO profiles (id, email, ui_prefs, created_at, updated_at) VALUES ('" + user + "', '" + email +
        "', '{}', 'x', 'x')");
    sql("INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at) VALUES ('m" +
        user.substr(1) + "', '" + area_ + "', '" + user + "', '" + role + "', 'active', 'x')");
  }
  // A null body sends an empty request body, as GET and DELETE use; any other body is sent as its
  // JSON dump.
  static Reply rest(const std::string& method, const std::string& path, const std::string& user, const Json& body,
                    std::vector<std::pair<std::string, std::string>> headers = {}) {
    return server_->call(method, path, user, body.is_null() ? "" : body.dump(), std::move(headers));
  }
  static Reply rpc(const std::string& user, const std::string& name, const Json& body) {
    return server_->rpc(user, name, body);
  }
  // Filter on user_id, so a PATCH or DELETE through this path targets only that user's membership
  // rows.
  static std::string member_row(const std::string& user) { return "/rest/v1/workspace_members?user_id=eq." + user; }

  static TestServer* server_;
  static std::string company_, area_, books_role_;
};

TestServer* Members::server_ = nullptr;
std::string Members::company_, Members::area_, Members::books_role_;

// Runs the same actions for every user; the allowed flag drives the invite and module
// expectations, while uploads have their own set of permitted users.
TEST_F(Members, RightsMatrixOfTheRoles) {
  struct Case {
    const char* what;
    std::string user;
    bool allowed;
  };
  auto invite = [&](const std::string& user, const std::string& email) {
    return rpc(user, "einladung_erneuern", {{"p_workspace_id", area_}, {"p_email", email}, {"p_role_id", kMemberRole}});
  };
  auto upload = [&](const std::string& user, const std::string& name) {
    return server_->call("POST", "/storage/v1/object/documents/" + area_ + "/" + name, user, "inhalt",
                         {{"Content-Type", "text/plain"}});
  };
  const std::vector<Case> cases = {{"owner", kOwner, true},
                                   {"admin", kAdmin, true},
                                   {"member", kMember, false},
                                   {"guest", kGuest, false},
                                   {"own role", kBooks, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    // Inviting needs the settings right.
    Reply inv = invite(c.user, "neu" + std::to_string(n) + "@example.org");
    EXPECT_EQ(inv.status == 200, c.allowed) << inv.body;
    // Changing the area's modules too.
    Reply mod = rpc(c.user, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"lager", true}}}});
    EXPECT_EQ(mod.status == 200, c.allowed) << mod.body;
    // Files: owner, admin and members upload; the guest and the own role (no documents) do not.
    Reply up = upload(c.user, "datei" + std::to_string(n) + ".txt");
    EXPECT_EQ(up.status == 200, c.user == kOwner || c.user == kAdmin || c.user == kMember) << up.body;
    // Every member reads the member list and the roles.
    EXPECT_EQ(rpc(c.user, "bereich_mitglieder", {{"ws", area_}}).status, 200);
    // Every member must see five roles. OwnRolesStayWithinTheirAreaAndTheGiversRights later
    // creates more, so this count holds only while the tests run in declared order.
    EXPECT_EQ(rest("GET", "/rest/v1/roles?select=name", c.user, nullptr).json().size(), 5u);
  }
  // Someone from outside sees nothing of the area.
  EXPECT_EQ(rpc("b0000000-0000-4000-8000-000000000009", "bereich_mitglieder", {{"ws", area_}}).status, 403);
}

// Each refused change is checked either by its status or, where the row is filtered out, by
// reading it back as the owner.
TEST_F(Members, NobodyChangesOwnRoleRemovesTheOwnerOrGivesMoreThanTheyHold) {
  // The admin moves the member to guest and back; the member may not.
  EXPECT_EQ(rest("PATCH", member_row(kMember), kAdmin, {{"role_id", kGuestRole}}).status, 204);
  EXPECT_EQ(rest("PATCH", member_row(kMember), kAdmin, {{"role_id", kMemberRole}}).status, 204);
  // Without the right the row is simply not among those the member may change.
  rest("PATCH", member_row(kGuest), kMember, {{"role_id", kMemberRole}});
  EXPECT_EQ(rest("GET", member_row(kGuest) + "&select=role_id", kOwner, nullptr).json().at(0)["role_id"], kGuestRole);
  // Own role, the owner's role, and full access from a non-owner.
  EXPECT_EQ(rest("PATCH", member_row(kAdmin), kAdmin, {{"role_id", kGuestRole}}).status, 403);
  // An admin is refused both the owner role and, on the next line, the admin role for someone
  // else's row, not only for their own.
  EXPECT_EQ(rest("PATCH", member_row(kMember), kAdmin, {{"role_id", kOwnerRole}}).status, 403);
  EXPECT_EQ(rest("PATCH", member_row(kMember), kAdmin, {{"role_id", kAdminRole}}).status, 403);
  EXPECT_EQ(rpc(kAdmin, "einladung_erneuern",
                {{"p_workspace_id", area_}, {"p_email", "x@example.org"}, {"p_role_id", kAdminRole}})
                .status,
            403);
  EXPECT_EQ(rpc(kOwner, "einladung_erneuern",
                {{"p_workspace_id", area_}, {"p_email", "x@example.org"}, {"p_role_id", kAdminRole}})
                .status,
            200);
  // A name for this area is no change of access.
  EXPECT_EQ(rest("PATCH", member_row(kAdmin), kAdmin, {{"anzeigename", "Chefin Technik"}}).status, 204);
  // Removing oneself or the owner; the company-wide owner is not removable by an area admin.
  EXPECT_EQ(rest("DELETE", member_row(kAdmin), kAdmin, nullptr).status, 403);
  // The company owner is protected from an area admin and, in the next call, from removing
  // themself.
  EXPECT_EQ(
      rpc(kAdmin, "unternehmen_mitglied_entfernen", {{"p_unternehmen_id", company_}, {"p_user_id", kOwner}}).status,
      403);
  EXPECT_EQ(
      rpc(kOwner, "unternehmen_mitglied_entfernen", {{"p_unternehmen_id", company_}, {"p_user_id", kOwner}}).status,
      403);
  // The owner gives company-wide access and takes it back.
  EXPECT_EQ(rpc(kOwner, "unternehmen_mitglied_setzen",
                {{"p_unternehmen_id", company_}, {"p_user_id", kGuest}, {"p_role_id", kGuestRole}})
                .status,
            200);
  Reply list = rpc(kOwner, "bereich_mitglieder", {{"ws", area_}});
  bool guest_via_company = false;
  for (const Json& r : list.json()) guest_via_company |= r["user_id"] == kGuest;
  EXPECT_TRUE(guest_via_company);
  // Removal answers the bare JSON value true.
  EXPECT_EQ(
      rpc(kOwner, "unternehmen_mitglied_entfernen", {{"p_unternehmen_id", company_}, {"p_user_id", kGuest}}).json(),
      true);
}

// Roles are posted with the key that core::role_key derives from the name, so a conflict can come
// from the name as well as from the key.
TEST_F(Members, OwnRolesStayWithinTheirAreaAndTheGiversRights) {
  auto role = [&](const std::string& user, const std::string& name, const Json& perms) {
    return rest("POST", "/rest/v1/roles", user,
                {{"key", core::role_key(name)},
                 {"name", name},
                 {"workspace_id", area_},
                 {"is_system", false},
                 {"permissions", perms}});
  };
  EXPECT_EQ(role(kAdmin, "Einkauf", {{"expenses", {"view", "create"}}}).status, 201);
  EXPECT_EQ(role(kAdmin, "Alles", {{"*", {"*"}}}).status, 403);  // full access: owners only
  EXPECT_EQ(role(kOwner, "Alles", {{"*", {"*"}}}).status, 201);
  // role_key gives mitarbeiter here while the shipped role's key is member, so this 409 comes from
  // comparing the trimmed name without regard to case.
  EXPECT_EQ(role(kOwner, "  MITARBEITER ", {{"crm", {"view"}}}).status, 409);  // shipped name, other case
  // Same name and key as the Einkauf role the admin created above, so the conflict holds across
  // different creators.
  EXPECT_EQ(role(kOwner, "einkauf", {{"crm", {"view"}}}).status, 409);
  EXPECT_EQ(role(kMember, "Vertrieb", {{"crm", {"view"}}}).status, 403);  // no settings right
  // A role with a null workspace_id is refused even to the owner, so no role outside an area can
  // be created over REST.
  EXPECT_EQ(rest("POST", "/rest/v1/roles", kOwner,
                 {{"key", "x"}, {"name", "Gesetzt"}, {"workspace_id", nullptr}, {"permissions", Json::object()}})
                .status,
            403);
  // Shipped roles are not changed; an own role in use is not deleted.
  EXPECT_EQ(rest("PATCH", "/rest/v1/roles?key=eq.member", kOwner, {{"name", "Team"}}).status, 204);
  EXPECT_EQ(rest("GET", "/rest/v1/roles?key=eq.member&select=name", kOwner, nullptr).json().at(0)["name"],
            "Mitarbeiter");
  // 23503 is the SQL foreign-key-violation code: kBooks's membership still references this role.
  Reply in_use = rest("DELETE", "/rest/v1/roles?id=eq." + books_role_, kOwner, nullptr);
  EXPECT_EQ(in_use.json()["code"], "23503") << in_use.body;
  // Worked role_key cases: ü becomes a single underscore, while surrounding spaces are trimmed and
  // the name lower-cased. The hyphen and inner space turn into underscores, and a name with no
  // letters or digits falls back to rolle.
  EXPECT_EQ(core::role_key("Büro"), "b_ro");
  EXPECT_EQ(core::role_key("  Buch-Haltung 2 "), "buch_haltung_2");
  EXPECT_EQ(core::role_key("!!"), "rolle");
}

// Covers the normalised address, renewal, the sender and link in the sent mail, and who may see or
// send the invitation.
TEST_F(Members, InvitationMailUsesTheConfiguredAddressAndItsTokenStaysHidden) {
  Reply id = rpc(kOwner, "einladung_erneuern",
                 {{"p_workspace_id", area_}, {"p_email", " Neue@Example.org "}, {"p_role_id", kMemberRole}});
  ASSERT_EQ(id.status, 200) << id.body;
  // The address differs only by spaces and case, so the same invitation id comes back; its role
  // changes to guest, as the listing below confirms.
  Reply again = rpc(kOwner, "einladung_erneuern",
                    {{"p_workspace_id", area_}, {"p_email", "neue@example.org"}, {"p_role_id", kGuestRole}});
  EXPECT_EQ(again.json(), id.json());  // renewed, not doubled

  // app_url points elsewhere; the mail must still carry the server's configured address.
  Reply sent = server_->call(
      "POST", "/functions/v1/einladung", kOwner,
      Json{{"action", "senden"}, {"invitation_id", id.json()}, {"app_url", "https://boese.example"}}.dump());
  ASSERT_EQ(sent.status, 200) << sent.body;
  std::string mail;
  // Scans every outbox file for the one addressed to the invitee; if several match, the last one
  // read wins.
  for (const auto& f : std::filesystem::directory_iterator(server_->data_dir() + "/outbox")) {
    std::ifstream in(f.path());
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str().find("To: <neue@example.org>") != std::string::npos) mail = ss.str();
  }
  ASSERT_FALSE(mail.empty());
  EXPECT_NE(mail.find("From: \"Werkstatt Nord\""), std::string::npos) << mail.substr(0, 300);
  // 37 is the length of the matched header plus the blank line (26 + 1 + 6 + 4 characters), so
  // start points at the first base64 character.
  auto start = mail.find("Content-Transfer-Encoding: base64\r\n\r\n") + 37;
  // The encoded part ends where the next MIME boundary, beginning with --velkor, starts.
  std::string part = mail.substr(start, mail.find("--velkor", start) - start);
  // Line breaks are removed because base64 bodies are wrapped over several lines.
  std::erase_if(part, [](char c) { return c == '\r' || c == '\n'; });
  auto text = base64_decode(part);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("http://127.0.0.1/?einladung="), std::string::npos) << *text;
  EXPECT_EQ(text->find("boese.example"), std::string::npos);

  Reply listed = rest("GET", "/rest/v1/invitations?select=*&email=eq.neue@example.org", kOwner, nullptr);
  ASSERT_EQ(listed.json().size(), 1u) << listed.body;
  // Even with select=* the listing leaves out token_hash and shows the role set by the renewal.
  EXPECT_FALSE(listed.json()[0].contains("token_hash"));
  EXPECT_EQ(listed.json()[0]["role_id"], kGuestRole);
  EXPECT_EQ(server_
                ->call("POST", "/functions/v1/einladung", kMember,
                       Json{{"action", "senden"}, {"invitation_id", id.json()}}.dump())
                .status,
            403);
  // An admin may fetch the link even though a plain member was refused sending.
  Reply link = rpc(kAdmin, "einladung_link", {{"p_invitation_id", id.json()}});
  EXPECT_TRUE(link.json()["link"].get<std::string>().starts_with("http://127.0.0.1/?einladung=")) << link.body;
}

// Each call carries an area part and a company part; a failure in either leaves both unchanged.
TEST_F(Members, SettingsAreSavedAllOrNothing) {
  Reply bad = rpc(kOwner, "einstellungen_speichern",
                  {{"p_workspace_id", area_},
                   {"p_bereich", {{"name", "Neuer Name"}}},
                   {"p_unternehmen", {{"taxation", "irgendwie"}}}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.json()["message"].get<std::string>().find("Versteuerung"), std::string::npos) << bad.body;
  // The area still carries the name given at company creation, so the valid area name was not
  // saved next to the invalid taxation.
  EXPECT_EQ(rest("GET", "/rest/v1/workspaces?select=name", kOwner, nullptr).json().at(0)["name"], "Werkstatt Nord");

  // An area admin may not change the company's data; nothing of the area is saved either.
  Reply admin = rpc(kAdmin, "einstellungen_speichern",
                    {{"p_workspace_id", area_},
                     {"p_bereich", {{"name", "Admin-Name"}}},
                     {"p_unternehmen", {{"name", "Übernommen"}}}});
  EXPECT_EQ(admin.status, 403);
  EXPECT_EQ(rest("GET", "/rest/v1/workspaces?select=name", kOwner, nullptr).json().at(0)["name"], "Werkstatt Nord");

  Reply ok = rpc(kOwner, "einstellungen_speichern",
                 {{"p_workspace_id", area_},
                  {"p_bereich", {{"name", "Werkstatt"}, {"accent_color", "#16a34a"}}},
                  {"p_unternehmen",
                   {{"legal_form", "gmbh"},
                    {"small_business", true},
                    {"default_payment_days", 30},
                    {"company", {{"name", "Werkstatt Nord GmbH"}, {"street", "Kai 1"}}}}}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  // Reads the company row back to check that the nested company object was stored as sent.
  Json company =
      rest("GET", "/rest/v1/unternehmen?select=legal_form,small_business,default_payment_days,company", kOwner, nullptr)
          .json()
          .at(0);
  EXPECT_EQ(company["legal_form"], "gmbh");
  EXPECT_EQ(company["small_business"], true);
  EXPECT_EQ(company["company"]["street"], "Kai 1");

  // The company folder is switched on for the whole company, as a real boolean only.
  EXPECT_EQ(rpc(kOwner, "einstellungen_speichern",
                {{"p_workspace_id", area_}, {"p_unternehmen", {{"vedizedaze_aktiv", "ja"}}}})
                .status,
            400);
  // Only a JSON true is accepted; the string ja was refused just before.
  ASSERT_EQ(rpc(kOwner, "einstellungen_speichern",
                {{"p_workspace_id", area_}, {"p_unternehmen", {{"vedizedaze_aktiv", true}}}})
                .status,
            200);
  // Read as a plain member to show the flag is visible to the whole company, not only to the
  // owner.
  EXPECT_EQ(
      rest("GET", "/rest/v1/unternehmen?select=vedizedaze_aktiv", kMember, nullptr).json().at(0)["vedizedaze_aktiv"],
      true);
}

// set_workspace_setting merges p_patch into the settings object, accepts p_key with p_value as a
// single-key form, and drops a key whose patch value is null.
TEST_F(Members, AreaSettingsTakeAPatchOrTheOlderSingleKey) {
  Reply patch = rpc(kOwner, "set_workspace_setting",
                    {{"p_workspace_id", area_}, {"p_patch", {{"profil", "Fahrräder"}, {"stundensatz_cents", "9500"}}}});
  ASSERT_EQ(patch.status, 200) << patch.body;
  Reply one = rpc(kOwner, "set_workspace_setting", {{"p_workspace_id", area_}, {"p_key", "ton"}, {"p_value", "du"}});
  ASSERT_EQ(one.status, 200) << one.body;
  Reply removed =
      rpc(kOwner, "set_workspace_setting", {{"p_workspace_id", area_}, {"p_patch", {{"stundensatz_cents", nullptr}}}});
  // After three calls, the patch has set profil and stundensatz_cents, the single-key form has
  // added ton, and the null patch has removed stundensatz_cents again. The reply equals the stored
  // settings.
  EXPECT_EQ(removed.json(), (Json{{"profil", "Fahrräder"}, {"ton", "du"}}));
  EXPECT_EQ(rest("GET", "/rest/v1/workspaces?select=settings", kOwner, nullptr).json().at(0)["settings"],
            removed.json());

  EXPECT_EQ(rpc(kGuest, "set_workspace_setting", {{"p_workspace_id", area_}, {"p_patch", {{"profil", "x"}}}}).status,
            403);
  // 22023 is the SQL invalid-parameter-value code. A string instead of an object, a 61-character
  // key, and a call with neither patch nor key all get it.
  EXPECT_EQ(rpc(kOwner, "set_workspace_setting", {{"p_workspace_id", area_}, {"p_patch", "profil"}}).json()["code"],
            "22023");
  EXPECT_EQ(
      rpc(kOwner, "set_workspace_setting", {{"p_workspace_id", area_}, {"p_patch", {{std::string(61, 'k'), "x"}}}})
          .json()["code"],
      "22023");
  EXPECT_EQ(rpc(kOwner, "set_workspace_setting", {{"p_workspace_id", area_}}).json()["code"], "22023");
}

}  // namespace
}  // namespace velkor::testing
