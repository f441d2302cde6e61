// The vault over HTTP with real sign-ins: set-up, unlocking by password and by
// emergency code with the per-account lockout, the lock guard in front of protected
// tables, procedures and files, closing by itself on the server's clock, locking
// everywhere, the closing policy under the areas' rule, and the account-password proof.
#include <gtest/gtest.h>

#include "common/crypto.h"
#include "common/encoding.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

using namespace std::chrono_literals;

// The fixed instant the test clock starts from, so every time in these tests is counted from a
// known point.
const auto kStart = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

// Base64 of fresh random bytes; each call gives new values, so two Ways never share a key by
// construction of the test.
std::string b64(size_t bytes) { return base64_encode(random_bytes(bytes)); }
// Hashes the base64 text itself, not the decoded bytes, and gives 64 lower-case hex characters.
std::string verifier(const std::string& auth_key) { return hex_encode(sha256(auth_key)); }

// What the page would send for one way: its authKey stays with the test.
struct Way {
  // Default sizes: a 16-byte salt, a 32-byte auth key and a 60-byte wrapped key; the bad set-up
  // cases use 15 and 44 bytes to be refused.
  std::string salt = b64(16);
  std::string auth_key = b64(32);
  std::string wrapped = b64(60);
  // The per-way record sent to the server; the auth key goes only through its verifier.
  Json record() const { return Json{{"salt", salt}, {"verifier", verifier(auth_key)}, {"umhuellter_mk", wrapped}}; }
};

// An account made for a test; tokens[i] belongs to sessions[i], and renew depends on that pairing.
struct Person {
  std::string id;
  std::vector<std::string> sessions;
  std::string password;
  std::vector<std::string> tokens;  // one per sign-in
  std::string area;
};

