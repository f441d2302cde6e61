// Both wire formats: what the adapters send and how they read plain and streamed
// answers, fixtures shaped after the providers' published API references.
#include <gtest/gtest.h>

#include "ai/sse.h"
#include "ai/wire.h"

namespace velkor::ai {
namespace {

// Builds one user message mixing a text part and an image part, so both formats must emit their
// array form of content; with_schema adds a schema whose "minimum" shows whether a format trims
// the schema.
ModelRequest sample(bool with_schema) {
  ModelRequest r;
  r.model = "m";
  r.system = "Sei knapp.";
  r.messages = {Message{"user", {Part{"text", "Was ist das?", "", ""}, Part{"image", "", "image/png", "QUJD"}}}};
  r.temperature = 0.2;
  r.max_tokens = 50;
  if (with_schema)
    r.schema = Json::parse(R"({"type":"object","required":["a"],"properties":{"a":{"type":"integer","minimum":1}}})");
  return r;
}

// A 200 reply with the event-stream content type, which sends read down its streaming path.
HttpReply stream(std::string body) { return HttpReply{200, std::move(body), "text/event-stream", ""}; }

// sample never sets stream, yet the body must say true, so this also pins ModelRequest's default.
// The user message is messages[1] because the system prompt takes index 0, and its image is the
// second part; "minimum" must be gone from the sent schema.
TEST(Formats, ChatCompletionsRequest) {
  auto call = chat_completions_adapter().request(sample(true), "sk-geheim");
  EXPECT_EQ(call.path, "/chat/completions");
  auto body = Json::parse(call.body);
  EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", "Sei knapp."}}));
  EXPECT_EQ(body["messages"][1]["content"][1]["image_url"]["url"], "data:image/png;base64,QUJD");
  EXPECT_EQ(body["response_format"]["type"], "json_schema");
  EXPECT_FALSE(body["response_format"]["json_schema"]["schema"]["properties"]["a"].contains("minimum"));
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["max_tokens"], 50);
  EXPECT_EQ(call.headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer sk-geheim"}));
}

// Unlike chat completions, the schema reaches the tool unchanged with minimum 1, the system prompt
// stays a top-level field and the key goes in x-api-key.
TEST(Formats, MessagesRequestForcesTheTool) {
  auto call = messages_adapter().request(sample(true), "sk-ant");
  auto body = Json::parse(call.body);
  EXPECT_EQ(body["system"], "Sei knapp.");
  EXPECT_EQ(body["messages"][0]["content"][1]["source"]["media_type"], "image/png");
  EXPECT_EQ(body["tool_choice"], (Json{{"type", "tool"}, {"name", "antwort"}}));
  EXPECT_EQ(body["tools"][0]["input_schema"]["properties"]["a"]["minimum"], 1);
  EXPECT_EQ(call.headers[0].first, "x-api-key");
}

// The fixture covers an empty first delta, a keep-alive comment between events, a finish_reason of
// "length" and token counts in a last chunk with no choices.
TEST(Formats, ChatCompletionsStream) {
  const std::string full =
      "data: "
      "{\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":\"\"},\"finish_reason\":null}]}\n\n"
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hal\"},\"finish_reason\":null}]}\n\n"
      ": keep-alive\n\n"
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"lo\"},\"finish_reason\":\"length\"}]}\n\n"
      "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":7,\"completion_tokens\":2}}\n\n";
  auto ok = chat_completions_adapter().read(stream(full + "data: [DONE]\n\n"));
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->text, "Hallo");
  EXPECT_EQ(ok->stop, "laenge");
  EXPECT_EQ(ok->tokens_in, 7);
  EXPECT_EQ(ok->tokens_out, 2);
  // Without its final event the stream is an error, never a partial answer.
  auto cut = chat_completions_adapter().read(stream(full));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().code, "ai_cut");
  // A refusal delta wins over finish_reason "stop".
  auto refused = chat_completions_adapter().read(stream(
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"refusal\":\"Nein.\"},\"finish_reason\":\"stop\"}]}\n\ndata: "
      "[DONE]\n\n"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->stop, "verweigert");
}

// Input tokens 11 come from message_start; output tokens start at 1 there and become 9 from
// message_delta. The tool input arrives as two partial_json pieces that join to {"a":2}, the ping
// is ignored and stop_reason "tool_use" maps to "fertig".
TEST(Formats, MessagesStream) {
  const std::string body =
      "event: message_start\ndata: "
      "{\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":11,\"output_tokens\":1}}}\n\n"
      "event: content_block_start\ndata: "
      "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"tool_use\",\"name\":\"antwort\","
      "\"input\":{}}}\n\n"
      "event: content_block_delta\ndata: "
      "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{"
      "\\\"a\\\":\"}}\n\n"
      "event: ping\ndata: {\"type\":\"ping\"}\n\n"
      "event: content_block_delta\ndata: "
      "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"2}\"}}"
      "\n\n"
      "event: message_delta\ndata: "
      "{\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"tool_use\"},\"usage\":{\"output_tokens\":9}}\n\n";
  auto ok = messages_adapter().read(stream(body + "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"));
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->text, "{\"a\":2}");
  EXPECT_EQ(ok->tokens_in, 11);
  EXPECT_EQ(ok->tokens_out, 9);
  EXPECT_EQ(ok->stop, "fertig");
  // The same events without message_stop.
  EXPECT_EQ(messages_adapter().read(stream(body)).error().code, "ai_cut");
  // An error event fails the read even with no other event in the stream.
  auto error = messages_adapter().read(
      stream("event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\"}}\n\n"));
  EXPECT_FALSE(error);
}

// "max_tokens" maps to "laenge". Embedding items arrive with index 1 first and still land by
// index; empty data with count 1 fails because its slot stays empty, and the messages format
// offers no embeddings request.
TEST(Formats, PlainAnswersAndEmbeddings) {
  auto plain = messages_adapter().read(HttpReply{
      200,
      R"({"content":[{"type":"text","text":"Hi"}],"stop_reason":"max_tokens","usage":{"input_tokens":3,"output_tokens":4}})",
      "application/json", ""});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text, "Hi");
  EXPECT_EQ(plain->stop, "laenge");
  auto vectors = chat_completions_adapter().read_embeddings(
      HttpReply{200,
                R"({"data":[{"index":1,"embedding":[0.5]},{"index":0,"embedding":[1,2]}],"usage":{"prompt_tokens":6}})",
                "application/json", ""},
      2);
  ASSERT_TRUE(vectors);
  EXPECT_EQ(vectors->vectors[0], (std::vector<double>{1, 2}));
  EXPECT_EQ(vectors->tokens_in, 6);
  EXPECT_FALSE(chat_completions_adapter().read_embeddings(HttpReply{200, R"({"data":[]})", "", ""}, 1));
  EXPECT_FALSE(messages_adapter().embeddings_request("m", {"a"}, "k"));
}

// CRLF endings are accepted, two data lines join with "\n", a block holding only a comment yields
// no event, and "data: rest" with no blank line after it is not emitted, leaving exactly one
// event.
TEST(Formats, SseBlocks) {
  auto events = parse_sse("event: a\r\ndata: 1\r\ndata: 2\r\n\r\n: kommentar\n\ndata: rest");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "a");
  EXPECT_EQ(events[0].data, "1\n2");
}

}  // namespace
}  // namespace velkor::ai
