// The status view's measurements: the running server measures itself when asked
// (function system-lage-messen, called by `velkor-server system-lage` through the
// loopback with the service key, or by an operator) and keeps the latest value per group
// and key in system_lage. Groups: instanz, fehler, betrieb, server, dienst, sicherung,
// auslieferung. The status rules are pure functions, tested on their own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/json_fields.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::core {

struct Measurement {
  std::string bereich, schluessel, status, titel, wert;
  Json details = nullptr;
  int ordnung = 0;
};

// Status rules.
std::string disk_status(uint64_t free_bytes, uint64_t total_bytes);         // < 5 % fehler, < 10 % warnung
std::string memory_status(uint64_t available_bytes, uint64_t total_bytes);  // < 5 % fehler, < 10 % warnung
std::string load_status(double load_per_core);                              // > 4 fehler, > 1.5 warnung
// A job's last run: failed → fehler; running over an hour, or started more than 26 hours
// ago (every job runs at least daily) → warnung; never run → unbekannt.
std::string job_status(const std::string& result, std::optional<std::chrono::system_clock::time_point> started,
                       std::chrono::system_clock::time_point now);
// Newest backup file: none or no directory → unbekannt with no setting, else fehler;
// older than 2 days fehler, older than 26 hours warnung.
std::string backup_status(bool configured, std::optional<std::chrono::seconds> age);

struct MeasureServices {
  const Settings& settings;
  std::string version;  // "1.4.0+3f2a1c9"
};

void register_measurements(rpc::Registry& registry, MeasureServices services);

// German size text: B, KB, MB, GB, TB in steps of 1024; no decimal for bytes or values
// of 100 and more, else one ("1,5 MB").
std::string size_text(uint64_t bytes);

}  // namespace velkor::core
