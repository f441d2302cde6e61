// What the error book lets in. Every report is cleaned of secrets (tokens, passwords,
// keys) before it is stored; reports without a signed-in caller come only from the
// pages before sign-in and are counted per network address, so nobody can fill the
// book from outside. AnonymousReportGate is thread-safe; the rest is pure.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/json_fields.h"

namespace velkor::core {

// The places of the sign-in, invitation and new-password pages, and those of errors the
// page catches by itself (uncaught: `fenster`, `promise`, ⟨file⟩:⟨line⟩; `absturz:⟨Teil⟩`):
// the only ones a caller without sign-in may report for.
bool is_public_report_place(std::string_view place);

// The text with every secret replaced by "…": JSON web tokens, bearer tokens,
// `name=value` and `"name": "value"` pairs whose name says secret (token, passwort,
// password, apikey, secret, code, einladung, …) and long random-looking runs of
// letters and digits. Ids in UUID form stay. Never fails.
std::string mask_secrets(std::string_view text);

// The same for a context object: values under secret-looking keys become "…", every
// other text is masked as above; nesting is kept.
Json mask_json_secrets(const Json& value);

struct ReportLimits {
  int per_address = 10;                  // reports per address and window
  int overall = 300;                     // reports of all addresses together per window
  std::chrono::seconds window{10 * 60};  // fixed windows, started by the first report
  size_t max_addresses = 10000;          // addresses remembered at once
};

// Counts reports without sign-in per network address in fixed windows.
class AnonymousReportGate {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  explicit AnonymousReportGate(ReportLimits limits = {}) : limits_(limits) {}

  // True when one more report from `address` at `now` is within the limits; it is
  // then counted. False beyond the address's or the overall limit, and for a new
  // address while the memory is full of live windows.
  bool admit(const std::string& address, TimePoint now);

 private:
  struct Window {
    TimePoint start;
    int count = 0;
  };
  bool fresh(const Window& w, TimePoint now) const { return now - w.start < limits_.window; }

  const ReportLimits limits_;
  std::mutex mutex_;
  Window overall_;                            // guarded by mutex_
  std::map<std::string, Window> by_address_;  // guarded by mutex_
};

}  // namespace velkor::core
