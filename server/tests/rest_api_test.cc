// The REST interface over real HTTP against a server on a temporary database: two
// companies with one area each, owned by two people who must never see each other.
#include <gtest/gtest.h>

#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

const std::string kAnna = "11111111-1111-4111-8111-111111111111";
const std::string kBert = "22222222-2222-4222-8222-222222222222";
const std::string kStranger = "33333333-3333-4333-8333-333333333333";

// Fixture shared by every test in the suite: one TestServer and the ids made in SetUpTestSuite
// live in static members, so tests see each other's writes. Later tests rely on that. For example,
// the five role keys Anna sees stay five because the one insert that ColumnRulesAndUpserts tries
// is refused.
class RestApi : public ::testing::Test {
 protected:
  // Order matters: the server must exist before any call. Each company must exist before area_of
  // can find its area. Each area must be known before add_role can name it as workspace_id.
  static void SetUpTestSuite() {
    server_ = new TestServer();
    company_a_ = create_company(kAnna, "Anna Bau");
    company_b_ = create_company(kBert, "Bert Handel");
    // area_of takes the first row, so it relies on create_company having given the user exactly
    // one visible area.
    area_a_ = area_of(kAnna);
    area_b_ = area_of(kBert);
    role_a_ = add_role(kAnna, area_a_, "Buchhaltung A");
    role_b_ = add_role(kBert, area_b_, "Buchhaltung B");
  }
  static void TearDownTestSuite() {
    // Resetting the pointer after delete keeps a stale server from being reused if the suite is
    // set up again in the same process.
    delete server_;
    server_ = nullptr;
  }

