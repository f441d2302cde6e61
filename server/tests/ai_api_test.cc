// The AI service over HTTP against the stand-in provider: keys tested, stored
// encrypted and never shown; every failure kind of a provider once; data rules before
// anything leaves; budgets that parallel calls cannot pass; the Berlin month; usage
// figures over more rows than a page reads; repeated request ids.
#include <gtest/gtest.h>

#include <thread>

#include "common/timestamps.h"
#include "platform/db/values.h"
#include "server/tests/ai_provider_fake.h"
#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// Creates the company and its first area in SetUpTestSuite, so this user may add keys, set budgets
// and apply profiles.
const std::string kOwner = "a1111111-1111-4111-8111-111111111111";
const std::string kMember = "a2222222-2222-4222-8222-222222222222";  // area member, no company settings right
const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";
// The fake accepts this key. Its last four characters, "abcd", are the hint the key lists must
// show in place of the secret.
const std::string kSecret = "test-geheim-0123456789-abcd";

class Ai : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Every cloud provider's address points at the one fake, the
  // provider time limit is 3 seconds and the clock is fixed, so all tests share one company, one
  // area and one default openai key.
  static void SetUpTestSuite() {
    fake_ = new AiProviderFake();
    server_ = new TestServer([](Settings& s) {
      // Five providers, one URL: which provider is called shows only in the answer's provider
      // field, not in which endpoint is reached.
      for (const char* p : {"openai", "anthropic", "mistral", "groq", "google"}) s.ki_adressen[p] = fake_->url();
      s.ki_zeitlimit_s = 3;
      s.test_faults = true;
      s.test_clock = parse_timestamp("2026-03-10T10:00:00Z");
    });
    ASSERT_EQ(server_->rpc(kOwner, "create_unternehmen", {{"p_name", "Nordlicht"}}).status, 200);
    Json areas = server_->call("GET", "/rest/v1/workspaces?select=id,unternehmen_id", kOwner).json();
    // Takes the first workspace returned, which the tests treat as the area created together with
    // the company.
    area_ = areas.at(0)["id"].get<std::string>();
    company_ = areas.at(0)["unternehmen_id"].get<std::string>();
    server_->add_member(kMember, area_, kMemberRole, "m1");
    // Adding a key must succeed here, or every test below would run without a default key.
    Reply key = add_key("openai", kSecret);
    ASSERT_EQ(key.status, 200) << key.body;
    key_ = key.json()["id"].get<std::string>();
  }
  // The server is deleted before the fake it calls, so no request can reach a destroyed fake.
  static void TearDownTestSuite() {
    delete server_;
    delete fake_;
  }
  // Undoes what earlier tests changed. It clears the fake's rules and recorded requests, budgets
  // and usage, and gives every key all data areas, no model overrides and the active state again.
  void SetUp() override {
    fake_->reset();
    server_->sql("DELETE FROM ai_budgets");
    server_->sql("DELETE FROM ai_usage");
    server_->sql(
        "UPDATE ai_keys SET allowed_data = '[\"assistant\",\"crm\",\"tasks\",\"documents\",\"invoices\","
        "\"expenses\",\"mail\",\"messenger\",\"calendar\"]', models = '{}', active = 1");
  }

  // Posts to the key endpoint. Members of extra overwrite or add to the body, for example
  // base_url.
  static Reply add_key(const std::string& provider, const std::string& secret, const std::string& user = kOwner,
                       const Json& extra = Json::object()) {
    Json body{{"workspace_id", area_}, {"provider", provider}, {"secret", secret}};
    if (extra.is_object()) body.update(extra);
    return server_->call("POST", "/functions/v1/ai-keys", user, body.dump());
  }
  // The default request is an invoices draft with one user message. extra replaces single members,
  // so {"module","crm"} changes only the module.
  static Reply ai(const Json& extra, const std::string& user = kOwner) {
    Json body{{"workspace_id", area_},
              {"module", "invoices"},
              {"task", "draft"},
              {"messages", Json::array({{{"role", "user"}, {"content", "Schreib einen Satz."}}})}};
    if (extra.is_object()) body.update(extra);
    return server_->call("POST", "/functions/v1/ai", user, body.dump());
  }
  // Counts rows straight from the database, bypassing the HTTP layer; where is a table name with
  // an optional WHERE clause. It returns -1 if the read fails, which also fails the test through
  // EXPECT_TRUE.
  static int64_t count(const std::string& where) {
    int64_t n = -1;
    auto st = server_->instance().database->read([&](db::Session& s) -> Status {
      auto r = s.query("SELECT count(*) FROM " + where);
      if (!r) return r.error();
      n = db::int_of(r->rows[0][0]);
      return ok_status();
    });
    EXPECT_TRUE(st);
    return n;
  }

  // Static inline members are shared by the whole suite, and the capture-free SetUpTestSuite
  // lambda can reach fake_ through them.
  static inline AiProviderFake* fake_ = nullptr;
  static inline TestServer* server_ = nullptr;
  static inline std::string area_, company_, key_;
};

