// The frame's procedures over HTTP: module switches need the settings right, the
// appearance belongs to its person, and search finds an area's records by words,
// ranked, within the caller's rights, at most 30.
#include <gtest/gtest.h>

#include "core/frame.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

const std::string kOwner = "66666666-6666-4666-8666-666666666666";
const std::string kGuest = "77777777-7777-4777-8777-777777777777";
const std::string kStranger = "88888888-8888-4888-8888-888888888888";
const std::string kGuestRole = "00000000-0000-4000-8000-000000000004";

// Fixture with one server for the whole suite, so rows and settings written by one test stay
// visible to the next. area_ and company_ belong to kOwner, and other_area_ belongs to kStranger.
class Frame : public ::testing::Test {
 protected:
  // The owner must create the company before the workspaces are read, so that the first workspace
  // kOwner sees is the new one. ASSERT_EQ in this static function only leaves the function, so a
  // failed create still lets the following reads run.
  static void SetUpTestSuite() {
    server_ = new TestServer();
    Reply c = server_->call("POST", "/rest/v1/rpc/create_unternehmen", kOwner, Json{{"p_name", "Hafenbüro"}}.dump());
    ASSERT_EQ(c.status, 200) << c.body;
    Reply r = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kOwner);
    area_ = r.json().at(0)["id"].get<std::string>();
    company_ = r.json().at(0)["unternehmen_id"].get<std::string>();
    // The stranger's company gets no status check. Its area is only used as a place that kOwner
    // and kGuest have no part in.
    server_->call("POST", "/rest/v1/rpc/create_unternehmen", kStranger, Json{{"p_name", "Fremdfirma"}}.dump());
    Reply s = server_->call("GET", "/rest/v1/workspaces?select=id", kStranger);
    other_area_ = s.json().at(0)["id"].get<std::string>();

    // A guest of the area (read rights for some modules only) and the records to find.
    sql("INSERT INTO profiles (id, email, ui_prefs, created_at, updated_at) VALUES ('" + kGuest +
        "', 'gast@example.org', '{}', 'x', 'x')");
    // This membership row ties kGuest to area_ with kGuestRole and status 'active'. The search
    // test relies on that role reading crm but not kalkulation.
    sql("INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at) VALUES "
        "('99999999-9999-4999-8999-999999999999', '" +
        area_ + "', '" + kGuest + "', '" + kGuestRole + "', 'active', 'x')");
    // The search data is built so that each record tests one rule. c1 matches in its title, c2 is
    // company-wide with no workspace, and c3 matches only in its body.
    entry("contact", "c1", area_, "", "crm", "Jörg Müller", "Hafenbüro", "joerg@example.org");
    entry("company", "c2", "", company_, "crm", "Müller Logistik GmbH", "Bremen", "");
    entry("contact", "c3", area_, "", "crm", "Anna Schmidt", "Werft", "Notiz über Müller");
    entry("expense", "c4", area_, "", "kalkulation", "Müller Rechnung", "", "");  // guest has no right here
    entry("contact", "c5", other_area_, "", "crm", "Müller fremd", "", "");       // another installation's area
    // Forty title matches for "Meyer", more than the 30-hit cap, so the cap can be observed.
    for (int i = 0; i < 40; ++i)
      entry("contact", "m" + std::to_string(i), area_, "", "crm", "Meyer " + std::to_string(i), "", "");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static void sql(const std::string& text) { server_->sql(text); }
  // Writes a row straight into search_entries with SQL built by concatenation, so no argument may
  // contain a single quote. Empty area, company, subtitle or body become SQL NULL through quote,
  // while type, id, module and title are always quoted.
  static void entry(const std::string& type, const std::string& id, const std::string& area, const std::string& company,
                    const std::string& module, const std::string& title, const std::string& subtitle,
                    const std::string& body) {
    auto quote = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
    sql("INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, "
        "body)"
        " VALUES ('" +
        type + "', '" + id + "', " + quote(area) + ", " + quote(company) + ", '" + module + "', '" + title + "', " +
        quote(subtitle) + ", " + quote(body) + ")");
  }
  // Thin wrapper over the suite server's rpc, so tests can name the user per call.
  static Reply rpc(const std::string& user, const std::string& name, const Json& body) {
    return server_->rpc(user, name, body);
  }
  // Collects entity_id from each hit in reply order, so tests can check ranking as well as
  // membership.
  static std::vector<std::string> ids(const Reply& r) {
    std::vector<std::string> out;
    for (const Json& hit : r.json()) out.push_back(hit["entity_id"].get<std::string>());
    return out;
  }

  static TestServer* server_;
  static std::string area_, company_, other_area_;
};

// The static members need one definition outside the class. server_ is null until SetUpTestSuite
// creates it and null again after TearDownTestSuite.
TestServer* Frame::server_ = nullptr;
std::string Frame::area_, Frame::company_, Frame::other_area_;