// Each test gets its own server with test faults on and a fixed clock, plus one password way and
// ten code ways generated for that test.
class Vault : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestServer>([](Settings& s) {
      s.test_faults = true;
      s.test_clock = kStart;
    });
  }

  // Tests move the server's time with this clock instead of sleeping.
  FixedClock& clock() { return *server_->instance().test_clock; }

  // Creates the account and its sessions directly through the accounts service in one write
  // transaction, then, over HTTP with the first sign-in, creates a company and reads back the id
  // of its workspace.
  Person person(const std::string& email, const std::string& password, int sign_ins = 2) {
    Person p;
    p.password = password;
    auto& inst = server_->instance();
    Status st = inst.database->write([&](db::Session& s) -> Status {
      auto user = inst.accounts->create_user(s, email, password, "Testperson", false);
      if (!user) return user.error();
      p.id = user->id;
      for (int i = 0; i < sign_ins; ++i) {
        auto session = inst.accounts->start_session(s, p.id, "", "");
        if (!session) return session.error();
        p.sessions.push_back(session->session_id);
        p.tokens.push_back(inst.accounts->access_token(*user, session->session_id));
      }
      return ok_status();
    });
    EXPECT_TRUE(st) << st.error().message;
    EXPECT_EQ(rpc(p.tokens[0], "create_unternehmen", {{"p_name", "Firma " + email}}).status, 200);
    // Takes the first workspace row, relying on the new account seeing only the area it just
    // created.
    p.area = get(p.tokens[0], "workspaces?select=id").json().at(0)["id"].get<std::string>();
    return p;
  }

  // Fresh access tokens for the same sign-ins (tokens live an hour on the moved clock).
  void renew(Person& p) {
    auto& inst = server_->instance();
    // Only new tokens are issued, so a read transaction suffices; each token keeps its session, so
    // the vault state of that sign-in is kept.
    Status st = inst.database->read([&](db::Session& s) -> Status {
      auto user = inst.accounts->user_by_id(s, p.id);
      if (!user) return user.error();
      for (size_t i = 0; i < p.sessions.size(); ++i) p.tokens[i] = inst.accounts->access_token(**user, p.sessions[i]);
      return ok_status();
    });
    ASSERT_TRUE(st);
  }

  // Builds its own headers because these tokens come from started sessions, whose vault state is
  // per sign-in, while TestServer::token_for signs no session id.
  Reply call(const std::string& token, const std::string& method, const std::string& target,
             const std::string& body = "") {
    std::vector<std::pair<std::string, std::string>> headers = {{"apikey", server_->instance().keys.anon_key},
                                                                {"Authorization", "Bearer " + token}};
    if (!body.empty()) headers.emplace_back("Content-Type", "application/json");
    return http_request(server_->port(), method, target, headers, body);
  }
  Reply rpc(const std::string& token, const std::string& name, const Json& body = Json::object()) {
    return call(token, "POST", "/rest/v1/rpc/" + name, body.dump());
  }
  Reply get(const std::string& token, const std::string& query) { return call(token, "GET", "/rest/v1/" + query); }
  // tresor_vorbereitung answers an array; its first element holds fields such as hat_tresor,
  // offen, salt and schluessel_id.
  Json state(const std::string& token) { return rpc(token, "tresor_vorbereitung").json().at(0); }

  // A valid set-up: argon2id with m 65536, t 3, p 1, an idle time of 900 s, ten code records and
  // no p_notschluessel; the bad set-up test spoils one field at a time.
  Json setup_body() {
    Json codes = Json::array();
    for (const Way& c : codes_) codes.push_back(c.record());
    return Json{{"p_salt", password_.salt},
                {"p_verifier", verifier(password_.auth_key)},
                {"p_umhuellter_mk", password_.wrapped},
                {"p_kdf", "argon2id"},
                {"p_kdf_params", {{"m", 65536}, {"t", 3}, {"p", 1}}},
                {"p_leerlauf_s", 900},
                {"p_notfall", codes},
                {"p_notschluessel", nullptr}};
  }
  // ASSERT_EQ in a helper only returns from the helper; the calling test goes on.
  void set_up_vault(const Person& p) { ASSERT_EQ(rpc(p.tokens[0], "tresor_einrichten", setup_body()).status, 200); }

  Json unlock(const std::string& token, const std::string& way, const std::string& auth_key) {
    Reply r = rpc(token, "tresor_entsperren", {{"p_schluessel_id", way}, {"p_auth_key", auth_key}});
    // A wrong key still answers 200; the refusal is in the body's ok and grund fields.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json().at(0);
  }
  Json open_with_password(const std::string& token, const std::string& auth_key) {
    // The password way's id comes from the state's schluessel_id.
    return unlock(token, state(token)["schluessel_id"].get<std::string>(), auth_key);
  }
  // The page's way with a typed code: every code way in order, until one opens or locks.
  Json open_with_code(const std::string& token, const std::string& auth_key_of_typed_code) {
    Json last;
    // Tries the same typed key on every code way in list order; without a hit or lockout it
    // returns the last answer, e.g. falsch from the tenth way.
    for (const Json& w : rpc(token, "tresor_wege", {{"p_weg", "wiederherstellung"}}).json()) {
      last = unlock(token, w["id"], auth_key_of_typed_code);
      if (last["ok"] == true || last["grund"] == "gesperrt") return last;
    }
    return last;
  }
  int64_t failures(const std::string& key) {
    int64_t n = 0;
    Status st = server_->instance().database->read([&](db::Session& s) -> Status {
      // Keys look like "tresor:<user id>" or "konto:<email>"; a missing row counts as zero
      // failures.
      auto r = s.query("SELECT failures FROM auth_attempts WHERE key = ?1", {key});
      if (!r) return r.error();
      if (!r->rows.empty()) n = std::get<int64_t>(r->rows[0][0]);
      return ok_status();
    });
    EXPECT_TRUE(st);
    return n;
  }
  static bool locked_refusal(const Reply& r) {
    // Both the code 42501 and the word tresor_zwang must appear in a 403 body for a refusal to
    // count as the lock guard's.
    return r.status == 403 && r.body.find("42501") != std::string::npos &&
           r.body.find("tresor_zwang") != std::string::npos;
  }

  std::unique_ptr<TestServer> server_;
  Way password_;
  // Ten codes, the number a set-up needs; the nine-code case is refused.
  std::vector<Way> codes_ = std::vector<Way>(10);
};