TEST_F(Ai, KeysAreTestedStoredEncryptedAndNeverShown) {
  // A key the provider refuses is not stored; neither is one from someone without the
  // company's settings right.
  int64_t before = count("ai_keys");
  Reply wrong = add_key("openai", "test-falsch-9999");
  // A secret the fake rejects gets 424 invalid_key, and the body must not echo it.
  EXPECT_EQ(wrong.status, 424) << wrong.body;
  EXPECT_EQ(wrong.json()["code"], "invalid_key");
  EXPECT_EQ(wrong.body.find("test-falsch-9999"), std::string::npos);
  // kMember lacks the company's settings right, so the request is refused with 403. An unknown
  // provider name gets 400.
  EXPECT_EQ(add_key("openai", kSecret, kMember).status, 403);
  EXPECT_EQ(add_key("erfunden", kSecret).status, 400);
  // None of the three refused attempts added a row.
  EXPECT_EQ(count("ai_keys"), before);

  // Both the public view and the table itself return the hint and the default flag, but never the
  // secret or base_url.
  for (const std::string path : {"/rest/v1/ai_keys_public?select=*", "/rest/v1/ai_keys?select=*"}) {
    Reply r = server_->call("GET", path, kOwner);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body.find(kSecret), std::string::npos);
    EXPECT_EQ(r.json().at(0)["hint"], "abcd");
    EXPECT_EQ(r.json().at(0)["is_default"], true);
    EXPECT_FALSE(r.json().at(0).contains("base_url"));
  }
  // The secret table is not readable over REST at all; any 4xx status passes.
  EXPECT_EQ(server_->call("GET", "/rest/v1/ai_key_secrets?select=*", kOwner).status / 100, 4);
  // The stored text is no plain copy of the secret.
  EXPECT_EQ(count("ai_key_secrets WHERE ciphertext LIKE '%" + kSecret + "%'"), 0);
  // A direct insert into ai_keys, bypassing the key endpoint, is refused.
  EXPECT_EQ(server_->insert(kOwner, "ai_keys", {{"provider", "openai"}, {"label", "x"}}).status / 100, 4);
}

TEST_F(Ai, ACallAnswersMetersAndNamesItsTask) {
  // The fake answers calls tagged invoices/draft with fixed text and token counts.
  fake_->rule(
      {{"aufgabe", "invoices/draft"}, {"antwort", {{"text", "Hallo."}, {"tokens_in", 1000}, {"tokens_out", 2000}}}});
  Reply r = ai({});
  ASSERT_EQ(r.status, 200) << r.body;
  Json a = r.json();
  EXPECT_EQ(a["text"], "Hallo.");
  EXPECT_EQ(a["provider"], "openai");
  EXPECT_EQ(a["model"], "gpt-4o-mini");
  EXPECT_EQ(a["tokens_in"], 1000);
  EXPECT_EQ(a["tokens_out"], 2000);
  EXPECT_EQ(a["cost_micro"], 12);  // (1000 × 0,14 € + 2000 × 0,55 €) / 1M = 0,00124 €
  Json seen = fake_->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["aufgabe"], "invoices/draft");
  // The server asked the provider for a streamed answer.
  EXPECT_EQ(seen[0]["body"]["stream"], true);
  // Exactly one settled usage row (pending = 0) for the owner, carrying the same cost as the
  // answer.
  EXPECT_EQ(count("ai_usage WHERE success = 1 AND pending = 0 AND cost_micro = 12 AND task = 'draft' AND user_id = '" +
                  kOwner + "'"),
            1);
  Reply spend = server_->rpc(kOwner, "ai_spend_this_month", {{"p_workspace_id", area_}});
  // The month's spend comes back as the bare number 12.
  EXPECT_EQ(spend.body, "12");

  // Unknown models are priced by their class and say so.
  server_->sql("UPDATE ai_keys SET models = '{\"smart\":\"neu-modell\"}'");
  Reply est = ai({{"tier", "smart"}});
  ASSERT_EQ(est.status, 200) << est.body;
  EXPECT_EQ(est.json()["model"], "neu-modell");
  EXPECT_EQ(est.json()["preis_geschaetzt"], true);
}

