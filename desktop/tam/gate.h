// The gate (TAM-Schleuse): no folder content leaves the local commands unless a
// session for this computer and user is open. Sessions are written by an outside tool
// as a JSON file in the folder plus a key file on this computer; this program only
// reads them. The gate memory is one process-wide record behind a lock, held only to
// read or write it, never while files are read.
#pragma once

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "tam/world.h"

namespace velkor::tam {

using Json = nlohmann::ordered_json;

struct GateRecord {
  bool offen = false;
  std::optional<std::string> kennung;
  std::optional<std::string> gueltig_bis;  // as written by the tool
  std::optional<int64_t> rest_minuten;
  bool sitzung_vorhanden = false;
  bool schluessel_vorhanden = false;
  std::string grund;  // empty when open

  bool operator==(const GateRecord&) const = default;
};

Json to_json(const GateRecord& r);

// Seconds since 1970 of the first 19 bytes "YYYY-MM-DDTHH:MM:SS" (UTC). Only the six
// digit groups are read, the separators are not checked, and month and day are not
// range-checked. None when shorter or a group is not all digits.
std::optional<int64_t> parse_gueltig_bis(std::string_view text);

// An identity part that may become part of a file name: not empty, no '/', '\' or "..".
bool safe_identity_part(std::string_view part);

// "<host>-<user>.json", or none when a part is unsafe.
std::optional<std::string> session_file_name(const Identity& id);

// Reads the session of this computer and user below the root and decides. Never fails.
GateRecord session_check(const World& w, const std::string& root);

class GateMemory {
 public:
  enum class Outcome { kUnknown, kOpen, kClosed };
  struct Seen {
    Outcome outcome = Outcome::kUnknown;
    std::chrono::steady_clock::time_point at;
  };
  Seen get() const;
  void set(Outcome outcome, std::chrono::steady_clock::time_point at);
  void forget() { set(Outcome::kUnknown, {}); }

 private:
  mutable std::mutex mu_;
  Seen seen_;  // guarded by mu_
};

// The root when the folder is reachable and the gate open. A check less than three
// seconds old is reused. Errors: "Der TAM-Ordner ist gerade nicht erreichbar.", the
// session check's reason, or "Die TAM-Schleuse ist zu." when the reused check was closed.
// The caller drops the in-memory index on failure.
Result<std::string> gate_guard(const World& w, GateMemory& memory);

// tam_schleuse: forgets the memory, then answers the session check (or closed with
// "Der TAM-Ordner ist gerade nicht erreichbar." without a root). Never fails.
GateRecord gate_state(const World& w, GateMemory& memory);

}  // namespace velkor::tam