// The second patch returns both keys, so set_workspace_modules merges into the stored map instead
// of replacing it. The row read back holds the same merge. A member without the settings right and
// a non-member both get 403, and a non-boolean value gets 400.
TEST_F(Frame, ModulesMergeAndNeedTheSettingsRight) {
  Reply off = rpc(kOwner, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"mail", false}}}});
  ASSERT_EQ(off.status, 200) << off.body;
  Reply more = rpc(kOwner, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"glossar", false}}}});
  EXPECT_EQ(more.json(), (Json{{"mail", false}, {"glossar", false}}));
  Reply read = server_->call("GET", "/rest/v1/workspaces?select=modules&id=eq." + area_, kOwner);
  EXPECT_EQ(read.json().at(0)["modules"], (Json{{"mail", false}, {"glossar", false}}));

  EXPECT_EQ(rpc(kGuest, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"mail", true}}}}).status,
            403);
  EXPECT_EQ(rpc(kStranger, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"mail", true}}}}).status,
            403);
  EXPECT_EQ(rpc(kOwner, "set_workspace_modules", {{"p_workspace_id", area_}, {"p_patch", {{"mail", "aus"}}}}).status,
            400);
}

// The theme object is stored unchanged and read back for its owner. Without sign-in the call
// answers 401, and a plain string in place of an object answers 400.
TEST_F(Frame, ThemeIsStoredForThePersonOnly) {
  Json theme = {{"mode", "dark"}, {"vars", {{"accent", "#16a34a"}, {"radius", "0.5rem"}}}, {"v", 2}};
  ASSERT_EQ(rpc(kGuest, "set_theme", {{"p_theme", theme}}).status, 200);
  EXPECT_EQ(server_->call("GET", "/rest/v1/profiles?select=theme&id=eq." + kGuest, kGuest).json().at(0)["theme"],
            theme);
  EXPECT_EQ(rpc("", "set_theme", {{"p_theme", theme}}).status, 401);
  EXPECT_EQ(rpc(kGuest, "set_theme", {{"p_theme", "dunkel"}}).status, 400);
}

TEST_F(Frame, SearchFindsByWordsRanksTitlesFirstAndKeepsToRights) {
  // The query has surrounding spaces and lower case, so trimming and case folding are exercised.
  // The owner gets c1, c2, c3 and c4, but never c5 from the stranger's area.
  Reply owner = rpc(kOwner, "search", {{"p_workspace_id", area_}, {"p_query", "  müller "}});
  ASSERT_EQ(owner.status, 200) << owner.body;
  auto found = ids(owner);
  // Title hits before a hit in a note; the company-wide firm is found from the area;
  // another company's record never.
  ASSERT_EQ(found.size(), 4u) << owner.body;
  EXPECT_EQ(found.back(), "c3");
  EXPECT_EQ(std::count(found.begin(), found.end(), "c5"), 0);
  EXPECT_EQ(std::count(found.begin(), found.end(), "c2"), 1);
  // The first hit may be company-wide like c2, so its workspace_id may be null rather than a
  // string.
  EXPECT_EQ(owner.json().at(0)["workspace_id"].is_string() || owner.json().at(0)["workspace_id"].is_null(), true);

  // The guest reads crm but not kalkulation.
  auto guest = ids(rpc(kGuest, "search", {{"p_workspace_id", area_}, {"p_query", "Müller"}}));
  // The guest's three hits are c1, c2 and c3. c4 is left out only because of its kalkulation
  // module.
  EXPECT_EQ(std::count(guest.begin(), guest.end(), "c4"), 0);
  EXPECT_EQ(guest.size(), 3u);

  // Prefixes, accents and several words; at most 30 hits.
  EXPECT_EQ(ids(rpc(kOwner, "search", {{"p_workspace_id", area_}, {"p_query", "Jorg hafen"}})),
            std::vector<std::string>{"c1"});
  // Forty Meyer entries match, but only 30 come back.
  EXPECT_EQ(ids(rpc(kOwner, "search", {{"p_workspace_id", area_}, {"p_query", "Meyer"}})).size(), 30u);

  // Another area, no sign-in, or query syntax in the text.
  EXPECT_EQ(rpc(kOwner, "search", {{"p_workspace_id", other_area_}, {"p_query", "Müller"}}).status, 403);
  EXPECT_EQ(rpc("", "search", {{"p_workspace_id", area_}, {"p_query", "Müller"}}).status, 401);
  // Quotes, operators, column filters, SQL fragments and the empty string all answer 200. User
  // text is turned into match terms instead of being passed through as query syntax.
  for (const char* odd : {"\"", "Müller OR", "*", "NEAR(a b)", "title:Anna", "' OR 1=1 --", ""}) {
    Reply r = rpc(kOwner, "search", {{"p_workspace_id", area_}, {"p_query", odd}});
    EXPECT_EQ(r.status, 200) << odd << ": " << r.body;
  }
}

TEST(SearchQuery, WordsBecomeQuotedPrefixTerms) {
  // Each word becomes a quoted prefix term. A star or quote inside a word splits it, so "Mül*ler"
  // gives two terms, and input with no word characters gives an empty string. search_tsquery
  // instead joins words with & and marks each with :*.
  EXPECT_EQ(core::search_match_query("  Jörg  \"Mül*ler\" "), "\"Jörg\"* \"Mül\"* \"ler\"*");
  EXPECT_EQ(core::search_match_query("-- ; ()"), "");
  EXPECT_EQ(core::search_tsquery("Jörg Hafen"), "Jörg:* & Hafen:*");
}

}  // namespace
}  // namespace velkor::testing