TEST_F(Ai, BadRequestsAndRightsAreRefusedBeforeAnythingLeaves) {
  struct Case {
    Json extra;
    int status;
    std::string code;
  };
  // Each case breaks one field of the default request, or names an unknown workspace. All of them
  // are refused before the fake is called, which the final request count confirms.
  const Case cases[] = {
      {{{"module", "unbekannt"}}, 400, "bad_request"},
      {{{"tier", "riesig"}}, 400, "bad_request"},
      {{{"messages", Json::array()}}, 400, "bad_request"},
      {{{"maxTokens", 0}}, 400, "bad_request"},
      {{{"schema", {{"type", 5}}}}, 400, "bad_request"},
      {{{"workspace_id", "00000000-0000-4000-8000-00000000dead"}}, 403, "forbidden"},
  };
  for (const auto& c : cases) {
    Reply r = ai(c.extra);
    EXPECT_EQ(r.status, c.status) << c.extra.dump() << " " << r.body;
    EXPECT_EQ(r.json()["code"], c.code) << c.extra.dump();
  }
  // The key may not see invoices: refused, and the provider never heard of it.
  server_->sql("UPDATE ai_keys SET allowed_data = '[\"crm\"]'");
  Reply refused = ai({});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["code"], "data_not_allowed");
  // "projects" is a feature key of the data area "tasks".
  EXPECT_EQ(ai({{"module", "projects"}}).json()["code"], "data_not_allowed");
  EXPECT_EQ(ai({{"module", "crm"}}).status, 200);
  // crm is allowed, so that call is the only request the fake ever saw.
  EXPECT_EQ(fake_->requests().size(), 1u);
}

TEST_F(Ai, EveryProviderFailureOnce) {
  struct Case {
    std::string name;
    Json rules;  // applied oldest first
    int status;
    std::string code;  // "" for success
    size_t requests;   // what reached the provider
  };
  // With mal 1 the rule fires once, so in the first case the second request succeeds, as its count
  // of 2 shows. retry_after 0 permits an immediate retry.
  const Json once_429 = {{"mal", 1}, {"fehler", {{"art", "status"}, {"status", 429}, {"retry_after", 0}}}};
  // requests counts attempts that reached the fake: a retried case shows 2, a case without a retry
  // shows 1. A retry_after of 60 s is longer than the 3 s limit, and that case records only one
  // request.
  const Case cases[] = {
      {"429, dann Erfolg", Json::array({once_429}), 200, "", 2},
      {"429 mit zu langer Wartezeit",
       Json::array({{{"fehler", {{"art", "status"}, {"status", 429}, {"retry_after", 60}}}}}), 429, "rate_limited", 1},
      {"abgebrochener Strom, dann Erfolg", Json::array({{{"mal", 1}, {"fehler", {{"art", "abbruch"}, {"nach", 2}}}}}),
       200, "", 2},
      {"Strom bricht immer ab", Json::array({{{"fehler", {{"art", "abbruch"}, {"nach", 2}}}}}), 502, "provider_error",
       2},
      {"529 zweimal", Json::array({{{"fehler", {{"art", "status"}, {"status", 529}}}}}), 502, "provider_error", 2},
      {"HTML statt JSON", Json::array({{{"fehler", {{"art", "html"}}}}}), 502, "provider_error", 2},
      {"Anbieter lehnt die Anfrage ab", Json::array({{{"fehler", {{"art", "status"}, {"status", 400}}}}}), 502,
       "provider_error", 1},
      {"verweigert", Json::array({{{"fehler", {{"art", "verweigert"}}}}}), 502, "refused", 1},
      {"Zeitlimit", Json::array({{{"fehler", {{"art", "timeout"}}}}}), 504, "timeout", 1},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty fake, so requests() counts only that case's attempts.
    fake_->reset();
    for (const auto& rule : c.rules) fake_->rule(rule);
    auto started = std::chrono::steady_clock::now();
    Reply r = ai({});
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (!c.code.empty()) {
      EXPECT_EQ(r.json()["code"], c.code) << c.name;
      EXPECT_FALSE(r.json()["error"].get<std::string>().empty()) << c.name;
    }
    EXPECT_EQ(fake_->requests().size(), c.requests) << c.name;
    // Repeated attempts still have to finish under 5 seconds.
    EXPECT_LT(took, std::chrono::seconds(5)) << c.name;  // within the deadline of 3 s (and a margin)
  }
  // Failures are booked without prompt, answer or secret.
  EXPECT_EQ(count("ai_usage WHERE success = 0 AND pending = 0"), 7);
  // The first 12 characters of the secret appear in no stored error text.
  EXPECT_EQ(count("ai_usage WHERE error LIKE '%" + kSecret.substr(0, 12) + "%'"), 0);
}