TEST_F(Vault, SetUpOpensThisSignInAndUnlockAnswersTheWrappedKeyOfTheMatchingWay) {
  Person p = person("anna@example.org", "anmelde-passwort");
  Json before = state(p.tokens[0]);
  EXPECT_EQ(before["hat_tresor"], false);
  EXPECT_EQ(before["pflicht"], false);
  set_up_vault(p);

  Json mine = state(p.tokens[0]);
  EXPECT_EQ(mine["hat_tresor"], true);
  EXPECT_EQ(mine["offen"], true);
  EXPECT_EQ(mine["codes_offen"], 10);
  EXPECT_EQ(mine["salt"], password_.salt);
  EXPECT_EQ(mine["kdf"], "argon2id");
  EXPECT_EQ(mine["kdf_params"], (Json{{"m", 65536}, {"t", 3}, {"p", 1}}));
  // Set-up opens only sign-in 0, the one that made it.
  EXPECT_EQ(state(p.tokens[1])["offen"], false) << "another sign-in stays closed";

  Json wrong = open_with_password(p.tokens[1], b64(32));
  EXPECT_EQ(wrong["ok"], false);
  EXPECT_EQ(wrong["grund"], "falsch");
  EXPECT_TRUE(wrong["umhuellter_mk"].is_null());
  // An unknown way id is reported as unbekannt even with the right password key.
  EXPECT_EQ(unlock(p.tokens[1], "00000000-0000-4000-8000-0000000000ff", password_.auth_key)["grund"], "unbekannt");

  Json right = open_with_password(p.tokens[1], password_.auth_key);
  EXPECT_EQ(right["ok"], true);
  EXPECT_EQ(right["umhuellter_mk"], password_.wrapped);
  EXPECT_EQ(rpc(p.tokens[1], "tresor_offen").json(), true);

  // A second set-up is refused and changes nothing.
  Reply again = rpc(p.tokens[0], "tresor_einrichten", setup_body());
  EXPECT_EQ(again.status, 400);
  EXPECT_NE(again.body.find("schon ein Master-Passwort"), std::string::npos);
  // The unchanged salt shows the refused second set-up wrote nothing.
  EXPECT_EQ(state(p.tokens[0])["salt"], mine["salt"]);
}

TEST_F(Vault, ADeviceWayIsTaughtOnlyWhileOpenAndOpensLikeAnyOther) {
  Person p = person("jana@example.org", "pw");
  set_up_vault(p);
  Way device;
  // A device way carries a 32-byte salt instead of the default 16.
  device.salt = b64(32);  // the PRF salt
  Json body{{"p_weg", "geraet"},
            {"p_salt", device.salt},
            {"p_verifier", verifier(device.auth_key)},
            {"p_umhuellter_mk", device.wrapped},
            {"p_bezeichnung", "Browser auf diesem Geraet"},
            {"p_passkey_id", "Y3JlZA"},
            {"p_rp_id", "velkor.example"}};
  // Sign-in 1 is closed, so the lock guard refuses; sign-in 0 is open since set-up.
  EXPECT_TRUE(locked_refusal(rpc(p.tokens[1], "tresor_weg_hinzufuegen", body))) << "a closed sign-in teaches nothing";
  Reply taught = rpc(p.tokens[0], "tresor_weg_hinzufuegen", body);
  ASSERT_EQ(taught.status, 200) << taught.body;
  Json devices = state(p.tokens[1])["geraete"];
  ASSERT_EQ(devices.size(), 1u);
  // The answer to tresor_weg_hinzufuegen is the new way's id, which the state then lists under
  // geraete.
  EXPECT_EQ(devices[0]["id"], taught.json());
  EXPECT_EQ(devices[0]["rp_id"], "velkor.example");
  EXPECT_EQ(devices[0]["salt"], device.salt);
  Json opened = unlock(p.tokens[1], taught.json().get<std::string>(), device.auth_key);
  EXPECT_EQ(opened["ok"], true);
  EXPECT_EQ(opened["umhuellter_mk"], device.wrapped);
}

