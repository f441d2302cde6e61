/*
 * Table-driven tests of set_target's splitting and decoding, of header and query lookup, and of
 * the JSON error and response bodies. Each case in the first test lists a target together with
 * every field set_target must fill.
 */
#include "platform/http/http_message.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velkor::http {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(SetTarget, SplitsAndDecodesPathAndQuery) {
  // Each case gives the raw target, then the expected raw path, decoded path, raw query and
  // decoded pairs.
  struct Case {
    std::string target, path, decoded_path, query;
    Pairs params;
  } cases[] = {
      {"/", "/", "/", "", {}},
      {"/rest/v1/contacts", "/rest/v1/contacts", "/rest/v1/contacts", "", {}},
      {"/a%20b/c", "/a%20b/c", "/a b/c", "", {}},
      {"/t?", "/t", "/t", "", {}},
      {"/t?select=id,name&order=name.asc",
       "/t",
       "/t",
       "select=id,name&order=name.asc",
       {{"select", "id,name"}, {"order", "name.asc"}}},
      // Repeated names keep their order; '+' is a space, %2B a plus; %XX is decoded in names and values.
      {"/t?a=1&a=2&n%61me=x+y%2Bz", "/t", "/t", "a=1&a=2&n%61me=x+y%2Bz", {{"a", "1"}, {"a", "2"}, {"name", "x y+z"}}},
      // Empty parts are skipped; a part without '=' has an empty value; only the first '=' splits.
      {"/t?&&flag&x=&y=a=b&", "/t", "/t", "&&flag&x=&y=a=b&", {{"flag", ""}, {"x", ""}, {"y", "a=b"}}},
      {"/t?q=%3F%26%3D", "/t", "/t", "q=%3F%26%3D", {{"q", "?&="}}},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    ASSERT_TRUE(set_target(request, c.target).ok()) << c.target;
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.path, c.path) << c.target;
    EXPECT_EQ(request.decoded_path, c.decoded_path) << c.target;
    EXPECT_EQ(request.query, c.query) << c.target;
    EXPECT_EQ(request.query_params, c.params) << c.target;
  }
}

TEST(SetTarget, RejectsBrokenEscapesAnywhere) {
  // Each target fails in a different place: non-hex digits in the path, a bare % ending a value,
  // bad hex in a name, and a one-digit escape after a valid pair.
  for (std::string target : {"/a%zz", "/a?x=%", "/a?%zz=1", "/a?ok=1&bad=%4"}) {
    HttpRequest request;
    auto status = set_target(request, target);
    ASSERT_FALSE(status.ok()) << target;
    EXPECT_EQ(status.error().code, "bad_percent_escape");
  }
}

TEST(HttpRequest, HeaderLookupIgnoresCaseAndTakesTheFirst) {
  HttpRequest request;
  // The two Prefer headers differ only in case, and lookup must return the first one.
  request.headers = {{"Content-Type", "application/json"}, {"Prefer", "count=exact"}, {"prefer", "second"}};
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("PREFER"), "count=exact");
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
  EXPECT_EQ(request.header("Content-Typ"), std::nullopt);

  // set_target only changes the target fields, so the headers set above stay in place.
  ASSERT_TRUE(set_target(request, "/t?select=id&Select=x").ok());
  EXPECT_EQ(request.query_param("select"), "id");
  EXPECT_EQ(request.query_param("Select"), "x");  // parameter names are case-sensitive
  EXPECT_EQ(request.query_param("order"), std::nullopt);
}

TEST(JsonError, HasTheFourFieldsWithNullWhereAbsent) {
  // Without details or hint, both keys still appear, holding null.
  auto bare = json_error(404, "PGRST116", "Kein Datensatz gefunden.");
  EXPECT_EQ(bare.status, 404);
  EXPECT_EQ(bare.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(
      nlohmann::json::parse(bare.body),
      (nlohmann::json{
          {"code", "PGRST116"}, {"message", "Kein Datensatz gefunden."}, {"details", nullptr}, {"hint", nullptr}}));

  auto full = json_error(400, "42703", "Spalte fehlt.", "column x", "Meinten Sie y?");
  EXPECT_EQ(nlohmann::json::parse(full.body),
            (nlohmann::json{
                {"code", "42703"}, {"message", "Spalte fehlt."}, {"details", "column x"}, {"hint", "Meinten Sie y?"}}));
}

TEST(JsonResponse, ReplacesInvalidUtf8InsteadOfThrowing) {
  HttpResponse response;
  ASSERT_NO_THROW(response = json_response(200, nlohmann::json{{"name", "ab\xFF"}}));
  // The byte \xFF is replaced by EF BF BD, the UTF-8 bytes of U+FFFD, while the valid "ab" before
  // it is kept.
  EXPECT_EQ(response.body, "{\"name\":\"ab\xEF\xBF\xBD\"}");
  EXPECT_EQ(response.status, 200);
}

}  // namespace
}  // namespace velkor::http