TEST_F(Ai, StructuredAnswersAreCheckedAndRepairedOnce) {
  // One required number betrag between 0 and 1000, with no other members allowed.
  const Json schema = Json::parse(
      R"({"type":"object","additionalProperties":false,"required":["betrag"],"properties":{"betrag":{"type":"number","minimum":0,"maximum":1000}}})");
  // Valid at once.
  fake_->rule({{"antwort", {{"text", "```json\n{\"betrag\": 12.5}\n```"}}}});
  Reply ok = ai({{"schema", schema}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json()["json"], (Json{{"betrag", 12.5}}));

  // An absurd number, then a good answer after the repair turn.
  fake_->reset();
  fake_->rule({{"antwort", {{"json", {{"betrag", 7}}}}}});
  fake_->rule({{"mal", 1}, {"fehler", {{"art", "zahl_absurd"}}}});
  Reply repaired = ai({{"schema", schema}});
  ASSERT_EQ(repaired.status, 200) << repaired.body;
  EXPECT_EQ(repaired.json()["json"], (Json{{"betrag", 7}}));
  // A repaired answer carries no warning.
  EXPECT_FALSE(repaired.json().contains("pruefung_warnung"));
  Json seen = fake_->requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["body"]["messages"].size(), 3u);  // question, bad answer, repair request

  // Wrong twice: no json, the raw text and a warning.
  fake_->reset();
  // Without mal, the wrong-schema fault applies to the first answer and to the repair turn, and
  // the server stops after those two requests.
  fake_->rule({{"fehler", {{"art", "schema_falsch"}}}});
  Reply warned = ai({{"schema", schema}});
  ASSERT_EQ(warned.status, 200) << warned.body;
  EXPECT_TRUE(warned.json()["json"].is_null());
  EXPECT_EQ(warned.json()["text"], "{\"falsch\":true}");
  EXPECT_FALSE(warned.json()["pruefung_warnung"].get<std::string>().empty());
  EXPECT_EQ(fake_->requests().size(), 2u);
}

TEST_F(Ai, ACiphertextMovedToAnotherKeyDoesNotDecrypt) {
  Reply second = add_key("mistral", "test-zweiter-schluessel-wxyz");
  ASSERT_EQ(second.status, 200) << second.body;
  std::string id = second.json()["id"].get<std::string>();
  // Making the second key the default routes the next call to mistral.
  ASSERT_EQ(server_->patch(kOwner, "ai_keys", id, {{"is_default", true}}).status, 200);
  EXPECT_EQ(ai({}).json()["provider"], "mistral");
  // Copies the first key's nonce and ciphertext onto the second key's secret row. The test then
  // expects decryption under the second key to fail with 424 invalid_key.
  server_->sql("UPDATE ai_key_secrets SET nonce = (SELECT nonce FROM ai_key_secrets WHERE key_id = '" + key_ +
               "'), ciphertext = (SELECT ciphertext FROM ai_key_secrets WHERE key_id = '" + key_ +
               "') WHERE key_id = '" + id + "'");
  Reply moved = ai({});
  EXPECT_EQ(moved.status, 424) << moved.body;
  EXPECT_EQ(moved.json()["code"], "invalid_key");
  // Back to the first key; the broken one leaves.
  ASSERT_EQ(server_->call("DELETE", "/rest/v1/ai_keys?id=eq." + id, kOwner).status / 100, 2);
  EXPECT_EQ(ai({}).json()["provider"], "openai");
}