TEST_F(Vault, BadSetUpIsRefusedInGermanAndStoresNothing) {
  Person p = person("bert@example.org", "pw");
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
  };
  // Each case spoils one field of a valid body; "ABCDEF" plus 58 zeros has the 64-character length
  // of a hex SHA-256 but uses capitals.
  const Case cases[] = {
      {"malformed base64", [](Json& b) { b["p_salt"] = "kein*base64=="; }},
      {"salt of the wrong length", [](Json& b) { b["p_salt"] = b64(15); }},
      {"verifier in capitals", [](Json& b) { b["p_verifier"] = "ABCDEF" + std::string(58, '0'); }},
      {"wrapped key too short", [](Json& b) { b["p_umhuellter_mk"] = b64(44); }},
      {"nine codes", [](Json& b) { b["p_notfall"].erase(b["p_notfall"].begin()); }},
      {"a broken code", [](Json& b) { b["p_notfall"][3]["salt"] = "@@@"; }},
      {"another kdf", [](Json& b) { b["p_kdf"] = "scrypt"; }},
      {"weak kdf parameters", [](Json& b) { b["p_kdf_params"]["m"] = 8; }},
  };
  for (const Case& c : cases) {
    Json body = setup_body();
    c.spoil(body);
    Reply r = rpc(p.tokens[0], "tresor_einrichten", body);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    // The message must contain a space, i.e. read as a sentence rather than a bare code.
    EXPECT_TRUE(r.json().value("message", "").find(" ") != std::string::npos) << c.what;
  }
  EXPECT_EQ(state(p.tokens[0])["hat_tresor"], false);
  // An unknown way kind and a non-base64 auth key are also refused with 400.
  EXPECT_EQ(rpc(p.tokens[0], "tresor_wege", {{"p_weg", "irgendwas"}}).status, 400);
  EXPECT_EQ(rpc(p.tokens[0], "tresor_entsperren", {{"p_schluessel_id", "x"}, {"p_auth_key", "nicht base64"}}).status,
            400);
}

TEST_F(Vault, OneMistypedCodeIsOneFailureAndFailuresCountPerAccount) {
  Person p = person("clara@example.org", "pw", 3);
  set_up_vault(p);
  const std::string key = "tresor:" + p.id;

  // A typo tries all ten code ways: one failure, not ten.
  EXPECT_EQ(open_with_code(p.tokens[1], b64(32))["grund"], "falsch");
  EXPECT_EQ(failures(key), 1);
  EXPECT_EQ(open_with_code(p.tokens[1], b64(32))["grund"], "falsch");
  EXPECT_EQ(failures(key), 2);
  // Other sign-ins of the same account add to the same count.
  EXPECT_EQ(open_with_password(p.tokens[2], b64(32))["grund"], "falsch");
  EXPECT_EQ(open_with_code(p.tokens[2], b64(32))["grund"], "falsch");
  // Sign-in 2 adds one failure for the password and one for its pass over the code ways: 2 + 2 =
  // 4.
  EXPECT_EQ(failures(key), 4);
  // The fifth typo locks; the next pass is refused at its start with the waiting time.
  EXPECT_EQ(open_with_code(p.tokens[1], b64(32))["grund"], "falsch");
  EXPECT_EQ(failures(key), 5);
  Json locked = open_with_code(p.tokens[1], b64(32));
  EXPECT_EQ(locked["grund"], "gesperrt");
  // Once locked, the pass stops at its first way and reports a wait of 60 seconds.
  EXPECT_EQ(locked["wartesekunden"], 60);
  // While locked even the right key is not looked at.
  Json still = open_with_password(p.tokens[2], password_.auth_key);
  EXPECT_EQ(still["grund"], "gesperrt");
  EXPECT_GT(still["wartesekunden"].get<int>(), 0);

  // 61 s carries the clock past the 60-second lock.
  clock().advance(61s);
  // A right code is reached on its own way although the pass began with a counted miss.
  // It opens once: it leaves the list, and the same code again is wrong.
  Json opened = open_with_code(p.tokens[1], codes_[4].auth_key);
  EXPECT_EQ(opened["ok"], true);
  EXPECT_EQ(opened["umhuellter_mk"], codes_[4].wrapped);
  // A success sets the account's failure count back to zero.
  EXPECT_EQ(failures(key), 0);
  // The used code leaves the list: 10 − 1 = 9 remain.
  EXPECT_EQ(state(p.tokens[1])["codes_offen"], 9);
  EXPECT_EQ(open_with_code(p.tokens[2], codes_[4].auth_key)["grund"], "falsch");
  EXPECT_EQ(open_with_code(p.tokens[2], codes_[5].auth_key)["ok"], true);
}

