/*
 * Serves the realtime websocket: upgrade checks the installation key and protocol version and
 * makes one Connection per socket, which parses frames, limits joins and keeps its channels by
 * topic. Each joined channel is also registered in the hub under mu_ and indexed by the tables its
 * bindings name. The constructor listens on the ChangeFeed, so deliver runs on the feed's thread.
 * It reloads every channel's rights when a change touches memberships or roles, then sends each
 * change to the channels whose bindings match and whose rights allow the row. Rights are
 * shared_ptr<const Rights> snapshots replaced under mu_.
 */
#include "platform/realtime/realtime_hub.h"

#include <mutex>
#include <thread>

#include "common/encoding.h"
#include "common/json_reader.h"

namespace velkor::realtime {
namespace {

using Kind = db::RowChange::Kind;

// Changes that can change who may read what: memberships always; a role's rights when
// it changes or goes (a new role has no members yet); areas and companies when they
// appear, move, are deleted or go.
bool touches_rights(const Change& c) {
  const std::string& t = c.table->name;
  if (t == "workspace_members" || t == "unternehmen_mitglieder" || t == "workspaces") return true;
  return (t == "roles" || t == "unternehmen") && c.kind != Kind::Insert;
}

// The `exp` of a token that has already been verified.
std::optional<std::chrono::system_clock::time_point> expiry_of(std::string_view token) {
  // Takes the middle of header.body.signature; with fewer than two dots there is no body and so no
  // expiry.
  size_t a = token.find('.');
  size_t b = a == std::string_view::npos ? a : token.find('.', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  auto body = base64url_decode(token.substr(a + 1, b - a - 1));
  if (!body) return std::nullopt;
  Json claims = read_json_or_discarded(*body);
  if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number()) return std::nullopt;
  // exp is read as seconds since the epoch.
  return std::chrono::system_clock::time_point(std::chrono::seconds(claims["exp"].get<int64_t>()));
}

Json system_message(const std::string& topic, bool ok, const std::string& message, const std::string& extension) {
  // Strips the realtime: prefix: topic realtime:n gives channel n.
  std::string channel = topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
  return Json{{"status", ok ? "ok" : "error"}, {"message", message}, {"extension", extension}, {"channel", channel}};
}

}  // namespace

// What one channel's caller may read, per subscribed table.
struct RealtimeHub::Rights {
  rest::Caller caller;
  // Expiry of the token the rights came from; nullopt when there was no token or no readable exp.
  std::optional<std::chrono::system_clock::time_point> expires;
  struct Scope {
    std::optional<std::set<std::string>> ids;  // nullopt: every row
    bool null_shared = false;                  // rows without owner are readable
  };
  // Holds only the tables of the channel's bindings; a table missing here is never readable.
  std::map<const rest::Table*, Scope> scopes;

  bool may_read(const rest::Table& table, const Json& row) const {
    auto it = scopes.find(&table);
    if (it == scopes.end()) return false;
    const Scope& s = it->second;
    if (!s.ids) return true;
    // Rows are judged by the rule's scope column, e.g. workspace_id a1 passes only if a1 is in
    // ids.
    auto value = row.find(table.rule.scope_column);
    if (value == row.end() || value->is_null()) return s.null_shared;
    // A scope value that is not text is refused.
    return value->is_string() && s.ids->count(value->get<std::string>()) > 0;
  }
};

struct RealtimeHub::Channel {
  std::shared_ptr<http::WebSocketPeer> peer;
  bool object_form = false;
  std::string topic;
  // Echoed in every message to this channel.
  Json join_ref;
  std::vector<Binding> bindings;
  std::string token;                     // the access token the rights came from
  std::shared_ptr<const Rights> rights;  // guarded by the hub's mu_
};

class RealtimeHub::Connection final : public http::WebSocketSession {
 public:
  // tokens_ starts full at join_burst, so a fresh connection may join that many channels at once.
  Connection(RealtimeHub& hub, std::string apikey, bool object_form, std::optional<int> drop_after_ms)
      : hub_(hub),
        apikey_(std::move(apikey)),
        object_form_(object_form),
        drop_after_ms_(drop_after_ms),
        tokens_(hub.options_.join_burst),
        refilled_(std::chrono::steady_clock::now()) {}

