/*
 * Works out where a provider key's calls go, then sends one prepared call over HTTP and turns
 * every outcome into either the 2xx reply or an AiAnswer failure with an HTTP status, a code and a
 * German message. endpoint_for is resolved first and its Endpoint handed to send. send loops,
 * allowing one extra attempt after a transient failure and, separately, one wait on a 429 when
 * Retry-After fits before the deadline. Provider texts are shortened and passed through redact
 * with the secret before they reach any message.
 */
#include "ai/provider_call.h"

#include <charconv>
#include <thread>

#include "ai/address_guard.h"
#include "ai/key_store.h"
#include "ai/providers.h"
#include "common/json_reader.h"

namespace velkor::ai {
namespace {

std::string with_version(std::string base) {
  while (base.ends_with("/")) base.pop_back();
  if (!base.ends_with("/v1")) base += "/v1";
  return base;
}

// The provider's own words, short and without the secret; HTML pages are not words.
std::string provider_text(const HttpReply& reply, const std::string& secret) {
  auto doc = read_json_or_discarded(reply.body);
  std::string text;
  if (doc.is_object()) {
    // Accepts {"error":{"message":…}} and {"error":"…"}, and a top-level "message" when there is
    // no "error" member.
    const Json& e = doc.contains("error") ? doc["error"] : doc;
    if (e.is_object() && e.contains("message") && e["message"].is_string())
      text = e["message"].get<std::string>();
    else if (e.is_string())
      text = e.get<std::string>();
  } else if (reply.body.find('<') == std::string::npos) {
    // A non-JSON body is used as is only when it holds no '<' at all.
    text = reply.body;
  }
  if (text.size() > 300) text = text.substr(0, 300) + "…";
  return redact(text, secret);
}

std::optional<std::chrono::milliseconds> retry_after(const std::string& header) {
  // A missing header means a one-second wait.
  if (header.empty()) return std::chrono::milliseconds(1000);
  double seconds = 0;
  // Only a number of seconds parses; an HTTP date fails here and the 429 is answered without
  // waiting.
  auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), seconds);
  if (ec != std::errc() || seconds < 0) return std::nullopt;  // a date: we do not wait that long
  // E.g. "2.5" → 2500 ms.
  return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

}  // namespace

AiAnswer failure(int status, const std::string& code, const std::string& message) {
  return AiAnswer{status, Json{{"error", message}, {"code", code}}};
}

Result<Endpoint> endpoint_for(const std::string& provider_key, const std::string& key_base_url,
                              const AiServiceOptions& options) {
  // A configured address per provider wins even over a key's own base URL and skips the address
  // check.
  if (auto it = options.provider_addresses.find(provider_key); it != options.provider_addresses.end())
    return Endpoint{with_version(it->second), ""};
  // Ollama always needs a base URL; any other provider takes the own-server path as soon as the
  // key carries one.
  if (provider_key == "ollama" || !key_base_url.empty()) {
    if (key_base_url.empty()) return make_error("bad_request", "Für einen eigenen Server fehlt dessen Adresse.");
    // The checked URL and the address it resolved to are both kept in the Endpoint.
    auto checked = check_server_url(key_base_url, options.allowed_addresses);
    if (!checked) return checked.error();
    return Endpoint{with_version(checked->url), checked->address};
  }
  // Unknown provider keys get the openai entry through provider().
  return Endpoint{std::string(provider(provider_key).base_url), ""};
}

Sent send(const Endpoint& endpoint, const WireCall& call, const std::string& task_header, const std::string& secret,
          std::chrono::steady_clock::time_point deadline, const AiServiceOptions& options,
          const std::function<Status(const HttpReply&)>& read) {
  HttpCall http;
  http.method = call.method;
  http.url = endpoint.base + call.path;
  http.headers = call.headers;
  // Each request carries the task header in addition to the call's own headers.
  http.headers.emplace_back("X-Velkor-Aufgabe", task_header);
  http.body = call.body;
  http.deadline = deadline;
  http.connect_address = endpoint.connect_address;
  bool retried = false;
  bool waited = false;
  // Each pass makes one request; only a transient failure or the single allowed 429 wait leads to
  // another pass.
  for (;;) {
    auto reply = http_call(http);
    AiAnswer fail;
    bool transient = false;
    if (!reply) {
      const auto& code = reply.error().code;
      // Deadline and oversize errors are final; every other transport error falls through as
      // transient.
      if (code == "http_deadline")
        return {std::nullopt, failure(504, "timeout",
                                      "Der Anbieter hat nicht rechtzeitig geantwortet (Zeitlimit " +
                                          std::to_string(options.deadline.count()) + " s).")};
      if (code == "http_too_large")
        return {std::nullopt, failure(502, "provider_error", "Die Antwort des Anbieters war zu groß.")};
      fail = failure(502, "provider_error",
                     code == "http_idle" ? "Der Anbieter hat mitten in der Antwort zu lange geschwiegen."
                                         : "Der Anbieter war nicht erreichbar.");
      transient = true;
    } else if (reply->status >= 200 && reply->status < 300) {
      // A 2xx body that read() refuses is a failure too, retried only when read reports a cut
      // stream ("ai_cut").
      auto ok = read(*reply);
      if (ok) return {std::move(*reply), {}};
      fail = failure(502, "provider_error", ok.error().message);
      transient = ok.error().code == "ai_cut";
    } else if (reply->status == 401 || reply->status == 403) {
      // Rejected keys become 424 "invalid_key" and are never retried.
      std::string text = provider_text(*reply, secret);
      return {std::nullopt,
              failure(424, "invalid_key", "Der Anbieter lehnt den Schlüssel ab" + (text.empty() ? "." : ": " + text))};
    } else if (reply->status == 429) {
      // Waits at most once and only if the wait ends more than 500 ms before the deadline, e.g.
      // Retry-After 2 with 2.4 s left is refused, with 3 s left it sleeps 2 s.
      auto wait = retry_after(reply->retry_after);
      auto left = deadline - std::chrono::steady_clock::now();
      if (!waited && wait && *wait + std::chrono::milliseconds(500) < left) {
        waited = true;
        // When options.wait is set it is called instead of sleeping the thread.
        if (options.wait)
          options.wait(*wait);
        else
          std::this_thread::sleep_for(*wait);
        // continue skips the retry bookkeeping, so a 429 wait does not use up the transient retry.
        continue;
      }
      return {std::nullopt, failure(429, "rate_limited",
                                    "Der Anbieter bremst gerade (zu viele Anfragen). Bitte versuch es gleich noch "
                                    "einmal.")};
    } else if (reply->status >= 500) {
      // Every 5xx counts as transient and carries the provider's own text.
      std::string text = provider_text(*reply, secret);
      fail = failure(502, "provider_error",
                     "Der Anbieter meldet einen Fehler (" + std::to_string(reply->status) + ")" +
                         (text.empty() ? "." : ": " + text));
      transient = true;
    } else {
      // The remaining statuses (1xx, 3xx, other 4xx) are final without retry.
      std::string text = provider_text(*reply, secret);
      return {std::nullopt, failure(502, "provider_error",
                                    "Der Anbieter hat die Anfrage abgelehnt (" + std::to_string(reply->status) + ")" +
                                        (text.empty() ? "." : ": " + text))};
    }
    // After one retry the next transient failure is returned, so a call makes at most three
    // requests: one after a 429 wait and one after a transient failure.
    if (!transient || retried) return {std::nullopt, fail};
    retried = true;
  }
}

}  // namespace velkor::ai