TEST_F(Vault, ClosedVaultRefusesProtectedDataButNotTheFrame) {
  Person p = person("dora@example.org", "pw");
  set_up_vault(p);
  const std::string& closed = p.tokens[1];
  const std::string& open = p.tokens[0];
  // Uploaded through the open sign-in so the closed one has a file to be refused.
  Reply upload = call(open, "POST", "/storage/v1/object/documents/" + p.area + "/brief.txt", "inhalt");
  ASSERT_EQ(upload.status, 200) << upload.body;

  EXPECT_TRUE(locked_refusal(get(closed, "contacts?select=id")));
  // Nor through an unprotected table: embedded, filtered or ordered by a protected one.
  EXPECT_TRUE(locked_refusal(get(closed, "workspaces?select=id,contacts(id)")));
  EXPECT_TRUE(locked_refusal(get(closed, "workspaces?select=id,contacts!inner(id)&contacts.first_name=eq.X")));
  EXPECT_TRUE(locked_refusal(call(closed, "POST", "/rest/v1/contacts", Json{{"first_name", "X"}}.dump())));
  EXPECT_TRUE(locked_refusal(rpc(closed, "papierkorb", {{"p_workspace_id", p.area}})));
  EXPECT_TRUE(locked_refusal(call(closed, "GET", "/storage/v1/object/documents/" + p.area + "/brief.txt")));
  // Functions answer 403 with tresor_zwang, so they are checked without locked_refusal's code
  // match.
  Reply function = call(closed, "POST", "/functions/v1/formel-auswerten", "{}");
  EXPECT_EQ(function.status, 403);
  EXPECT_NE(function.body.find("tresor_zwang"), std::string::npos);
  // The frame and the lock screen keep working.
  EXPECT_EQ(get(closed, "workspaces?select=id").status, 200);
  EXPECT_EQ(get(closed, "profiles?select=id").status, 200);
  EXPECT_EQ(rpc(closed, "set_ui_pref", {{"p_patch", {{"a", 1}}}}).status, 200);
  EXPECT_EQ(rpc(closed, "tresor_offen").json(), false);

  EXPECT_EQ(get(open, "contacts?select=id").status, 200);
  // Unlocking the closed sign-in makes the same token reach protected data at once.
  ASSERT_EQ(open_with_password(closed, password_.auth_key)["ok"], true);
  EXPECT_EQ(get(closed, "contacts?select=id").status, 200);
  EXPECT_EQ(get(closed, "workspaces?select=id,contacts(id)").status, 200);
  EXPECT_EQ(rpc(closed, "papierkorb", {{"p_workspace_id", p.area}}).status, 200);
  EXPECT_EQ(call(closed, "GET", "/storage/v1/object/documents/" + p.area + "/brief.txt").body, "inhalt");

  // Locking this sign-in leaves the other one open.
  EXPECT_EQ(rpc(closed, "tresor_sperren").json(), true);
  EXPECT_TRUE(locked_refusal(get(closed, "contacts?select=id")));
  EXPECT_EQ(get(open, "contacts?select=id").status, 200);
}