TEST_F(Ai, TenParallelCallsNeverPassAHardLimit) {
  // An unpriced fast model: 0,50 € / 2,00 € per million tokens. Each call holds at most
  // ~20 units while it runs and books 10.
  server_->sql("UPDATE ai_keys SET models = '{\"fast\":\"schnell-neu\"}'");
  fake_->rule({{"antwort", {{"text", "ok"}, {"tokens_in", 10}, {"tokens_out", 500}}}});
  // A limit of 45 with a hard stop. If nothing were held while calls run, ten parallel calls at 10
  // each could book 100.
  Reply set = server_->rpc(kOwner, "ki_budget_setzen",
                           {{"p_workspace_id", area_}, {"p_monthly_limit_micro", 45}, {"p_hard_stop", true}});
  ASSERT_EQ(set.status, 200) << set.body;
  std::vector<std::thread> threads;
  std::vector<int> statuses(10);
  // Each thread writes only its own slot of statuses, so the threads do not race. maxTokens 900
  // sets how much each call holds while it runs.
  for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { statuses[i] = ai({{"maxTokens", 900}}).status; });
  for (auto& t : threads) t.join();
  int ok = 0, refused = 0;
  for (int s : statuses) {
    if (s == 200) ++ok;
    if (s == 402) ++refused;
  }
  // Every call is either answered or refused with 402; at least two fit and at least one is
  // refused.
  EXPECT_EQ(ok + refused, 10);
  EXPECT_GE(ok, 2);
  EXPECT_GE(refused, 1);
  Json budget = server_->rpc(kOwner, "ki_budget", {{"p_workspace_id", area_}}).json();
  EXPECT_LE(budget["spend_micro"].get<int64_t>(), 45);
  // Booked spend equals 10 per successful call, for example 40 after four successes, and stays
  // within the limit.
  EXPECT_EQ(budget["spend_micro"].get<int64_t>(), ok * 10);
  // Whatever the race left over, the next call is refused with 402 budget_exceeded.
  Reply over = ai({{"maxTokens", 900}});
  EXPECT_EQ(over.status, 402);
  EXPECT_EQ(over.json()["code"], "budget_exceeded");
  // Only those with the company's settings right set budgets; amounts are whole units.
  EXPECT_EQ(server_->rpc(kMember, "ki_budget_setzen", {{"p_workspace_id", area_}, {"p_monthly_limit_micro", 1}}).status,
            403);
  // A string limit and a negative limit are both refused with 400.
  EXPECT_EQ(
      server_->rpc(kOwner, "ki_budget_setzen", {{"p_workspace_id", area_}, {"p_monthly_limit_micro", "abc"}}).status,
      400);
  EXPECT_EQ(server_->rpc(kOwner, "ki_budget_setzen", {{"p_workspace_id", area_}, {"p_monthly_limit_micro", -5}}).status,
            400);
}

TEST_F(Ai, TheMonthChangesAtBerlinMidnight) {
  // This is the server's own clock, so the test must restore the suite's fixed time at its end.
  auto& clock = *server_->instance().test_clock;
  clock.set(*parse_timestamp("2026-03-31T21:59:00Z"));  // 23:59 in Berlin (summer time)
  fake_->rule({{"antwort", {{"text", "x"}, {"tokens_in", 100000}, {"tokens_out", 0}}}});
  // The call is booked in March, one minute before Berlin midnight.
  ASSERT_EQ(ai({}).status, 200);
  EXPECT_EQ(server_->rpc(kOwner, "ai_spend_this_month", {{"p_workspace_id", area_}}).body, "140");
  clock.set(*parse_timestamp("2026-03-31T22:00:00Z"));  // 00:00 on 1 April in Berlin
  // One minute later in UTC is already April in Berlin, so the month's spend reads 0.
  EXPECT_EQ(server_->rpc(kOwner, "ai_spend_this_month", {{"p_workspace_id", area_}}).body, "0");
  // Restores the suite's fixed time for the tests that follow.
  clock.set(*parse_timestamp("2026-03-10T10:00:00Z"));
}

