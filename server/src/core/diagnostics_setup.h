// Everything the diagnostics need at start: the error book's reporter for the server's
// own failures, the operator procedures, the database figures and security check, the
// measurements, the foreign books and retention; and the command-line tools that ask the
// running server to measure or collect (one process writes the database).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/retention.h"
#include "platform/jobs/scheduler.h"
#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::core {

struct DiagnosticsServices {
  const Settings& settings;
  std::string version;                     // "1.4.0+3f2a1c9"
  const db::Database* database = nullptr;  // pool figures
  std::vector<rest::TableRule> rules;      // every table /rest reaches, for the security check
  std::vector<RetentionDeleter> deleters;  // one per category whose table exists
};

void register_diagnostics(rpc::Registry& registry, DiagnosticsServices services);
void register_diagnostics_jobs(jobs::Scheduler& scheduler, std::vector<RetentionDeleter> deleters);

// velkor-server system-lage | fehler-sammeln: calls the running server's function
// (system-lage-messen, fehler-sammeln) over the loopback with the service key of the
// data directory. Exit code 0 when the server did the work.
int loopback_command(const std::string& function, const Settings& settings, const std::string& service_key,
                     std::ostream& out, std::ostream& err);

}  // namespace velkor::core