TEST_F(Vault, AccountsWithoutVaultAreUnguardedUnlessTheirAreaRequiresOne) {
  Person p = person("emil@example.org", "pw", 1);
  EXPECT_EQ(get(p.tokens[0], "contacts?select=id").status, 200);
  // The area requires a vault through its settings, with the value stored as the string "true".
  server_->sql("UPDATE workspaces SET settings = '{\"tresor_pflicht\":\"true\"}' WHERE id = '" + p.area + "'");
  EXPECT_EQ(state(p.tokens[0])["pflicht"], true);
  EXPECT_TRUE(locked_refusal(get(p.tokens[0], "contacts?select=id")));
  set_up_vault(p);  // the set-up itself stays reachable and opens this sign-in
  EXPECT_EQ(get(p.tokens[0], "contacts?select=id").status, 200);
}

TEST_F(Vault, ClosesFourHoursAfterOpeningAndAfterTheIdleTimeWithoutHeartbeat) {
  Person p = person("frida@example.org", "pw", 1);
  set_up_vault(p);  // opened now, idle time 900 s
  std::string& t = p.tokens[0];
  auto open_now = [&] { return rpc(t, "tresor_offen").json().get<bool>(); };

  // Idle: 900 s plus two minutes' grace without unlock or heartbeat.
  clock().advance(1019s);
  EXPECT_TRUE(open_now());
  clock().advance(2s);
  EXPECT_FALSE(open_now());
  // A heartbeat on a closed vault answers false and does not reopen it.
  EXPECT_EQ(rpc(t, "tresor_lebt").json(), false);
  EXPECT_TRUE(locked_refusal(get(t, "contacts?select=id")));

  // Heartbeats keep it open, but never past four hours.
  ASSERT_EQ(open_with_password(t, password_.auth_key)["ok"], true);
  // 15 heartbeats of 15 minutes reach 3 h 45 min, each inside the 900 s idle time; renew is needed
  // because tokens live an hour on the moved clock.
  for (int i = 0; i < 15; ++i) {
    clock().advance(15min);
    renew(p);
    ASSERT_EQ(rpc(t, "tresor_lebt").json(), true) << "heartbeat " << i;
  }
  clock().advance(14min);  // 3 h 59 min after opening
  EXPECT_TRUE(open_now());
  // At exactly four hours after opening the vault closes despite the heartbeats.
  clock().advance(1min);
  EXPECT_FALSE(open_now());
  EXPECT_EQ(rpc(t, "tresor_lebt").json(), false);
}

TEST_F(Vault, LockEverywhereClosesEveryOpenSignInAndCountsThem) {
  Person p = person("greta@example.org", "pw", 3);
  set_up_vault(p);  // sign-in 0 open
  ASSERT_EQ(open_with_password(p.tokens[1], password_.auth_key)["ok"], true);
  // Sign-in 0 is open from set-up and sign-in 1 was just opened, so two are closed; the second
  // call finds none.
  EXPECT_EQ(rpc(p.tokens[2], "tresor_alles_sperren").json(), 2);
  for (const auto& t : p.tokens) EXPECT_EQ(rpc(t, "tresor_offen").json(), false);
  EXPECT_EQ(rpc(p.tokens[2], "tresor_alles_sperren").json(), 0);
}