  static std::string create_company(const std::string& user, const std::string& name) {
    Reply r = server_->call("POST", "/rest/v1/rpc/create_unternehmen", user, Json{{"p_name", name}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json()["id"].get<std::string>();
  }
  static std::string area_of(const std::string& user) {
    Reply r = server_->call("GET", "/rest/v1/workspaces?select=id", user);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json().at(0)["id"].get<std::string>();
  }
  static std::string add_role(const std::string& user, const std::string& area, const std::string& name) {
    // The nested permissions hold an array, an umlaut and escaped quotes.
    // SelectEmbedsFiltersOrderAndCount reads "notiz" back to prove that JSON survives storage
    // unchanged.
    Json row = {{"key", "buch"},
                {"name", name},
                {"workspace_id", area},
                {"permissions", {{"invoices", {"view", "create"}}, {"notiz", "Grüße \"zitiert\""}}}};
    // return=representation makes the insert send the new row back, and the object Accept header
    // turns the usual one-element array into a bare object. Without both, r.json()["id"] would not
    // find the id.
    Reply r = server_->call("POST", "/rest/v1/roles?select=id", user, row.dump(),
                            {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json()["id"].get<std::string>();
  }

  static TestServer* server_;
  static std::string company_a_, company_b_, area_a_, area_b_, role_a_, role_b_;
};

// Static members need one definition outside the class; the server pointer starts null until
// SetUpTestSuite runs.
TestServer* RestApi::server_ = nullptr;
std::string RestApi::company_a_, RestApi::company_b_, RestApi::area_a_, RestApi::area_b_, RestApi::role_a_,
    RestApi::role_b_;

TEST_F(RestApi, SelectEmbedsFiltersOrderAndCount) {
  // "firma:unternehmen(name)" embeds the owning company under the alias "firma". "roles(...)"
  // embeds the area's roles as an array.
  Reply r = server_->call("GET", "/rest/v1/workspaces?select=name,kind,firma:unternehmen(name),roles(name,permissions)",
                          kAnna);
  ASSERT_EQ(r.status, 200) << r.body;
  Json rows = r.json();
  // Anna belongs to only one area, so exactly one row proves she cannot see Bert's.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["firma"]["name"], "Anna Bau");
  ASSERT_EQ(rows[0]["roles"].size(), 1u);
  EXPECT_EQ(rows[0]["roles"][0]["permissions"]["notiz"], "Grüße \"zitiert\"");  // JSON round-trips

  // Descending key order puts "owner" before "guest". The or-group keeps only those two of the
  // five roles Anna can read.
  r = server_->call("GET", "/rest/v1/roles?select=key&or=(key.eq.owner,key.eq.guest)&order=key.desc", kAnna);
  EXPECT_EQ(r.body, R"([{"key":"owner"},{"key":"guest"}])");

  // Sorted ascending, offset 1 with limit 2 skips the first key and returns positions 1 and 2.
  // With count=exact, the header reports that range out of the full total.
  r = server_->call("GET", "/rest/v1/roles?select=key&order=key.asc&limit=2&offset=1", kAnna, "",
                    {{"Prefer", "count=exact"}});
  EXPECT_EQ(r.headers["content-range"], "1-2/5");  // four shipped roles and Anna's own
  EXPECT_EQ(r.json().size(), 2u);

  // ilike ignores case and "*" stands for any run of characters, so "*ANNA*" finds "Anna Bau".
  // workspaces(count) returns one aggregate row, not the areas themselves.
  r = server_->call("GET", "/rest/v1/unternehmen?select=name,workspaces(count)&name=ilike.*ANNA*", kAnna);
  EXPECT_EQ(r.body, R"([{"name":"Anna Bau","workspaces":[{"count":1}]}])");
}

TEST_F(RestApi, AMemberOfOneAreaNeverReachesAnother) {
  // Reading, counting and embedding.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?id=eq." + role_b_, kAnna).body, "[]");
  Reply count =
      server_->call("GET", "/rest/v1/roles?select=id&workspace_id=not.is.null", kAnna, "", {{"Prefer", "count=exact"}});
  // Shipped roles have no workspace_id, so this filter leaves only Anna's own role. One row gives
  // the range 0-0 and a total of 1. A leak of Bert's role would make the total 2.
  EXPECT_EQ(count.headers["content-range"], "0-0/1");
  EXPECT_EQ(server_->call("GET", "/rest/v1/workspaces?id=eq." + area_b_, kAnna).body, "[]");
  // Filtering by Bert's company id returns nothing at all, rather than his company with an empty
  // embed.
  EXPECT_EQ(server_->call("GET", "/rest/v1/unternehmen?select=id,workspaces(id)&id=eq." + company_b_, kAnna).body,
            "[]");
  Reply embedded = server_->call("GET", "/rest/v1/roles?select=key,workspaces(name)&key=eq.buch", kAnna);
  // The role embeds its area as a single object, not an array. Only Anna's "buch" role comes back,
  // even though Bert has one with the same key.
  EXPECT_EQ(embedded.body, R"([{"key":"buch","workspaces":{"name":"Anna Bau"}}])");

  // Updating and deleting another area's rows touches nothing.
  Reply patch = server_->call("PATCH", "/rest/v1/roles?id=eq." + role_b_, kAnna, R"({"name":"gekapert"})",
                              {{"Prefer", "return=representation"}});
  // A write that matches no visible row is answered with 200 and an empty array, not an error. The
  // caller cannot tell a foreign row from a missing one.
  EXPECT_EQ(patch.status, 200);
  EXPECT_EQ(patch.body, "[]");
  Reply del =
      server_->call("DELETE", "/rest/v1/roles?id=eq." + role_b_, kAnna, "", {{"Prefer", "return=representation"}});
  EXPECT_EQ(del.body, "[]");
  // The check is done as Bert, the only one who can see the row; it proves that neither the PATCH
  // nor the DELETE reached it.
  Reply still = server_->call("GET", "/rest/v1/roles?select=name&id=eq." + role_b_, kBert);
  EXPECT_EQ(still.body, R"([{"name":"Buchhaltung B"}])");

  // Writing a row into another area, or moving one there, is refused.
  Reply insert = server_->call("POST", "/rest/v1/roles", kAnna,
                               Json{{"key", "x"}, {"name", "x"}, {"workspace_id", area_b_}}.dump());
  // Inserting a row whose workspace_id is an area the caller does not belong to is refused with
  // 403 and an error code, unlike the silent empty answers to foreign updates above.
  EXPECT_EQ(insert.status, 403);
  EXPECT_EQ(insert.json()["code"], "42501");
  // Anna tries to move her own membership row into Bert's area. The new workspace_id is checked
  // and refused just like an insert.
  Reply move = server_->call("PATCH", "/rest/v1/workspace_members?user_id=eq." + kAnna, kAnna,
                             Json{{"workspace_id", area_b_}}.dump());
  EXPECT_EQ(move.json()["code"], "42501");

  // The shipped roles are shared for reading only.
  EXPECT_EQ(server_
                ->call("PATCH", "/rest/v1/roles?key=eq.owner", kBert, R"({"name":"gekapert"})",
                       {{"Prefer", "return=representation"}})
                .body,
            "[]");
  // kStranger belongs to no area at all, yet still may not delete a shipped role.
  EXPECT_EQ(
      server_->call("DELETE", "/rest/v1/roles?key=eq.guest", kStranger, "", {{"Prefer", "return=representation"}}).body,
      "[]");
  // The shipped owner role still carries its original name after the rename attempt above.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=name&key=eq.owner", kAnna).body, R"([{"name":"Inhaber"}])");

  // A signed-in stranger sees nothing but the shipped roles; without sign-in, nothing.
  EXPECT_EQ(server_->call("GET", "/rest/v1/workspaces", kStranger).body, "[]");
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key&workspace_id=not.is.null", kStranger).body, "[]");
  // Without a user the read gives an empty list, while the write below is rejected outright with
  // 401.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles").body, "[]");
  EXPECT_EQ(server_->call("POST", "/rest/v1/roles", "", R"({"key":"x","name":"x"})").status, 401);
}

TEST_F(RestApi, ColumnRulesAndUpserts) {
  // The id is the server's to assign. A client-supplied id, even one that is not a valid id,
  // refuses the whole insert with 403.
  Reply server_set = server_->call("POST", "/rest/v1/roles", kAnna,
                                   Json{{"id", "abc"}, {"key", "x"}, {"name", "x"}, {"workspace_id", area_a_}}.dump());
  EXPECT_EQ(server_set.status, 403);
  // created_at is a server-managed column, so changing it is refused with a permission code. A
  // column that does not exist gives a different, schema code below.
  EXPECT_EQ(
      server_->call("PATCH", "/rest/v1/roles?id=eq." + role_a_, kAnna, R"({"created_at":"2000-01-01"})").json()["code"],
      "42501");
  EXPECT_EQ(server_->call("PATCH", "/rest/v1/roles?id=eq." + role_a_, kAnna, R"({"nonsense":1})").json()["code"],
            "PGRST204");

  // Upsert by id: merge changes the row, ignore leaves it.
  Json row = {{"id", role_a_}, {"key", "buch"}, {"name", "Buchhaltung neu"}, {"workspace_id", area_a_}};
  // on_conflict=id makes the POST an upsert on an existing row. merge-duplicates overwrites its
  // columns and returns the merged name with status 201.
  Reply merged = server_->call("POST", "/rest/v1/roles?on_conflict=id&select=name", kAnna, row.dump(),
                               {{"Prefer", "resolution=merge-duplicates,return=representation"}});
  EXPECT_EQ(merged.status, 201) << merged.body;
  EXPECT_EQ(merged.body, R"([{"name":"Buchhaltung neu"}])");
  row["name"] = "ignoriert";
  // The answer is not checked. The GET below shows that ignore-duplicates left the earlier name
  // "Buchhaltung neu" in place.
  server_->call("POST", "/rest/v1/roles?on_conflict=id", kAnna, row.dump(),
                {{"Prefer", "resolution=ignore-duplicates"}});
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=name&id=eq." + role_a_, kAnna).body,
            R"([{"name":"Buchhaltung neu"}])");
  // An upsert may not take over another area's row.
  Json foreign = {{"id", role_b_}, {"key", "buch"}, {"name", "meins"}, {"workspace_id", area_a_}};
  // The row keeps role_b_'s id but claims Anna's area. Merging into a row of another area is
  // refused rather than moving it.
  EXPECT_EQ(server_
                ->call("POST", "/rest/v1/roles?on_conflict=id", kAnna, foreign.dump(),
                       {{"Prefer", "resolution=merge-duplicates"}})
                .json()["code"],
            "42501");
}

TEST_F(RestApi, ErrorsAreJsonWithTheirCodes) {
  // Each case pairs a request with the HTTP status and JSON error code it must produce. Every case
  // is sent as Anna, with the given headers.
  struct Case {
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
    std::string code;
  } cases[] = {
      {"GET", "/rest/v1/gibtsnicht", "", {}, 404, "PGRST205"},
      {"GET", "/rest/v1/roles?select=nope", "", {}, 400, "42703"},
      {"GET", "/rest/v1/roles?nope=eq.1", "", {}, 400, "42703"},
      {"GET", "/rest/v1/roles?order=nope.asc", "", {}, 400, "42703"},
      {"GET", "/rest/v1/roles?select=key,unrelated(*)", "", {}, 400, "PGRST200"},
      {"GET", "/rest/v1/roles?or=(key.eq.a,key.eq.b", "", {}, 400, "PGRST100"},
      {"GET", "/rest/v1/roles?limit=-1", "", {}, 400, "PGRST100"},
      {"GET", "/rest/v1/roles?key=eq.nie", "", {{"Accept", "application/vnd.pgrst.object+json"}}, 406, "PGRST116"},
      {"GET", "/rest/v1/roles?key=neq.nie", "", {{"Accept", "application/vnd.pgrst.object+json"}}, 406, "PGRST116"},
      {"POST", "/rest/v1/roles", "{kaputt", {}, 400, "PGRST102"},
      {"POST", "/rest/v1/rpc/gibtsnicht", "{}", {}, 404, "PGRST202"},
      {"POST", "/rest/v1/rpc/schema_stand", R"({"p_falsch":1})", {}, 404, "PGRST202"},
  };
  for (const auto& c : cases) {
    Reply r = server_->call(c.method, c.target, kAnna, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.target << " " << r.body;
    EXPECT_EQ(r.json()["code"], c.code) << c.target << " " << r.body;
    EXPECT_TRUE(r.json().contains("message")) << c.target;
  }
  // http_request sends no apikey or token at all, unlike server_->call, and gets 401.
  Reply no_key = http_request(server_->port(), "GET", "/rest/v1/roles");
  EXPECT_EQ(no_key.status, 401);
  // With a valid anon key but a malformed bearer token, the token is what fails. That gives 401
  // with its own code, not the missing-key answer.
  Reply bad_token = http_request(server_->port(), "GET", "/rest/v1/roles",
                                 {{"apikey", server_->instance().keys.anon_key}, {"Authorization", "Bearer a.b.c"}});
  EXPECT_EQ(bad_token.status, 401);
  EXPECT_EQ(bad_token.json()["code"], "PGRST301");
}

// Each target carries percent-encoded values that must reach the database as literal data. The
// tests only demand a clean 200 with no rows or a 400, never a match or a server error.
TEST_F(RestApi, HostileInputStaysData) {
  const char* hostile[] = {
      "/rest/v1/roles?key=eq.x%27%3B%20DROP%20TABLE%20roles%3B--",
      "/rest/v1/roles?name=eq.%22%29%20OR%201%3D1%20--",
      "/rest/v1/roles?select=key&or=(key.eq.%22a,b%22,name.like.*%2F%2A*)",
      "/rest/v1/roles?key=eq.%FF%FE",
      "/rest/v1/roles?key=in.(%FF,a)",
  };
  for (const char* target : hostile) {
    Reply r = server_->call("GET", target, kAnna);
    // A 400 is accepted for values the parser rejects, such as invalid byte sequences. Any 200
    // must match nothing.
    EXPECT_TRUE(r.status == 200 || r.status == 400) << target << " " << r.body;
    if (r.status == 200) {
      EXPECT_EQ(r.body, "[]") << target;
    }
  }
  // "%" and "_" keep their LIKE meaning, as on the wire; they match, they do not break out.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key&key=ilike.*%25_%25*", kAnna).json().size(), 5u);
  // "_" matches exactly one character, so "ow_er" finds "owner".
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key&key=like.ow_er", kAnna).body, R"([{"key":"owner"}])");

  std::string in = "/rest/v1/roles?select=key&key=in.(owner";
  // Starting at 1 and stopping before 10000 adds 9999 items; with "owner" the list holds 10000.
  for (int i = 1; i < 10000; ++i) in += ",k" + std::to_string(i);  // 10 000 items
  in += ")";
  EXPECT_EQ(server_->call("GET", in, kAnna).body, R"([{"key":"owner"}])");
  // The same plain query answers normally after the very long one, so the big list left the server
  // working.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key&key=eq.owner", kAnna).body, R"([{"key":"owner"}])");
  // Spaces arrive form-encoded as '+', a real plus as %2B.
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key&name=eq.Buchhaltung+B", kBert).body, R"([{"key":"buch"}])");
}

// PostgreSQL would store "Nul" for "Nul\u0000l", SQLite the whole text: both refuse it
// alike, on every way in, and nothing is written.
TEST_F(RestApi, TextWithANulCharacterIsRefusedOnEveryPath) {
  // The second case is a two-row batch in which only the second row has a NUL. The whole batch
  // must be refused, so the valid "ok" row is not written either.
  struct Case {
    std::string method, target, body;
  } cases[] = {
      {"POST", "/rest/v1/roles", R"({"key":"nul","name":"Nul\u0000l","workspace_id":")" + area_a_ + "\"}"},
      {"POST", "/rest/v1/roles",
       R"([{"key":"ok","name":"ok","workspace_id":")" + area_a_ +
           R"("},{"key":"nul","name":"\u0000","workspace_id":")" + area_a_ + "\"}]"},
      {"PATCH", "/rest/v1/roles?id=eq." + role_a_, R"({"name":"Buch\u0000haltung"})"},
      {"GET", "/rest/v1/roles?name=eq.Nul%00l", ""},
      {"POST", "/rest/v1/rpc/create_unternehmen", R"({"p_name":"Nul\u0000l GmbH"})"},
  };
  // Snapshots taken before the cases, compared afterwards, show that no request wrote anything,
  // including the partly valid batch and the company procedure.
  const std::string before = server_->call("GET", "/rest/v1/roles?select=key,name&order=key", kAnna).body;
  const size_t companies = server_->call("GET", "/rest/v1/unternehmen?select=id", kAnna).json().size();
  for (const auto& c : cases) {
    Reply r = server_->call(c.method, c.target, kAnna, c.body);
    EXPECT_EQ(r.status, 400) << c.method << " " << c.target << " " << r.body;
    EXPECT_EQ(r.json()["code"], "22021") << c.target;
    EXPECT_EQ(r.json()["message"], "Text darf kein Nullzeichen (\\u0000) enthalten.") << c.target;
  }
  EXPECT_EQ(server_->call("GET", "/rest/v1/roles?select=key,name&order=key", kAnna).body, before);
  EXPECT_EQ(server_->call("GET", "/rest/v1/unternehmen?select=id", kAnna).json().size(), companies);
}

TEST_F(RestApi, PreferencesMergeChangedKeysForTheCallerOnly) {
  // set_ui_pref merges the patch into the caller's stored preferences and answers with the merged
  // result.
  Reply first =
      server_->call("POST", "/rest/v1/rpc/set_ui_pref", kAnna, R"({"p_patch": {"gewinn.zeitraum": "monat", "x": 1}})");
  EXPECT_EQ(first.status, 200) << first.body;
  // A null value removes key "x", "y" is added, and "gewinn.zeitraum" from the first call is kept.
  // A dotted key is stored as one flat key.
  Reply second = server_->call("POST", "/rest/v1/rpc/set_ui_pref", kAnna, R"({"p_patch": {"x": null, "y": [1, 2]}})");
  EXPECT_EQ(second.json(), Json::parse(R"({"gewinn.zeitraum": "monat", "y": [1, 2]})"));
  // The profile row holds exactly what the procedure returned, so the reply is the stored state,
  // not just an echo.
  EXPECT_EQ(server_->call("GET", "/rest/v1/profiles?select=ui_prefs&id=eq." + kAnna, kAnna).json()[0]["ui_prefs"],
            second.json());
  EXPECT_EQ(server_->call("POST", "/rest/v1/rpc/set_ui_pref", "", R"({"p_patch": {}})").status, 401);
  // p_patch must be a JSON object; a number is refused with a parameter-value code.
  EXPECT_EQ(server_->call("POST", "/rest/v1/rpc/set_ui_pref", kAnna, R"({"p_patch": 5})").json()["code"], "22023");
}

TEST_F(RestApi, ServerFunctionsAnswerSignedInPeople) {
  Json request = {{"zeilen", {{"A", "B * 1000"}}}, {"werte", {{"B", "5,152133333"}}}, {"ziel", "A"}};
  Reply r = server_->call("POST", "/functions/v1/formel-auswerten", kAnna, request.dump());
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.json().contains("wert")) << r.body;
  EXPECT_EQ(server_->call("POST", "/functions/v1/formel-auswerten", "", request.dump()).status, 401);
  Reply unknown = server_->call("POST", "/functions/v1/gibtsnicht", kAnna, "{}");
  EXPECT_EQ(unknown.status, 404);
  // An unknown function answers with an "error" key, not the "code" and "message" body of REST
  // errors.
  EXPECT_TRUE(unknown.json().contains("error"));
}

TEST_F(RestApi, ProceduresAndTheInterfaceHeaders) {
  // No user is given; this procedure answers anyone, and its result is a JSON string of four
  // characters.
  Reply level = server_->call("GET", "/rest/v1/rpc/schema_stand");
  EXPECT_EQ(level.status, 200);
  EXPECT_EQ(level.json().get<std::string>().size(), 4u);

  // An arbitrary path outside the API is answered with 200 and a page carrying the security
  // headers checked below.
  Reply page = http_request(server_->port(), "GET", "/irgendeine/route");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers["x-frame-options"], "DENY");
  EXPECT_NE(page.headers["content-security-policy"].find("default-src 'self'"), std::string::npos);
  // The password range service is reachable from the page by default.
  EXPECT_NE(page.headers["content-security-policy"].find("https://api.pwnedpasswords.com"), std::string::npos);
  EXPECT_EQ(page.headers["strict-transport-security"], "max-age=63072000; includeSubDomains; preload");
  Reply version = http_request(server_->port(), "GET", "/fassung.json");
  EXPECT_TRUE(version.json().contains("version"));
  EXPECT_TRUE(version.json().contains("gebaut"));
  // The version document also hands out the anon key, so a client can read it before it has any
  // key.
  EXPECT_EQ(version.json()["apikey"], server_->instance().keys.anon_key);

