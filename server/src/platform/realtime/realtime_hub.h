// /realtime/v1/websocket: the channel protocol of the realtime client over the
// transport's WebSocket connections, and the fan-out of committed row changes to the
// channels that subscribed to them. A change reaches a channel only when the channel's
// caller may read that row through /rest (same scope rules); rights are read at join,
// again on a new access token, and again after any change to memberships or roles.
// Thread-safe: connections run on the worker pool, deliveries on the feed's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "platform/db/database.h"
#include "platform/http/websocket.h"
#include "platform/realtime/change_feed.h"
#include "platform/realtime/protocol.h"
#include "platform/rest/access.h"

namespace velkor::realtime {

// Checks the installation key and, when not empty, a bearer token, exactly as an HTTP
// request would be checked. Errors are refusals with a message for the client.
using VerifyCaller = std::function<Result<rest::Caller>(std::string_view apikey, std::string_view bearer)>;

struct HubOptions {
  size_t max_channels_per_connection = 100;
  size_t max_bindings_per_channel = 20;
  // Joins per connection: a burst, then this many per second. Past it joins are
  // refused; a client that keeps on (three times the burst) is disconnected.
  double join_burst = 30;
  double joins_per_second = 5;
  int max_bad_frames = 20;  // then the connection is closed with 1008
  bool faults = false;      // honour `velkor_fault=drop:MS` on the socket address (tests)
};

class RealtimeHub {
 public:
  RealtimeHub(db::Database& database, const rest::Catalog& catalog, ChangeFeed& feed, VerifyCaller verify,
              const Clock& clock, HubOptions options = {});
  ~RealtimeHub();  // stops listening to the feed
  RealtimeHub(const RealtimeHub&) = delete;
  RealtimeHub& operator=(const RealtimeHub&) = delete;

  // For a WebSocket request on /realtime/v1/websocket: refused with 401 without a
  // valid installation key (query `apikey` or header), else a new connection.
  http::UpgradeDecision upgrade(const http::HttpRequest& request);

  size_t channel_count() const;

 private:
  class Connection;
  struct Rights;
  struct Channel;

  void deliver(const std::vector<Change>& changes);
  // Reads the caller's access unless `access` holds it already (then it is reused).
  Result<std::shared_ptr<const Rights>> load_rights(const rest::Caller& caller, std::string_view token,
                                                    const std::vector<Binding>& bindings,
                                                    std::shared_ptr<const rest::Access>& access);
  void add_channel(const std::shared_ptr<Channel>& channel);
  void remove_channel(const std::shared_ptr<Channel>& channel);
  void reload_all_rights();

  db::Database& database_;
  const rest::Catalog& catalog_;
  ChangeFeed& feed_;
  VerifyCaller verify_;
  const Clock& clock_;
  const HubOptions options_;
  std::atomic<int64_t> next_binding_id_{1};
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<Channel>>> by_table_;  // guarded by mu_
  std::set<std::shared_ptr<Channel>> channels_;                                      // guarded by mu_
  int listener_ = 0;
};

}  // namespace velkor::realtime