TEST_F(Vault, PolicyMayOnlyBeStricterThanTheAreas) {
  Person p = person("hanna@example.org", "pw", 1);
  const std::string& t = p.tokens[0];
  Json initial = rpc(t, "sitzungspolitik").json().at(0);
  EXPECT_EQ(initial["tresor_leerlauf_s"], 900);
  EXPECT_EQ(initial["tresor_bei_pause"], true);

  // The area asks for 300 s and for locking on pause, both stored as strings.
  server_->sql(
      "UPDATE workspaces SET settings = '{\"tresor_leerlauf_s\":\"300\",\"tresor_bei_pause\":\"true\"}'"
      " WHERE id = '" +
      p.area + "'");
  EXPECT_EQ(rpc(t, "sitzungspolitik").json().at(0)["tresor_leerlauf_s"], 300);
  struct Case {
    Json patch;
    int status;
  };
  // Values may only be as strict as the area or stricter: 60 s is accepted, 900 s is looser than
  // 300 s, and 10 s is under a minute.
  const Case cases[] = {
      {{{"tresor_leerlauf_s", 900}}, 400},   // looser than the area
      {{{"tresor_bei_pause", false}}, 400},  // the area wants it
      {{{"tresor_leerlauf_s", 10}}, 400},    // below a minute
      {{{"unbekannt", 1}}, 400},
      {{{"tresor_leerlauf_s", 60}}, 200},
      {{{"tresor_leerlauf_s", 300}}, 200},
  };
  for (const Case& c : cases) {
    Reply r = rpc(t, "sitzungspolitik_setzen", {{"p_werte", c.patch}});
    EXPECT_EQ(r.status, c.status) << c.patch.dump() << " " << r.body;
  }
  Reply looser = rpc(t, "sitzungspolitik_setzen", {{"p_werte", {{"tresor_leerlauf_s", 3600}}}});
  EXPECT_NE(looser.json().value("message", "").find("Lockerer als dein Bereich"), std::string::npos);
  // The refused 3600 changes nothing; the last accepted value, 300, stays.
  EXPECT_EQ(rpc(t, "sitzungspolitik").json().at(0)["tresor_leerlauf_s"], 300);
}

TEST_F(Vault, NewCodesAndResetNeedTheAccountPasswordExactlyAsTyped) {
  // The password ends with a space, which the proof must keep.
  Person p = person("ida@example.org", "Mein Passwort ", 1);
  set_up_vault(p);
  const std::string& t = p.tokens[0];
  Json new_codes = Json::array();
  std::vector<Way> fresh(10);
  for (const Way& c : fresh) new_codes.push_back(c.record());

  Reply no_proof = rpc(t, "tresor_codes_ersetzen", {{"p_codes", new_codes}, {"p_konto_passwort", nullptr}});
  EXPECT_EQ(no_proof.status, 400);
  EXPECT_NE(no_proof.body.find("Nachweis"), std::string::npos);

  // Wrong account passwords count under the same key as the sign-in lockout.
  const std::string key = "konto:ida@example.org";
  Reply trimmed = rpc(t, "tresor_zuruecksetzen", {{"p_konto_passwort", "Mein Passwort"}});
  EXPECT_EQ(trimmed.status, 400);
  EXPECT_NE(trimmed.body.find("Passwort stimmt nicht"), std::string::npos);
  EXPECT_EQ(trimmed.body.find("Mein Passwort"), std::string::npos) << "the password never comes back";
  EXPECT_EQ(failures(key), 1) << "the failure is counted under the sign-in lockout";
  EXPECT_EQ(state(t)["hat_tresor"], true);

  // The exact password, trailing space included, is accepted and clears the failure count.
  Reply replaced = rpc(t, "tresor_codes_ersetzen", {{"p_codes", new_codes}, {"p_konto_passwort", "Mein Passwort "}});
  EXPECT_EQ(replaced.status, 200) << replaced.body;
  EXPECT_EQ(failures(key), 0);
  // Locking first makes the following lines open through the code ways.
  ASSERT_EQ(rpc(t, "tresor_sperren").status, 200);
  EXPECT_EQ(open_with_code(t, codes_[0].auth_key)["grund"], "falsch") << "old codes are gone";
  EXPECT_EQ(open_with_code(t, fresh[9].auth_key)["ok"], true);

  Reply reset = rpc(t, "tresor_zuruecksetzen", {{"p_konto_passwort", "Mein Passwort "}});
  EXPECT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(state(t)["hat_tresor"], false);
  // With the vault reset and no area requirement, protected data is unguarded again.
  EXPECT_EQ(get(t, "contacts?select=id").status, 200);

  // Five wrong passwords lock the proof as they lock the sign-in.
  for (int i = 0; i < 5; ++i) rpc(t, "tresor_zuruecksetzen", {{"p_konto_passwort", "falsch"}});
  Reply locked = rpc(t, "tresor_zuruecksetzen", {{"p_konto_passwort", "Mein Passwort "}});
  EXPECT_NE(locked.body.find("Zu viele Fehlversuche"), std::string::npos) << locked.body;
}

}  // namespace
}  // namespace velkor::testing
