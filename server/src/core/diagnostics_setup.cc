/*
 * Wires the diagnostics into the server at start and gives the command line a way to reach the
 * running server. register_diagnostics first installs the failure reporter, which passes each
 * server failure with the captured version to report_server_failure, then registers the operators,
 * database figures, measurements, foreign books and retention, moving the rules and deleters out
 * of the services it took by value. loopback_command builds a local URL from the listen settings,
 * posts an empty JSON body with the service key, and prints the answer or a German error.
 */
#include "core/diagnostics_setup.h"

#include <ostream>

#include "common/http_client.h"
#include "common/json_reader.h"
#include "core/database_figures.h"
#include "core/diagnostics.h"
#include "core/foreign_books.h"
#include "core/measurements.h"
#include "core/operators.h"

namespace velkor::core {

void register_diagnostics(rpc::Registry& registry, DiagnosticsServices services) {
  // Captures its own copy of the version string, so the reporter does not depend on services,
  // whose rules and deleters are moved out further down.
  registry.set_failure_reporter([version = services.version](db::Database& database,
                                                             std::chrono::system_clock::time_point at,
                                                             const rpc::ServerFailure& failure) {
    report_server_failure(database, at, failure, version);
  });
  register_operators(registry);
  register_database_figures(registry, FigureServices{services.settings, services.database, std::move(services.rules)});
  register_measurements(registry, MeasureServices{services.settings, services.version});
  register_foreign_books(registry, services.settings.data_dir);
  register_retention(registry, std::move(services.deleters));
}

void register_diagnostics_jobs(jobs::Scheduler& scheduler, std::vector<RetentionDeleter> deleters) {
  register_retention_job(scheduler, std::move(deleters));
}

int loopback_command(const std::string& function, const Settings& settings, const std::string& service_key,
                     std::ostream& out, std::ostream& err) {
  // Port 0 gives no fixed port to call back on; exit code 2 marks this usage error, while 1 marks
  // a failed call.
  if (settings.port == 0) {
    err << "velkor-server: Der Port ist 0 (frei gewählt) — bitte den Port des laufenden Servers angeben (port oder "
           "VELKOR_PORT).\n";
    return 2;
  }
  std::string host = settings.listen_address;
  if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  HttpCall call;
  call.url = "http://" + host + ":" + std::to_string(settings.port) + "/functions/v1/" + function;
  call.headers = {
      {"apikey", service_key}, {"Authorization", "Bearer " + service_key}, {"Content-Type", "application/json"}};
  call.body = "{}";
  // The whole call may take up to 120 seconds, and the idle limit of 110 seconds is the slightly
  // shorter bound set with it.
  call.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  call.idle_limit = std::chrono::seconds(110);
  auto reply = http_call(call);
  if (!reply) {
    err << "velkor-server: Der laufende Server antwortet nicht unter " << call.url << " (" << reply.error().message
        << ").\n";
    return 1;
  }
  auto body = read_json_or_discarded(reply->body);
  if (reply->status != 200) {
    err << "velkor-server: " << function << " ist fehlgeschlagen (HTTP " << reply->status
        << "): " << (body.is_object() && body.contains("error") ? body["error"].dump() : reply->body) << "\n";
    return 1;
  }
  out << body.dump() << "\n";
  return 0;
}

}  // namespace velkor::core
