// One running installation: settings, keys, database with migrations, catalog,
// registries, request logic and the HTTP transport, started in the right order.
// Used by main and by the API tests, which start the same server in-process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app/server_app.h"
#include "platform/app/world.h"
#include "platform/auth/accounts.h"
#include "platform/auth/auth_service.h"
#include "platform/auth/mailer.h"
#include "platform/http/http_server.h"
#include "platform/jobs/scheduler.h"
#include "platform/realtime/change_feed.h"
#include "platform/realtime/realtime_hub.h"
#include "platform/settings/settings.h"
#include "platform/storage/storage_service.h"

namespace velkor::app {

// What subsystems may use when they register their procedures and functions.
struct Services {
  const auth::Accounts& accounts;
  auth::Mailer& mailer;
  const Settings& settings;
  // The address links in mails lead to; known once the server listens, read at call time.
  const std::string& public_url;
  // This server's version, "+" and its build mark ("1.4.0+3f2a1c9").
  std::string version = {};
  // For figures about the database itself (pool use); work goes through procedures.
  const db::Database* database = nullptr;
};

struct Subsystems {
  std::vector<rest::TableRule> tables;
  std::function<void(rpc::Registry&, const Services&)> register_all;
  std::function<void(jobs::Scheduler&)> register_jobs;  // the backend's own jobs
};

struct Instance {
  Settings settings;
  auth::InstallationKeys keys;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<rest::Catalog> catalog;
  rpc::Registry registry;
  std::optional<FixedClock> test_clock;  // settings.test_clock: test installations only
  World world;
  const Clock& clock() const { return *world.clock; }
  std::unique_ptr<auth::Accounts> accounts;
  std::unique_ptr<auth::Mailer> mailer;
  std::unique_ptr<auth::AuthService> auth;
  // Declared before app and http, so that they are stopped first.
  std::unique_ptr<realtime::ChangeFeed> changes;
  std::unique_ptr<storage::StorageService> storage;
  std::unique_ptr<realtime::RealtimeHub> realtime;
  std::unique_ptr<jobs::DatabaseRunLog> job_log;
  std::unique_ptr<jobs::Scheduler> jobs;
  std::unique_ptr<ServerApp> app;
  std::unique_ptr<http::HttpServer> http;
  uint16_t port = 0;
  int schema_level = 0;
  std::string public_url;  // as configured, or this server's own address
};

// Opens and migrates the database, builds the catalog and starts serving. Errors
// carry German messages for the console (data directory, database, port).
Result<std::unique_ptr<Instance>> start_instance(const Settings& settings, const Subsystems& subsystems,
                                                 http::LogSink access_log = http::log_to_stderr);

}  // namespace velkor::app
