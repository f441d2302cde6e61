// What a hostile client may send: every request of the table is refused with 400, 413
// or 431 and a German message, the server keeps answering /health after each, and no
// procedure or server function answers 5xx to a body of the wrong shape. Files and
// invitations of another company cannot be reached nor probed.
#include <gtest/gtest.h>

#include "server/tests/test_client.h"

namespace velkor::testing {
namespace {

// Fixed user ids. Each owner becomes the owner of its own company in SetUpTestSuite. kMemberRole
// is the role the stranger offers in its invitation.
const std::string kOwner = "c1111111-1111-4111-8111-111111111111";
const std::string kStranger = "c4444444-4444-4444-8444-444444444444";  // another company
const std::string kMemberRole = "00000000-0000-4000-8000-000000000003";

// Wraps inner in depth copies of open and close. For example, nested("[", "]", 2) gives "[[1]]",
// and nested("contacts(companies(", "))", 8, "id") gives 16 embeddings. reserve sizes the buffer
// once, which matters at depths such as 65,600.
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "1") {
  std::string out;
  out.reserve(depth * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) out += open;
  out += inner;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

// Joins n copies of item with the separator between them, never before the first. n = 0 gives an
// empty string, and repeated("->a", 1000, "") gives 1000 path steps.
std::string repeated(const std::string& item, int n, const std::string& separator = ",") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? separator : "") + item;
  return out;
}