  void on_open(std::shared_ptr<http::WebSocketPeer> peer) override {
    peer_ = std::move(peer);
    if (drop_after_ms_) {
      // The detached thread holds its own peer pointer and aborts the socket after the delay,
      // without touching the Connection.
      std::thread([peer = peer_, ms = *drop_after_ms_] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        peer->abort();
      }).detach();
    }
  }

  void on_text(std::string_view text) override {
    auto frame = parse_frame(text, object_form_);
    if (!frame) {
      // Bad frames are counted over the connection's life and good ones do not reset the count; at
      // the limit the socket is closed by policy.
      if (++bad_frames_ >= hub_.options_.max_bad_frames) {
        peer_->close(http::kClosePolicy, "Zu viele ungültige Nachrichten.");
        return;
      }
      // Sent on the phoenix topic with no refs, since the bad frame's refs are unknown.
      send(Frame{Json(), Json(), "phoenix", "phx_error", Json{{"reason", frame.error().message}}});
      return;
    }
    const Frame& f = *frame;
    if (f.topic == "phoenix") {
      if (f.event == "heartbeat") {
        send(reply(f, true, Json::object()));
        // Each heartbeat also closes channels whose token has expired.
        close_expired();
      } else {
        send(reply(f, false, Json{{"reason", "Unbekanntes Ereignis: " + f.event}}));
      }
      return;
    }
    // A join needs no existing channel; every other event needs one.
    if (f.event == "phx_join") return join(f);
    auto it = channels_.find(f.topic);
    if (it == channels_.end()) {
      send(reply(f, false, Json{{"reason", "unmatched topic"}}));
      return;
    }
    if (f.event == "phx_leave") {
      send(reply(f, true, Json::object()));
      close_channel(it->second, std::nullopt);
    } else if (f.event == "access_token") {
      refresh_token(f, it->second);
    } else {
      send(reply(f, false, Json{{"reason", "Auf diesem Kanal gibt es nur Datenbankänderungen."}}));
    }
  }

  // Unregisters every channel from the hub, so deliver no longer sends to this peer.
  void on_close() override {
    for (auto& [topic, channel] : channels_) hub_.remove_channel(channel);
    channels_.clear();
  }

 private:
  void send(const Frame& f) { peer_->send_text(write_frame(f, object_form_)); }