TEST_F(Ai, UsageFiguresCountEveryRow) {
  // More rows than one page of the page's reader: the sums come from the database.
  auto st = server_->instance().database->write([&](db::Session& s) -> Status {
    // 2001 rows, more than one page, each with 1 token in, 2 out and cost 3. Rows 1 to 7 fail with
    // an error text. Even rows go to mail and odd rows to crm, so crm gets 1001 rows and mail
    // 1000.
    for (int i = 1; i <= 2001; ++i) {
      char id[40];
      // %012d pads the counter to the 12 digits of a UUID's last group, so each row gets a
      // distinct id.
      std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
      auto r = s.query(
          "INSERT INTO ai_usage (id, workspace_id, budget_key, module, task, model, tokens_in, tokens_out, "
          "cost_micro, success, pending, error, monat, created_at) VALUES (?1, ?2, ?3, ?4, 'x', 'gpt-4o-mini', 1, 2, "
          "3, ?5, 0, ?6, '2026-03', ?7)",
          {std::string(id), area_, company_, std::string(i % 2 == 0 ? "mail" : "crm"), int64_t{i <= 7 ? 0 : 1},
           i <= 7 ? db::Value(std::string("provider_error: kaputt")) : db::Value(nullptr),
           "2026-03-0" + std::to_string(1 + i % 9) + "T10:00:00.000Z"});
      if (!r) return r.error();
    }
    return ok_status();
  });
  ASSERT_TRUE(st) << st.error().message;
  Reply r = server_->rpc(kOwner, "ki_verbrauch", {{"p_workspace_id", area_}, {"p_zeitraum", "month"}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json u = r.json();
  // Totals: 2001 calls, 2001 × 3 = 6003 cost, 2001 tokens in, 4002 tokens out, 7 failures.
  EXPECT_EQ(u["aufrufe"], 2001);
  EXPECT_EQ(u["kosten_micro"], 6003);
  EXPECT_EQ(u["tokens_in"], 2001);
  EXPECT_EQ(u["tokens_out"], 4002);
  EXPECT_EQ(u["fehlgeschlagen"], 7);
  EXPECT_EQ(u["nach_funktion"][0]["schluessel"], "crm");  // 1001 calls, the larger cost first
  EXPECT_EQ(u["nach_funktion"][0]["aufrufe"], 1001);
  // Only five of the seven failures are listed.
  EXPECT_EQ(u["letzte_fehler"].size(), 5u);
  // jahr is not an accepted period.
  EXPECT_EQ(server_->rpc(kOwner, "ki_verbrauch", {{"p_workspace_id", area_}, {"p_zeitraum", "jahr"}}).status, 400);
}

TEST_F(Ai, ARepeatedRequestIdGetsTheFirstAnswer) {
  fake_->rule({{"antwort", {{"text", "einmal"}, {"tokens_in", 100000}, {"tokens_out", 0}}}});
  Reply first = ai({{"anfrage_id", "r-1"}});
  // A second call with the same anfrage_id returns the stored answer without reaching the fake or
  // booking another usage row.
  Reply again = ai({{"anfrage_id", "r-1"}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json(), first.json());
  EXPECT_EQ(fake_->requests().size(), 1u);
  EXPECT_EQ(count("ai_usage"), 1);
}

TEST_F(Ai, EmbeddingsAndTheKeysOwnServer) {
  // An embed task with two texts gets two vectors from the openai key's embedding model.
  Reply v = ai({{"task", "embed"}, {"embed_texts", {"eins", "zwei"}}});
  ASSERT_EQ(v.status, 200) << v.body;
  EXPECT_EQ(v.json()["vectors"].size(), 2u);
  EXPECT_EQ(v.json()["model"], "text-embedding-3-small");
  // Only anthropic: no vectors for the search.
  server_->sql("UPDATE ai_keys SET active = 0");
  Reply ant = add_key("anthropic", "test-anthropic-1234");
  ASSERT_EQ(ant.status, 200) << ant.body;
  EXPECT_EQ(ai({}).json()["provider"], "anthropic");
  EXPECT_EQ(ai({{"task", "embed"}, {"embed_texts", {"eins"}}}).json()["code"], "no_embeddings");
  // Removing the anthropic key leaves only the inactive keys, until SetUp reactivates them for the
  // next test.
  server_->sql("DELETE FROM ai_keys WHERE provider = 'anthropic'");
  // A server address on loopback is refused before it is called.
  Reply own = add_key("ollama", "", kOwner, {{"base_url", fake_->url()}});
  EXPECT_EQ(own.status, 400) << own.body;
  EXPECT_NE(own.json()["error"].get<std::string>().find("internes"), std::string::npos);
  EXPECT_EQ(add_key("ollama", "", kOwner, {{"base_url", "http://nutzer:pw@example.org"}}).status, 400);
  EXPECT_EQ(add_key("openai", kSecret, kOwner, {{"base_url", "https://example.org"}}).status, 400);
}

TEST_F(Ai, WithoutAKeyTheAiSaysSo) {
  // With no active key the call gets 409 no_key. The failure is still booked, with an error text
  // starting "no_key:".
  server_->sql("UPDATE ai_keys SET active = 0");
  Reply r = ai({});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.json()["code"], "no_key");
  Json usage = server_->rpc(kOwner, "ki_verbrauch", {{"p_workspace_id", area_}}).json();
  EXPECT_EQ(usage["letzte_fehler"].at(0)["error"].get<std::string>().substr(0, 7), "no_key:");
}

// Builds a full profile proposal for bereich_profil_anwenden; members of changes replace top-level
// members. Several entries reappear in the test's skipped list: the fields kaputt and Anlage!, the
// Invoice type, the job template and the reminder style.
Json profile(const Json& changes) {
  Json p{{"profil", "  Wir prüfen Aufzüge für Hausverwaltungen und rechnen nach Stunden ab.  "},
         {"stundensatz_euro", 85.5},
         {"module_aus", {"shop", "lager"}},
         {"dokumenttypen",
          {{{"label", "Prüfprotokoll"},
            {"number_pattern", "PP-{YYYY}-{NNNN}"},
            {"felder",
             {{{"label", "Anlage"}, {"field_type", "text"}, {"required", true}, {"options", Json::array()}},
              {{"label", "kaputt"}, {"field_type", "text"}, {"required", false}, {"options", Json::array()}},
              {{"label", "Ergebnis"}, {"field_type", "select"}, {"required", true}, {"options", {"ok", "Mängel"}}},
              {{"label", "Anlage!"}, {"field_type", "text"}, {"required", false}, {"options", Json::array()}}}}},
           {{"label", "Invoice"}, {"number_pattern", "IN-{YYYY}-{NNNN}"}, {"felder", Json::array()}},
           {{"label", "Rechnung"}, {"number_pattern", "RG-{NN}"}, {"felder", Json::array()}}}},
         {"auftragsvorlagen",
          {{{"name", "Jahresprüfung"},
            {"beschreibung", "Die jährliche Hauptprüfung."},
            {"posten",
             {{{"kategorie", "Vorbereitung"}, {"titel", "Termin abstimmen"}, {"wichtigkeit", "muss"}},
              {{"kategorie", ""}, {"titel", "Prüfbuch lesen"}, {"wichtigkeit", "sollte"}},
              {{"kategorie", "Durchführung"}, {"titel", "Seile prüfen"}, {"wichtigkeit", "koennte"}},
              {{"kategorie", "Abschluss"}, {"titel", "Protokoll schreiben"}, {"wichtigkeit", "muss"}}}}}}},
         {"mahnstil", "freundlich"}};
  if (changes.is_object()) p.update(changes);
  return p;
}

TEST_F(Ai, AProfileIsAppliedStepByStepAndSaysWhatItSkipped) {
  // One field write fails on the database: only that field is skipped, with its reason.
  if (server_->instance().database->dialect().name() == "sqlite") {
    server_->sql(
        "CREATE TRIGGER profil_kaputt BEFORE INSERT ON document_fields WHEN new.key = 'kaputt' "
        "BEGIN SELECT RAISE(ABORT, 'Schreiben verweigert'); END");
  } else {
    server_->sql(
        "CREATE FUNCTION profil_kaputt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF new.key = 'kaputt' "
        "THEN RAISE EXCEPTION 'Schreiben verweigert'; END IF; RETURN new; END $$");
    server_->sql(
        "CREATE TRIGGER profil_kaputt BEFORE INSERT ON document_fields FOR EACH ROW EXECUTE FUNCTION "
        "profil_kaputt()");
  }
  Reply r = server_->rpc(kOwner, "bereich_profil_anwenden",
                         {{"p_workspace_id", area_}, {"p_profil", profile({})}, {"p_variante", "bereich"}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json a = r.json();
  // The rate of 85.5 is shown as "85,50 €". Two modules are hidden, and two custom types,
  // pruefprotokoll and rechnung, get two fields between them: anlage and ergebnis.
  EXPECT_EQ(a["erledigt"],
            (Json{"Betriebsprofil geschrieben", "Stundensatz 85,50 €", "2 nicht benötigte Module ausgeblendet",
                  "2 eigene Dokumenttypen mit 2 Feldern angelegt"}));
  // Each expected skip reason is searched for as text in the dumped list, so the order of the
  // entries does not matter.
  std::string skipped = a["uebersprungen"].dump();
  for (const char* part : {"Dokumenttyp „Invoice“", "fest eingebaut", "Feld „kaputt“", "Schreiben verweigert",
                           "Feld „Anlage!“", "Auftragsvorlage „Jahresprüfung“", "Migration der Aufträge",
                           "Mahntexte im persönlichen Ton", "ganze Unternehmen"})
    EXPECT_NE(skipped.find(part), std::string::npos) << part << " fehlt in " << skipped;

  Json types =
      server_
          ->call("GET", "/rest/v1/document_types?select=key,number_pattern&workspace_id=eq." + area_ + "&order=sort",
                 kOwner)
          .json();
  EXPECT_EQ(types,
            (Json{{{"key", "pruefprotokoll"}, {"number_pattern", "PP-{YYYY}-{NNNN}"}},
                  {{"key", "rechnung"}, {"number_pattern", "RE-{YYYY}-{NNNN}"}}}));  // two-letter counter replaced
  Json fields = server_
                    ->call("GET",
                           "/rest/v1/document_fields?select=key,field_type,options&doc_type=eq.pruefprotokoll"
                           "&order=sort",
                           kOwner)
                    .json();
  // Only two of the four fields were written; kaputt was blocked by the trigger and Anlage! was
  // skipped.
  EXPECT_EQ(fields, (Json{{{"key", "anlage"}, {"field_type", "text"}, {"options", Json::array()}},
                          {{"key", "ergebnis"}, {"field_type", "select"}, {"options", {"ok", "Mängel"}}}}));
  Json ws = server_->call("GET", "/rest/v1/workspaces?select=settings,modules&id=eq." + area_, kOwner).json().at(0);
  EXPECT_EQ(ws["settings"]["profil"], "Wir prüfen Aufzüge für Hausverwaltungen und rechnen nach Stunden ab.");
  // 85.5 euros is stored as the string "8550" in cents.
  EXPECT_EQ(ws["settings"]["stundensatz_cents"], "8550");
  EXPECT_EQ(ws["modules"]["shop"], false);

  // The schema holds again on the server: a rate of 2000 € is refused, nothing written.
  Reply bad = server_->rpc(
      kOwner, "bereich_profil_anwenden",
      {{"p_workspace_id", area_}, {"p_profil", profile({{"stundensatz_euro", 2000}})}, {"p_variante", "unternehmen"}});
  // A rate of 2000 is refused with 400 even in the unternehmen variant.
  EXPECT_EQ(bad.status, 400) << bad.body;
  // kMember lacks the right, so the same proposal is refused with 403.
  EXPECT_EQ(server_
                ->rpc(kMember, "bereich_profil_anwenden",
                      {{"p_workspace_id", area_}, {"p_profil", profile({})}, {"p_variante", "bereich"}})
                .status,
            403);
  // An empty proposal still says so.
  Reply empty =
      server_->rpc(kOwner, "bereich_profil_anwenden",
                   {{"p_workspace_id", area_},
                    {"p_profil", profile({{"profil", " "},
                                          {"stundensatz_euro", nullptr},
                                          {"module_aus", Json::array()},
                                          {"dokumenttypen", Json::array()},
                                          {"mahnstil", "foermlich"},
                                          {"auftragsvorlagen",
                                           {{{"name", "Leer"},
                                             {"beschreibung", ""},
                                             {"posten",
                                              {{{"kategorie", "a"}, {"titel", ""}, {"wichtigkeit", "muss"}},
                                               {{"kategorie", "a"}, {"titel", ""}, {"wichtigkeit", "muss"}},
                                               {{"kategorie", "a"}, {"titel", ""}, {"wichtigkeit", "muss"}},
                                               {{"kategorie", "a"}, {"titel", ""}, {"wichtigkeit", "muss"}}}}}}}})},
                    {"p_variante", "unternehmen"}});
  // A blank profile with no rate, no modules, no types and a template whose every step lacks a
  // title still succeeds.
  ASSERT_EQ(empty.status, 200) << empty.body;
  // The only done step is the base setup.
  EXPECT_EQ(empty.json()["erledigt"], (Json{"Grundeinrichtung übernommen"}));
  // The template is reported as skipped because no step has a title.
  EXPECT_NE(empty.json()["uebersprungen"].dump().find("ohne einen Schritt mit Titel"), std::string::npos);
}

}  // namespace
}  // namespace velkor::testing