// The message a refusal carries, in whichever shape its route answers.
std::string message_of(const Reply& r) {
  // Returns the first string value among message, error and msg. It gives an empty string for a
  // non-object or when none is present, which the tests count as a refusal without a message.
  Json j = r.json();
  if (!j.is_object()) return "";
  for (const char* key : {"message", "error", "msg"})
    if (j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
  return "";
}

// Fixture with two companies, each with one area. Every test shares one server, so rows accepted
// by one test, such as the 1000 "Viele" contacts, remain for the others.
class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer();
    ASSERT_EQ(server_->rpc(kOwner, "create_unternehmen", {{"p_name", "Nordhafen"}}).status, 200);
    area_ = server_->call("GET", "/rest/v1/workspaces?select=id", kOwner).json().at(0)["id"].get<std::string>();
    ASSERT_EQ(server_->rpc(kStranger, "create_unternehmen", {{"p_name", "Fremdfirma"}}).status, 200);
    other_area_ =
        server_->call("GET", "/rest/v1/workspaces?select=id", kStranger).json().at(0)["id"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // With the default empty user the request carries no sign-in, which is how /health is polled.
  static Reply call(const std::string& method, const std::string& target, const std::string& user = "",
                    const std::string& body = "", std::vector<std::pair<std::string, std::string>> headers = {}) {
    return server_->call(method, target, user, body, std::move(headers));
  }
  // Inserts a contact named Weber as the given user and returns the id from the first returned
  // row. Other tests use it to get an id that belongs to a known area.
  static std::string contact_in(const std::string& user, const std::string& area) {
    Reply r = server_->insert(user, "contacts", {{"workspace_id", area}, {"last_name", "Weber"}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json().at(0)["id"].get<std::string>();
  }

  static TestServer* server_;
  static std::string area_, other_area_;
};

TestServer* Hostile::server_ = nullptr;
std::string Hostile::area_;
std::string Hostile::other_area_;

// One row of the refusal table: a label for SCOPED_TRACE, the request, the expected status and any
// extra headers.
struct HostileCase {
  std::string name;
  std::string method;
  std::string target;
  std::string body;
  int status;
  std::vector<std::pair<std::string, std::string>> headers = {};
};

TEST_F(Hostile, EveryRequestOfTheTableIsRefusedAndTheServerStaysUp) {
  const std::string contacts = "/rest/v1/contacts";
  const std::string deep_object = nested("{\"a\":", "}", 65'600);
  // Deep nesting inside an otherwise valid contact, so the depth check must apply to field values,
  // not only to the top of the body.
  const std::string deep_array_field =
      "{\"workspace_id\":\"" + area_ + "\",\"notes\":" + nested("[", "]", 47'800) + "}";
  std::vector<HostileCase> cases = {
      {"Verschachtelung beim Anmelden", "POST", "/auth/v1/token?grant_type=password", deep_object, 400},
      {"Verschachtelung im Profil", "PUT", "/auth/v1/user", deep_object, 400},
      {"Verschachtelung beim Schreiben", "POST", contacts, deep_array_field, 400},
      {"Verschachtelung knapp über der Grenze", "POST", contacts, nested("[", "]", 65), 400},
      {"Verschachtelung einer Prozedur", "POST", "/rest/v1/rpc/set_theme", "{\"p_theme\":" + deep_object + "}", 400},
      {"Verschachtelung einer Serverfunktion", "POST", "/functions/v1/beleg-vorschau", deep_object, 400},
      {"Vorschau mit true", "POST", "/functions/v1/beleg-vorschau", "true", 400},
      {"Vorschau mit Liste", "POST", "/functions/v1/beleg-vorschau", "[]", 400},
      {"Vorschau mit null", "POST", "/functions/v1/beleg-vorschau", "null", 400},
      {"Vorschau mit Text statt Schalter", "POST", "/functions/v1/beleg-vorschau", R"({"muster":"ja"})", 400},
      {"Vorschau mit Text statt Skala", "POST", "/functions/v1/beleg-vorschau", R"({"skala":"groß"})", 400},
      {"3000 Sortierangaben", "GET", contacts + "?order=" + repeated("last_name.asc", 3000), "", 400},
      {"800 Oder-Bedingungen", "GET", contacts + "?or=(" + repeated("last_name.eq.x", 800) + ")", "", 400},
      {"500 Like-Muster", "GET", contacts + "?last_name=like(any).{" + repeated("a*", 500) + "}", "", 400},
      {"5000 Konfliktspalten",
       "POST",
       contacts + "?on_conflict=" + repeated("id", 5000),
       "{\"workspace_id\":\"" + area_ + "\"}",
       400,
       {{"Prefer", "resolution=merge-duplicates"}}},
      {"1000 Schritte im JSON-Pfad", "GET", contacts + "?select=custom" + repeated("->a", 1000, ""), "", 400},
      {"16 verschachtelte Einbettungen", "GET",
       "/rest/v1/companies?select=" + nested("contacts(companies(", "))", 8, "id"), "", 400},
      {"Notiz über 64 KB", "POST", contacts,
       "{\"workspace_id\":\"" + area_ + "\",\"notes\":\"" + std::string(70'000, 'n') + "\"}", 400},
      {"Name über 500 Zeichen", "POST", contacts,
       "{\"workspace_id\":\"" + area_ + "\",\"last_name\":\"" + std::string(501, 'w') + "\"}", 400},
      {"Rumpf über 1 MiB", "POST", contacts,
       "{\"workspace_id\":\"" + area_ + "\",\"notes\":\"" + std::string(1'100'000, 'n') + "\"}", 413},
      {"1001 Zeilen auf einmal", "POST", contacts,
       "[" + repeated("{\"workspace_id\":\"" + area_ + "\",\"last_name\":\"M\"}", 1001) + "]", 413},
      {"Kopfzeile über 64 KB", "GET", contacts, "", 431, {{"X-Lang", std::string(70'000, 'h')}}},
      {"Nullzeichen im Text", "POST", contacts, "{\"workspace_id\":\"" + area_ + "\",\"last_name\":\"We\\u0000ber\"}",
       400},
  };
  // After each case, /health is polled, so a case that brings the server down fails at its own
  // trace name. The message checks require a refusal text of the server's own, not the database's
  // words passed through.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = call(c.method, c.target, kOwner, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body.substr(0, 400);
    const std::string message = message_of(r);
    EXPECT_FALSE(message.empty()) << r.body.substr(0, 400);
    // German text, never the engine's complaint passed through.
    EXPECT_EQ(message.find("Datenbankfehler"), std::string::npos) << message;
    EXPECT_EQ(message.find("failed to parse"), std::string::npos) << message;
    EXPECT_EQ(call("GET", "/health").status, 200);
  }
  // Nothing of the refused writes was stored.
  EXPECT_EQ(call("GET", contacts + "?select=id&last_name=eq.M", kOwner).json().size(), 0u);
}

TEST_F(Hostile, LimitsKeepWhatTheInterfaceSends) {
  // Just inside every bound: a long note, 1000 rows at once, 64 levels, 50 order terms.
  Reply note = call("POST", "/rest/v1/contacts", kOwner,
                    Json{{"workspace_id", area_}, {"last_name", "Lang"}, {"notes", std::string(65'536, 'n')}}.dump());
  // 65,536 characters pass, while the table's 70,000 are refused with 400.
  EXPECT_EQ(note.status, 201) << note.body.substr(0, 300);
  Json rows = Json::array();
  for (int i = 0; i < 1000; ++i) rows.push_back({{"workspace_id", area_}, {"last_name", "Viele"}});
  // 1000 rows in one body pass, while 1001 answer 413. return=minimal keeps the reply small.
  EXPECT_EQ(call("POST", "/rest/v1/contacts", kOwner, rows.dump(), {{"Prefer", "return=minimal"}}).status, 201);
  Json custom = Json::array();
  for (int i = 0; i < 60; ++i) custom = Json::array({custom});  // 63 levels with the row and "x"
  Reply deep = call("POST", "/rest/v1/contacts", kOwner,
                    Json{{"workspace_id", area_}, {"last_name", "Tief"}, {"custom", {{"x", custom}}}}.dump());
  EXPECT_EQ(deep.status, 201) << deep.body.substr(0, 300);
  // 50 order terms pass, while the table's 3000 are refused.
  Reply order = call("GET", "/rest/v1/contacts?select=id&limit=1&order=" + repeated("last_name.asc", 50), kOwner);
  EXPECT_EQ(order.status, 200) << order.body;
  // One to three pairs give 2, 4 and 6 embeddings, all accepted, while 8 pairs (16 embeddings) are
  // refused.
  for (int pairs = 1; pairs <= 3; ++pairs) {
    Reply embeds = call("GET", "/rest/v1/companies?select=" + nested("contacts(companies(", "))", pairs, "id"), kOwner);
    EXPECT_EQ(embeds.status, 200) << pairs << embeds.body;
  }
  // 200 or-terms pass, while 800 are refused.
  Reply terms = call("GET", "/rest/v1/contacts?select=id&or=(" + repeated("last_name.eq.x", 200) + ")", kOwner);
  EXPECT_EQ(terms.status, 200) << terms.body;
}

// Every procedure and server function, with bodies of the wrong shape and each
// parameter of the wrong type: a refusal with a message, never a server error.
TEST_F(Hostile, NoProcedureOrFunctionFailsOnAWrongShape) {
  // Bodies that are valid JSON but not a usable object: scalars, an empty array, null and an
  // object with an unknown key.
  const std::vector<std::string> shapes = {"true", "[]", "null", "\"text\"", "17", "{\"unbekannt\": 1}"};
  // Values of every JSON kind, a 600-character string past the 500-character name bound, and
  // non-ASCII text.
  const std::vector<Json> wrong_values = {
      Json::array({1, 2}), Json{{"a", Json::object()}}, true, 12345, -1.5, "x", std::string(600, 'x'), "a\u00e4\u20ac"};
  // Names come from the running instance's registry, so every registered function and procedure is
  // covered without listing them here.
  const auto& registry = server_->instance().registry;
  for (const std::string& name : registry.function_names()) {
    for (const std::string& body : shapes) {
      Reply r = call("POST", "/functions/v1/" + name, kOwner, body);
      // Any answer from 200 to 499 is allowed, but an answer of 400 or more must carry a message.
      EXPECT_GE(r.status, 200) << name << " " << body;
      EXPECT_LT(r.status, 500) << name << " " << body << ": " << r.body.substr(0, 300);
      if (r.status >= 400) {
        EXPECT_FALSE(message_of(r).empty()) << name << " " << body;
      }
    }
    // Each of these field names is sent alone with each wrong value. A function that does not read
    // a field must still answer below 500.
    for (const char* field : {"action", "document_id", "muster", "workspace_id", "doc_type", "skala", "design",
                              "invitation_id", "token", "formel", "werte"})
      for (const Json& v : wrong_values) {
        Reply r = call("POST", "/functions/v1/" + name, kOwner, Json{{field, v}}.dump());
        EXPECT_LT(r.status, 500) << name << " " << field << "=" << v.dump() << ": " << r.body.substr(0, 300);
      }
  }
  for (const std::string& name : registry.procedure_names()) {
    const rpc::Procedure* proc = registry.procedure(name);
    for (const std::string& body : shapes) {
      Reply r = call("POST", "/rest/v1/rpc/" + name, kOwner, body);
      EXPECT_LT(r.status, 500) << name << " " << body << ": " << r.body.substr(0, 300);
    }
    // Each parameter wrong in turn, the others plausible (this area, an unknown id).
    for (const std::string& param : proc->params)
      for (const Json& v : wrong_values) {
        Json args = Json::object();
        // Parameters whose name contains "workspace" get the owner's area and all others get "x",
        // so only the parameter under test is wrong in a way that reaches the procedure.
        for (const std::string& p : proc->params) args[p] = p.find("workspace") != std::string::npos ? area_ : "x";
        args[param] = v;
        Reply r = call("POST", "/rest/v1/rpc/" + name, kOwner, args.dump());
        EXPECT_LT(r.status, 500) << name << " " << param << "=" << v.dump() << ": " << r.body.substr(0, 300);
        if (r.status >= 400) {
          EXPECT_FALSE(message_of(r).empty()) << name << " " << param;
        }
      }
  }
  // A final health check, in case some call above left the server unable to answer.
  EXPECT_EQ(call("GET", "/health").status, 200);
}

// A file row's entity_id must name an owner in the caller's own area or be null. A foreign or
// unknown id, or an unknown entity type, is refused, and so is a later patch that points the file
// elsewhere.
TEST_F(Hostile, AFileRowNamesOnlyAnOwnerOfItsOwnArea) {
  const std::string own = contact_in(kOwner, area_);
  const std::string foreign = contact_in(kStranger, other_area_);
  auto file_row = [&](const std::string& user, const std::string& area, const Json& owner_id) {
    return server_->insert(user, "files",
                           {{"workspace_id", area},
                            {"entity_type", "contact"},
                            {"entity_id", owner_id},
                            {"name", "a.pdf"},
                            {"storage_key", area + "/a.pdf"}});
  };
  EXPECT_EQ(file_row(kOwner, area_, own).status, 201);
  // nullptr becomes JSON null, so a file without an owner record is accepted.
  EXPECT_EQ(file_row(kOwner, area_, nullptr).status, 201);
  Reply foreign_id = file_row(kOwner, area_, foreign);
  Reply unknown_id = file_row(kOwner, area_, "c9999999-9999-4999-8999-999999999999");
  // 403 for the foreign id, with the same status and message as the unknown id below, so a probe
  // cannot tell that the foreign record exists.
  EXPECT_EQ(foreign_id.status, 403);
  // An id of another company answers exactly like one that does not exist.
  EXPECT_EQ(foreign_id.status, unknown_id.status);
  EXPECT_EQ(message_of(foreign_id), message_of(unknown_id));
  Reply kind = server_->insert(kOwner, "files",
                               {{"workspace_id", area_},
                                {"entity_type", "rakete"},
                                {"entity_id", own},
                                {"name", "a.pdf"},
                                {"storage_key", area_ + "/b.pdf"}});
  // An entity_type outside the known kinds is a 400, even with a valid owner id.
  EXPECT_EQ(kind.status, 400) << kind.body;
  // Moving a file to another company's owner afterwards is refused as well.
  Reply mine = file_row(kOwner, area_, own);
  ASSERT_EQ(mine.status, 201);
  // The patch goes through the same owner check as an insert, so a file accepted once cannot be
  // repointed at another company's contact.
  Reply moved = server_->patch(kOwner, "files", mine.json().at(0)["id"].get<std::string>(), {{"entity_id", foreign}});
  EXPECT_EQ(moved.status, 403) << moved.body;
}

TEST_F(Hostile, InvitationIdsOfOtherCompaniesAnswerLikeUnknownOnes) {
  Reply made =
      server_->rpc(kStranger, "einladung_erneuern",
                   {{"p_workspace_id", other_area_}, {"p_email", "neu@example.org"}, {"p_role_id", kMemberRole}});
  ASSERT_EQ(made.status, 200) << made.body;
  // The procedure answers with the new invitation's id as a bare JSON string.
  const std::string foreign = made.json().get<std::string>();
  const std::string unknown = "c8888888-8888-4888-8888-888888888888";
  Reply link_foreign = server_->rpc(kOwner, "einladung_link", {{"p_invitation_id", foreign}});
  Reply link_unknown = server_->rpc(kOwner, "einladung_link", {{"p_invitation_id", unknown}});
  EXPECT_EQ(link_foreign.status, 400);
  EXPECT_EQ(link_foreign.status, link_unknown.status);
  // Whole bodies are compared, not only statuses, so nothing in the reply shows that the foreign
  // invitation exists.
  EXPECT_EQ(link_foreign.body, link_unknown.body);
  auto send = [&](const std::string& id) {
    return call("POST", "/functions/v1/einladung", kOwner, Json{{"action", "senden"}, {"invitation_id", id}}.dump());
  };
  Reply send_foreign = send(foreign), send_unknown = send(unknown);
  EXPECT_EQ(send_foreign.status, 400);
  EXPECT_EQ(send_foreign.status, send_unknown.status);
  // The server function that sends an invitation answers foreign and unknown ids with
  // byte-identical 400 replies, just as the procedure does.
  EXPECT_EQ(send_foreign.body, send_unknown.body);
  // The company's own owner still gets the link.
  EXPECT_EQ(server_->rpc(kStranger, "einladung_link", {{"p_invitation_id", foreign}}).status, 200);
}

}  // namespace
}  // namespace velkor::testing
