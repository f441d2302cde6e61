// The vault's rules that need no database: when an opened vault closes by itself,
// which failed unlock counts towards the lockout, and which session policy an account
// may choose under the rules of its areas. Pure functions over plain records;
// thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::vault {

using TimePoint = std::chrono::system_clock::time_point;

// An opened vault closes four hours after opening, whatever the activity, and when no
// unlock or heartbeat came for the idle time plus two minutes (a closed tab must not
// keep it open for four hours).
inline constexpr std::chrono::hours kLongestOpen{4};
inline constexpr std::chrono::seconds kIdleGrace{120};

struct OpenState {
  std::optional<TimePoint> opened;  // the last unlock of this sign-in; none: closed
  std::optional<TimePoint> alive;   // the last heartbeat
};

// Is the vault of this sign-in open at `now`? Decided when read: nothing needs to run
// at the moment it closes.
bool is_open(const OpenState& state, std::chrono::seconds idle, TimePoint now);

// A failed call on an emergency-code way. The page tries every code way with one typed
// code, so one typo must cost one failure, not ten: the call counts when it is the first
// since the last counted one, or when its way already failed since then. `failed` holds
// the ways failed since the last counted failure and is updated.
bool code_failure_counts(std::vector<std::string>& failed, const std::string& way);

// How the vault closes by itself: idle seconds and "close when the window is put away".
struct Policy {
  int idle_s = 900;
  bool on_pause = true;
};

// The strictest rule of the account's areas (settings `tresor_leerlauf_s`,
// `tresor_bei_pause`): the shortest idle time and "on pause" when any area asks for it.
struct AreaRule {
  std::optional<int> idle_s;
  bool on_pause = false;
};
AreaRule strictest_rule(const std::vector<Json>& area_settings);

// Does any area ask for a master password (setting `tresor_pflicht`)?
bool any_area_requires(const std::vector<Json>& area_settings);

// What applies: the account's own choice (defaults 900 s, on pause), never looser than
// the areas' rule.
Policy effective_policy(std::optional<int> own_idle_s, std::optional<bool> own_on_pause, const AreaRule& rule);

// The account's new choice after `patch` ({tresor_leerlauf_s, tresor_bei_pause}, both
// optional). Errors "22023" for values of the wrong kind or an idle time outside 60 s
// to 4 h; "P0001" with a German refusal for anything looser than the areas' rule.
Result<Policy> apply_policy_patch(const Policy& current, const Json& patch, const AreaRule& rule);

}  // namespace velkor::vault