  // A preflight from an allowed origin gets 204, and that origin is echoed back, not a wildcard.
  Reply preflight = http_request(server_->port(), "OPTIONS", "/rest/v1/roles",
                                 {{"Origin", "http://app.test"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers["access-control-allow-origin"], "http://app.test");
  Reply refused = http_request(server_->port(), "OPTIONS", "/rest/v1/roles", {{"Origin", "http://evil.test"}});
  EXPECT_EQ(refused.status, 403);
  // The desktop program's interface reaches the API and the version facts.
  Reply desktop = http_request(server_->port(), "OPTIONS", "/rest/v1/roles",
                               {{"Origin", "velkor://app"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(desktop.headers["access-control-allow-origin"], "velkor://app");
  Reply desktop_version = http_request(server_->port(), "GET", "/fassung.json", {{"Origin", "velkor://app"}});
  EXPECT_EQ(desktop_version.headers["access-control-allow-origin"], "velkor://app");
  // For an origin that is not allowed, the header is left out entirely rather than set to some
  // other value.
  EXPECT_EQ(http_request(server_->port(), "GET", "/fassung.json", {{"Origin", "http://evil.test"}})
                .headers.count("access-control-allow-origin"),
            0u);
  EXPECT_EQ(http_request(server_->port(), "GET", "/health").json()["status"], "ok");
}

}  // namespace
}  // namespace velkor::testing
