// Test support: the stand-in AI provider (tools/fakes/ai-provider.mjs) as a child
// process for one test suite, with its rules, its request log and a reset.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "common/json_fields.h"

namespace velkor::testing {

class AiProviderFake {
 public:
  AiProviderFake();  // starts node; fails the test when the fake does not come up
  ~AiProviderFake();
  AiProviderFake(const AiProviderFake&) = delete;
  AiProviderFake& operator=(const AiProviderFake&) = delete;

  const std::string& url() const { return url_; }
  void rule(const Json& rule) const;  // POST /_fake/regeln
  Json requests() const;              // GET /_fake/anfragen
  void reset() const;                 // POST /_fake/zuruecksetzen

 private:
  pid_t pid_ = -1;
  std::string url_;
  uint16_t port_ = 0;
};

}  // namespace velkor::testing
