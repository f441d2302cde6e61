/*
 * Builds one installation in a fixed order: keys, database and migrations, catalog, accounts and
 * mailer, subsystem registration, change feed, storage, job scheduler, HTTP socket, then the
 * request logic. The socket starts before the request logic exists, and the shared `ready` pointer
 * stays null until everything is attached, so early requests get 503 instead of reaching
 * half-built parts. Each failing step returns its error at once, and the caller gets no Instance.
 */
#include "platform/app/instance.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/app/test_functions.h"
#include "platform/db/migrations.h"
#include "platform/db/open_database.h"
#include "platform/kit/modules.h"

#ifndef VELKOR_VERSION
// Builds that do not pass these defines report version "0.0.0+unbekannt" to subsystems and the web
// build info.
#define VELKOR_VERSION "0.0.0"
#endif
#ifndef VELKOR_GIT
#define VELKOR_GIT "unbekannt"
#endif
#ifndef VELKOR_BUILT
#define VELKOR_BUILT ""
#endif
#ifndef VELKOR_DEFAULT_WEB_DIR
#define VELKOR_DEFAULT_WEB_DIR ""
#endif

namespace velkor::app {

Result<std::unique_ptr<Instance>> start_instance(const Settings& settings, const Subsystems& subsystems,
                                                 http::LogSink access_log) {
  auto inst = std::make_unique<Instance>();
  inst->settings = settings;
  // clock() reads world.clock, so every part below that takes inst->clock() depends on this line
  // coming first.
  inst->world = bind_world(settings, inst->test_clock);
  std::error_code ec;
  std::filesystem::create_directories(settings.data_dir, ec);
  if (ec)
    return make_error("data_dir", "Das Datenverzeichnis " + settings.data_dir + " lässt sich nicht anlegen.",
                      ec.message());
  // The keys are loaded before anything that needs them: accounts, the storage link secret and the
  // anon key in the build info.
  auto keys = auth::load_or_create_keys(settings.data_dir);
  if (!keys) return keys.error();
  inst->keys = *keys;

  auto database =
      db::open_database({settings.database, settings.database_url, settings.statement_timeout, &inst->clock()});
  if (!database) return database.error();
  inst->database = std::move(database).value();
  // Migrations run before the catalog is loaded, so the catalog is read from the database at its
  // current schema level.
  auto level = db::migrate(*inst->database, db::embedded_migrations());
  if (!level) return level.error();
  inst->schema_level = *level;
  if (auto st = kit::check_table_modules(subsystems.tables); !st) return st.error();
  auto catalog = rest::Catalog::load(*inst->database, subsystems.tables);
  if (!catalog) return catalog.error();
  inst->catalog = std::make_unique<rest::Catalog>(std::move(catalog).value());
  inst->accounts = std::make_unique<auth::Accounts>(inst->keys, inst->clock());
  auth::SmtpSettings smtp{settings.smtp_host,     settings.smtp_port, settings.smtp_user,
                          settings.smtp_password, settings.smtp_tls,  settings.mail_from};
  inst->mailer = auth::make_mailer(
      smtp, settings.data_dir,
      [](const std::string& line) { std::fprintf(stderr, "velkor-server: %s\n", line.c_str()); }, inst->clock());
  // inst->public_url is still empty here and is set only after the port is known; subsystems hold
  // a reference, so calls made after start see the final address.
  if (subsystems.register_all)
    subsystems.register_all(inst->registry,
                            Services{*inst->accounts, *inst->mailer, inst->settings, inst->public_url,
                                     std::string(VELKOR_VERSION) + "+" + VELKOR_GIT, inst->database.get()});

  // Every committed write to a client table, from whichever code, goes to the feed.
  inst->changes = std::make_unique<realtime::ChangeFeed>(*inst->catalog, inst->clock());
  inst->changes->attach(*inst->database);
  storage::StorageOptions storage_options;
  storage_options.root = settings.data_dir + "/storage/" + storage::kBucket;
  storage_options.max_file_bytes = settings.max_file_bytes;
  storage_options.link_secret = inst->keys.storage_secret;
  auto storage = storage::StorageService::open(*inst->database, inst->clock(), storage_options);
  if (!storage) return storage.error();
  inst->storage = std::move(storage).value();
  inst->job_log = std::make_unique<jobs::DatabaseRunLog>(*inst->database);
  // Only when the registry has a failure reporter are failed job runs reported, dated by their end
  // time or, if unset, their start time.
  if (const auto& report = inst->registry.failure_reporter())
    inst->job_log->on_failed = [report](db::Database& db, const jobs::JobRun& run) {
      report(db, run.ended.value_or(run.started), {"cron", run.job, run.error});
    };
  inst->jobs = std::make_unique<jobs::Scheduler>(inst->clock(), *inst->job_log, inst->database.get());
  if (subsystems.register_jobs) subsystems.register_jobs(*inst->jobs);
  // The test functions are registered only for installations with test_faults on.
  if (settings.test_faults) register_test_functions(inst->registry, *inst->jobs);

  // With port 0 the address is known only after binding, so the socket comes first and
  // requests wait for the request logic until it stands.
  http::HttpServerOptions http_options;
  http_options.address = settings.listen_address;
  http_options.port = settings.port;
  // Room for the largest file plus the form around it.
  http_options.max_body_bytes = std::max(settings.max_body_bytes, settings.max_file_bytes + (1u << 20));
  // Long filter lists (in.(…) with thousands of ids) travel in the request line.
  http_options.max_header_bytes = 128 * 1024;
  http_options.access_log = std::move(access_log);
  // Shared by both handlers and owned by them, not by Instance; it stays null until the request
  // logic is fully attached.
  auto ready = std::make_shared<std::atomic<const ServerApp*>>(nullptr);
  http_options.upgrade = [ready](const http::HttpRequest& r) {
    const ServerApp* app = ready->load();
    if (!app) return http::UpgradeDecision{nullptr, http::json_error(503, "503", "Der Server startet noch.")};
    return app->upgrade(r);
  };
  inst->http = std::make_unique<http::HttpServer>(http_options, [ready](const http::HttpRequest& r) {
    const ServerApp* app = ready->load();
    if (!app) return http::json_error(503, "503", "Der Server startet noch. Bitte gleich noch einmal.");
    return app->handle(r);
  });
  auto port = inst->http->start();
  if (!port) return port.error();
  inst->port = *port;
  inst->public_url = settings.public_url.empty()
                         ? "http://" + settings.listen_address + ":" + std::to_string(inst->port)
                         : settings.public_url;

  web::SecurityOptions security;
  security.public_url = inst->public_url;
  security.connect_src_extra = settings.csp_connect_src;
  security.script_src_extra = settings.csp_script_src;
  security.frame_src_extra = settings.csp_frame_src;
  std::vector<std::string> redirect_origins = settings.allowed_origins;
  // Redirects may also go to the installation's own address, while the security options get only
  // the configured origins.
  redirect_origins.push_back(inst->public_url);
  inst->auth = std::make_unique<auth::AuthService>(*inst->database, *inst->accounts, *inst->mailer,
                                                   auth::AuthServiceOptions{inst->public_url, redirect_origins});
  security.allowed_origins = settings.allowed_origins;
  // Without a configured web directory the build-time default is used, which may itself be empty.
  std::string web_dir = settings.web_dir.empty() ? VELKOR_DEFAULT_WEB_DIR : settings.web_dir;
  inst->app = std::make_unique<ServerApp>(
      AppParts{*inst->database, *inst->catalog, inst->registry, inst->keys, inst->clock(), *inst->accounts, *inst->auth,
               security, web_dir, web::BuildInfo{VELKOR_VERSION, VELKOR_GIT, VELKOR_BUILT, inst->keys.anon_key},
               RequestLimits{settings.max_json_bytes, settings.max_rows_per_write}});
  realtime::HubOptions hub_options;
  hub_options.faults = settings.test_faults;
  const ServerApp* app = inst->app.get();
  // The realtime hub identifies connections by building a request with the same apikey and
  // Authorization headers as HTTP, so both use the same identification rules.
  inst->realtime = std::make_unique<realtime::RealtimeHub>(
      *inst->database, *inst->catalog, *inst->changes,
      [app](std::string_view apikey, std::string_view bearer) {
        http::HttpRequest r;
        r.headers.emplace_back("apikey", std::string(apikey));
        if (!bearer.empty()) r.headers.emplace_back("Authorization", "Bearer " + std::string(bearer));
        return app->identify(r);
      },
      inst->clock(), hub_options);
  inst->app->attach(inst->storage.get(), inst->realtime.get(), settings.test_faults);
  // Published only after storage and realtime are attached, so no request sees the request logic
  // without them.
  ready->store(inst->app.get());
  // Jobs start last, when every part they might use already stands.
  inst->jobs->start();
  return inst;
}

}  // namespace velkor::app
