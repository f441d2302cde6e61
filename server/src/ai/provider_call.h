// Sending one wire call to a provider within the call's deadline: 429 waits for
// Retry-After when it fits, 5xx/529, dropped connections and cut streams are retried
// once, and every failure becomes an answer with status, code and a German message
// (secrets removed). Thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ai/ai_service.h"
#include "ai/wire.h"

namespace velkor::ai {

AiAnswer failure(int status, const std::string& code, const std::string& message);

struct Endpoint {
  std::string base;             // up to the version, without a trailing "/"
  std::string connect_address;  // a checked address for keys' own servers, else ""
};

// The address a key's calls go to: the setting ki_adresse_⟨provider⟩, else the key's
// own server (checked against special networks), else the provider's.
Result<Endpoint> endpoint_for(const std::string& provider, const std::string& key_base_url,
                              const AiServiceOptions& options);

struct Sent {
  std::optional<HttpReply> reply;  // a 2xx answer; the format reads it
  AiAnswer failure;                // when reply is empty
};

// `read` checks a 2xx body (a cut stream is retried like a dropped connection).
Sent send(const Endpoint& endpoint, const WireCall& call, const std::string& task_header, const std::string& secret,
          std::chrono::steady_clock::time_point deadline, const AiServiceOptions& options,
          const std::function<Status(const HttpReply&)>& read);

}  // namespace velkor::ai