  // Token bucket: refills joins_per_second per elapsed second, up to join_burst. E.g. burst 5 and
  // rate 1 allow five quick joins, then one per second.
  bool take_join_token() {
    auto now = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(now - refilled_).count();
    refilled_ = now;
    tokens_ = std::min(hub_.options_.join_burst, tokens_ + elapsed * hub_.options_.joins_per_second);
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  void join(const Frame& f) {
    auto refuse = [&](const std::string& reason) { send(reply(f, false, Json{{"reason", reason}})); };
    if (!take_join_token()) {
      // Refused joins add up too; at three times join_burst the socket is closed.
      if (++refused_joins_ >= 3 * hub_.options_.join_burst) {
        peer_->close(http::kClosePolicy, "Zu viele Anmeldungen an Kanälen.");
        return;
      }
      return refuse("Zu viele Anmeldungen an Kanälen — bitte einen Moment warten.");
    }
    // A missing config reads as an empty object.
    const Json& config = f.payload.contains("config") ? f.payload["config"] : Json::object();
    if (!config.is_object()) return refuse("Die Angabe „config“ muss ein Objekt sein.");
    if (config.value("private", false)) return refuse("Private Kanäle gibt es hier nicht.");
    const Json changes = config.value("postgres_changes", Json::array());
    if (!changes.is_array()) return refuse("„postgres_changes“ muss eine Liste sein.");
    if (changes.size() > hub_.options_.max_bindings_per_channel)
      return refuse("Zu viele Abonnements auf einem Kanal (höchstens " +
                    std::to_string(hub_.options_.max_bindings_per_channel) + ").");
    // Joining a topic again replaces that channel and does not count against the channel limit.
    bool replaces = channels_.count(f.topic) > 0;
    if (!replaces && channels_.size() >= hub_.options_.max_channels_per_connection)
      return refuse("Zu viele Kanäle auf einer Verbindung (höchstens " +
                    std::to_string(hub_.options_.max_channels_per_connection) + ").");

    std::string token;
    if (auto t = f.payload.find("access_token"); t != f.payload.end() && t->is_string()) token = t->get<std::string>();
    // The installation key itself is no person's token.
    if (token == apikey_) token.clear();
    // Gets an empty token when none was sent or it equals the key.
    auto caller = hub_.verify_(apikey_, token);
    if (!caller) return refuse(caller.error().message);

    std::vector<Binding> bindings;
    Json answer = Json::array();
    // Any bad binding refuses the whole join; ids already taken from the hub's counter are not
    // reused.
    for (const Json& c : changes) {
      auto b = parse_binding(c, hub_.catalog_);
      if (!b) return refuse(b.error().message);
      b.value().id = hub_.next_binding_id_++;
      Json echoed = c;
      echoed["id"] = b->id;
      answer.push_back(std::move(echoed));
      bindings.push_back(std::move(b).value());
    }
    std::shared_ptr<const rest::Access> access;
    // load_rights fills access, which then checks the vault of each bound table.
    auto rights = hub_.load_rights(*caller, token, bindings, access);
    if (!rights) return refuse(rights.error().message);
    for (const Binding& b : bindings)
      if (auto open = access->vault_check(*b.table); !open) return refuse(open.error().message);

    // The old channel leaves without telling the client: tell is false, so no phx_close.
    if (replaces) close_channel(channels_[f.topic], std::nullopt, false);
    auto channel = std::make_shared<Channel>();
    channel->peer = peer_;
    channel->object_form = object_form_;
    channel->topic = f.topic;
    // A join without join_ref falls back to ref, so messages still name the join.
    channel->join_ref = f.join_ref.is_null() ? f.ref : f.join_ref;
    channel->bindings = std::move(bindings);
    channel->token = token;
    channel->rights = *rights;
    // The reply goes out before the channel can receive changes.
    send(reply(f, true, Json{{"postgres_changes", answer}}));
    hub_.add_channel(channel);
    // The connection's own map is what on_close, phx_leave and close_expired work on.
    channels_[f.topic] = channel;
    // The system frame confirming the subscription goes out only when there are bindings.
    if (!channel->bindings.empty())
      send(Frame{channel->join_ref, Json(), f.topic, "system",
                 system_message(f.topic, true, "Subscribed to PostgreSQL", "postgres_changes")});
  }

  // Verifies the new token and reloads rights for the same bindings with a fresh access. On
  // failure the channel is closed with the reason. On success token and rights are swapped under
  // the hub's lock, since deliver reads them.
  void refresh_token(const Frame& f, const std::shared_ptr<Channel>& channel) {
    std::string token = f.payload.value("access_token", "");
    if (token == apikey_) token.clear();
    auto caller = hub_.verify_(apikey_, token);
    std::shared_ptr<const rest::Access> access;
    Result<std::shared_ptr<const Rights>> rights = caller ? hub_.load_rights(*caller, token, channel->bindings, access)
                                                          : Result<std::shared_ptr<const Rights>>(caller.error());
    if (!rights) {
      // A null ref gets no reply, only the closing frames.
      if (!f.ref.is_null()) send(reply(f, false, Json{{"reason", rights.error().message}}));
      close_channel(channel, rights.error().message);
      return;
    }
    {
      std::unique_lock lock(hub_.mu_);
      channel->token = token;
      channel->rights = *rights;
    }
    if (!f.ref.is_null()) send(reply(f, true, Json::object()));
  }

  // Ends a channel; with a reason the client first gets a system error naming it.
  void close_channel(std::shared_ptr<Channel> channel, std::optional<std::string> reason, bool tell = true) {
    // Unregisters from the hub first, so no change follows the client's phx_close.
    hub_.remove_channel(channel);
    channels_.erase(channel->topic);
    if (!tell) return;
    if (reason)
      send(Frame{channel->join_ref, Json(), channel->topic, "system",
                 system_message(channel->topic, false, *reason, "system")});
    send(Frame{channel->join_ref, Json(), channel->topic, "phx_close", Json::object()});
  }

  // Collects under a shared lock and closes outside it, because close_channel takes mu_
  // exclusively through remove_channel.
  void close_expired() {
    auto now = hub_.clock_.now();
    std::vector<std::shared_ptr<Channel>> expired;
    {
      std::shared_lock lock(hub_.mu_);
      for (auto& [topic, channel] : channels_)
        if (channel->rights->expires && *channel->rights->expires <= now) expired.push_back(channel);
    }
    for (auto& channel : expired)
      close_channel(channel, "Die Anmeldung ist abgelaufen (JWT expired); bitte neu verbinden.");
  }

  RealtimeHub& hub_;
  std::string apikey_;
  bool object_form_;
  std::optional<int> drop_after_ms_;
  std::shared_ptr<http::WebSocketPeer> peer_;
  std::map<std::string, std::shared_ptr<Channel>> channels_;
  int bad_frames_ = 0;
  // Kept as double to compare with 3 * join_burst.
  double refused_joins_ = 0;
  double tokens_;
  std::chrono::steady_clock::time_point refilled_;
};

RealtimeHub::RealtimeHub(db::Database& database, const rest::Catalog& catalog, ChangeFeed& feed, VerifyCaller verify,
                         const Clock& clock, HubOptions options)
    : database_(database),
      catalog_(catalog),
      feed_(feed),
      verify_(std::move(verify)),
      clock_(clock),
      options_(options) {
  // deliver runs on the feed's delivery thread; the destructor's unlisten waits for a running
  // delivery to end.
  listener_ = feed_.listen([this](const std::vector<Change>& changes) { deliver(changes); });
}

RealtimeHub::~RealtimeHub() { feed_.unlisten(listener_); }

http::UpgradeDecision RealtimeHub::upgrade(const http::HttpRequest& request) {
  http::UpgradeDecision decision;
  std::optional<std::string_view> apikey = request.query_param("apikey");
  // The apikey query parameter is used before the header.
  if (!apikey) apikey = request.header("apikey");
  // An empty token: the socket is judged by the key alone.
  auto caller = verify_(apikey.value_or(""), "");
  if (!caller) {
    decision.refusal = http::json_error(401, "401", caller.error().message);
    return decision;
  }
  // Without vsn, 1.0.0 is assumed, which uses object frames.
  std::string vsn(request.query_param("vsn").value_or("1.0.0"));
  if (vsn != "1.0.0" && vsn != "2.0.0") {
    decision.refusal = http::json_error(400, "400", "Unbekannte Protokollfassung: " + vsn);
    return decision;
  }
  std::optional<int> drop;
  if (options_.faults) {
    std::string_view fault = request.query_param("velkor_fault").value_or("");
    // velkor_fault=drop:N aborts the socket after N ms; read only when faults are enabled.
    if (fault.rfind("drop:", 0) == 0) drop = std::atoi(std::string(fault.substr(5)).c_str());
  }
  decision.session = std::make_shared<Connection>(*this, std::string(*apikey), vsn == "1.0.0", drop);
  return decision;
}

size_t RealtimeHub::channel_count() const {
  std::shared_lock lock(mu_);
  return channels_.size();
}

// Reuses access when the caller passes one in, else loads it in a read session. Each bound table
// gets the scope ids the caller may view and whether ownerless rows count.
Result<std::shared_ptr<const RealtimeHub::Rights>> RealtimeHub::load_rights(
    const rest::Caller& caller, std::string_view token, const std::vector<Binding>& bindings,
    std::shared_ptr<const rest::Access>& access) {
  auto rights = std::make_shared<Rights>();
  rights->caller = caller;
  if (!token.empty()) rights->expires = expiry_of(token);
  Status st = ok_status();
  if (!access) {
    st = database_.read([&](db::Session& s) -> Status {
      auto loaded = rest::Access::load(s, caller);
      if (!loaded) return loaded.error();
      access = std::make_shared<const rest::Access>(std::move(loaded).value());
      return ok_status();
    });
  }
  if (!st) return st.error();
  for (const Binding& b : bindings) {
    Rights::Scope scope;
    scope.ids = access->allowed_scope_ids(*b.table, rest::Action::View);
    // Rows without owner are readable to signed-in persons where the rule shares them, and to
    // operators where the rule allows operators.
    scope.null_shared = (b.table->rule.null_scope_shared && caller.role == rest::Caller::Role::Authenticated) ||
                        (b.table->rule.null_scope_operators && access->is_operator());
    // Two bindings on one table write the same entry with equal values.
    rights->scopes[b.table] = std::move(scope);
  }
  return std::shared_ptr<const Rights>(std::move(rights));
}

void RealtimeHub::add_channel(const std::shared_ptr<Channel>& channel) {
  std::unique_lock lock(mu_);
  channels_.insert(channel);
  std::set<std::string> tables;
  // A set, so a channel with several bindings on one table is listed once for it.
  for (const Binding& b : channel->bindings) tables.insert(b.table->name);
  for (const auto& t : tables) by_table_[t].push_back(channel);
}

void RealtimeHub::remove_channel(const std::shared_ptr<Channel>& channel) {
  std::unique_lock lock(mu_);
  channels_.erase(channel);
  for (const Binding& b : channel->bindings) {
    auto it = by_table_.find(b.table->name);
    if (it == by_table_.end()) continue;
    // std::erase removes every occurrence of the channel from the list.
    std::erase(it->second, channel);
    if (it->second.empty()) by_table_.erase(it);
  }
}

void RealtimeHub::reload_all_rights() {
  std::vector<std::shared_ptr<Channel>> all;
  {
    std::shared_lock lock(mu_);
    // A snapshot of the channels, so mu_ is not held while the database is read.
    all.assign(channels_.begin(), channels_.end());
  }
  // Channels of one person share what is read from the database.
  std::map<std::pair<std::string, int>, std::shared_ptr<const rest::Access>> accesses;
  for (auto& channel : all) {
    std::shared_ptr<const Rights> old;
    {
      std::shared_lock lock(mu_);
      old = channel->rights;
    }
    // Keyed by user id and role, e.g. two channels of one user share a single Access load.
    auto who = std::make_pair(old->caller.user_id, static_cast<int>(old->caller.role));
    auto& access = accesses[who];
    // With an empty token the expiry is not read again; it is copied from the old rights below.
    auto fresh = load_rights(old->caller, "", channel->bindings, access);
    std::unique_lock lock(mu_);
    if (!fresh) {
      // Without fresh rights nothing more is delivered to this channel.
      auto none = std::make_shared<Rights>();
      none->caller = old->caller;
      channel->rights = none;
      continue;
    }
    auto updated = std::const_pointer_cast<Rights>(*fresh);
    updated->expires = old->expires;
    channel->rights = updated;
  }
}

void RealtimeHub::deliver(const std::vector<Change>& changes) {
  // A transaction that changes memberships or roles is judged, with all that follow,
  // by the new rights: an area made in it is seen, a member removed in it sees no more.
  for (const Change& change : changes)
    if (touches_rights(change)) {
      reload_all_rights();
      break;
    }
  auto now = clock_.now();
  // Protected tables reach a sign-in only while its vault is open, asked once per session.
  std::map<std::string, bool> closed_by_session;
  auto vault_closed = [&](const rest::Caller& caller) {
    // Keyed by session id and preset to closed, so a failed read leaves the vault closed.
    auto [it, fresh] = closed_by_session.try_emplace(caller.session_id, true);
    if (fresh)
      (void)database_.read([&](db::Session& s) -> Status {
        auto closed = rest::vault_closed(s, caller, now);
        if (!closed) return closed.error();  // unknown counts as closed
        it->second = *closed;
        return ok_status();
      });
    return it->second;
  };
  std::vector<int64_t> ids;
  for (const Change& change : changes) {
    // Deletes are matched and scoped by the old row, the other kinds by the new one.
    const Json& row = change.kind == Kind::Delete ? change.old_record : change.record;
    // Rendered at most once per change, and only when some channel will receive it.
    std::string data;
    // The shared lock is taken per change, so joins and leaves may come between changes.
    std::shared_lock lock(mu_);
    auto it = by_table_.find(change.table->name);
    if (it == by_table_.end()) continue;
    for (const auto& channel : it->second) {
      ids.clear();
      // ids holds every matching binding of the channel, e.g. [3,4] when both bind this table.
      for (const Binding& b : channel->bindings)
        if (b.table == change.table && binding_matches(b, change.kind, row)) ids.push_back(b.id);
      if (ids.empty()) continue;
      const Rights& rights = *channel->rights;
      // An expired channel gets nothing until a heartbeat closes it.
      if (rights.expires && *rights.expires <= now) continue;
      if (!rights.may_read(*change.table, row)) continue;
      // Only tables with a module consult the vault.
      if (!change.table->rule.module.empty() && vault_closed(rights.caller)) continue;
      if (data.empty())
        data = change_data(*change.table, change.kind, change.record, change.old_record, change.commit_timestamp);
      channel->peer->send_text(change_message(channel->join_ref, channel->topic, ids, data, channel->object_form));
    }
  }
}

}  // namespace velkor::realtime
