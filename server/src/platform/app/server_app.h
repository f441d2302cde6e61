// The request logic of velkor-server: one handle(request) → response that routes to
// the REST tables, procedures, server functions, health check and the interface.
// Built once at start from the opened database, catalog and registries; handle() is
// thread-safe and never sees a socket.
#pragma once

#include <memory>

#include "common/clock.h"
#include "platform/auth/accounts.h"
#include "platform/auth/auth_service.h"
#include "platform/auth/installation_keys.h"
#include "platform/db/database.h"
#include "platform/http/http_message.h"
#include "platform/realtime/realtime_hub.h"
#include "platform/rest/access.h"
#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"
#include "platform/storage/storage_service.h"
#include "platform/web/static_site.h"

namespace velkor::app {

// What one request may ask of the server, so that one member cannot slow everyone:
// files travel to storage up to the transport's limit, everything else is JSON.
struct RequestLimits {
  std::size_t json_body_bytes = 1u << 20;  // bodies of tables, procedures, functions, sign-in
  std::size_t rows_per_write = 1000;       // rows of one insert or upsert
};

struct AppParts {
  db::Database& database;
  const rest::Catalog& catalog;
  const rpc::Registry& registry;
  const auth::InstallationKeys& keys;
  const Clock& clock;
  const auth::Accounts& accounts;
  const auth::AuthService& auth;
  web::SecurityOptions security;
  std::string web_dir;
  web::BuildInfo build;
  RequestLimits limits;
};

class ServerApp {
 public:
  explicit ServerApp(AppParts parts);
  http::HttpResponse handle(const http::HttpRequest& request) const;

  // Who is asking: the installation key in `apikey` (header or query) and, if sent,
  // the bearer token. Errors are complete 401 answers.
  Result<rest::Caller> identify(const http::HttpRequest& request) const;

  // Storage, the realtime feed and fault injection, wired once before serving.
  void attach(storage::StorageService* storage, realtime::RealtimeHub* realtime, bool faults);
  // WebSocket upgrade requests: /realtime/v1/websocket, everything else is refused.
  http::UpgradeDecision upgrade(const http::HttpRequest& request) const;

 private:
  http::HttpResponse api(const http::HttpRequest& request) const;
  http::HttpResponse procedure(const rest::Caller& caller, const http::HttpRequest& request,
                               std::string_view name) const;
  http::HttpResponse server_function(const rest::Caller& caller, const http::HttpRequest& request,
                                     std::string_view name) const;

  AppParts parts_;
  web::StaticSite site_;
  storage::StorageService* storage_ = nullptr;
  realtime::RealtimeHub* realtime_ = nullptr;
  bool faults_ = false;
};

}  // namespace velkor::app
