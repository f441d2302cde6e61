/*
 * Holds the vault's database-free rules as plain functions: whether a sign-in's vault is open at a
 * given moment, whether a failed emergency-code call counts towards the lockout, and which session
 * policy applies or may be chosen. Area settings arrive as JSON objects. strictest_rule folds them
 * into one AreaRule, which effective_policy and apply_policy_patch then use as the bound that the
 * account's own choice may only tighten.
 */
#include "vault/lock_rules.h"

#include <algorithm>
#include <charconv>

namespace velkor::vault {
namespace {

constexpr int kShortestIdle = 60;
constexpr int kLongestIdle = 4 * 3600;

// Area settings are texts; a number may also arrive as a JSON number.
std::optional<int> setting_number(const Json& settings, const char* key) {
  // A missing key gives nullopt. A JSON integer is returned as it is, while text must parse
  // completely as a positive integer: "600" gives 600, but "kaputt", "60s", "0" and "-5" all give
  // nullopt.
  auto it = settings.find(key);
  if (it == settings.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int>();
  if (!it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value <= 0) return std::nullopt;
  return value;
}

bool setting_true(const Json& settings, const char* key) {
  auto it = settings.find(key);
  // Only a JSON true or one of the four texts "true", "1", "ja" and "an" count as true. Any other
  // value, including "false" or a number, gives false.
  if (it == settings.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (!it->is_string()) return false;
  const std::string& s = it->get_ref<const std::string&>();
  return s == "true" || s == "1" || s == "ja" || s == "an";
}

}  // namespace

bool is_open(const OpenState& state, std::chrono::seconds idle, TimePoint now) {
  if (!state.opened) return false;
  // The four-hour cap is checked first, so no heartbeat can keep the vault open past opened + 4 h.
  if (now >= *state.opened + kLongestOpen) return false;
  // A heartbeat older than the opening cannot pull the idle limit back before it. With idle 900 s
  // and no heartbeat, the vault is open until opened + 1020 s (exclusive).
  TimePoint last = std::max(*state.opened, state.alive.value_or(*state.opened));
  return now < last + idle + kIdleGrace;
}

bool code_failure_counts(std::vector<std::string>& failed, const std::string& way) {
  // Trace over ways a, b, c, a: the first a counts (the list is empty) and leaves {a}. b and c do
  // not count and give {a, b, c}. The second a is already in the list, so it counts and resets the
  // list to {a}.
  bool counts = failed.empty() || std::find(failed.begin(), failed.end(), way) != failed.end();
  if (counts) failed.clear();
  failed.push_back(way);
  return counts;
}

AreaRule strictest_rule(const std::vector<Json>& area_settings) {
  AreaRule rule;
  for (const Json& s : area_settings) {
    // Entries that are not objects are skipped, as are idle values setting_number rejects.
    if (!s.is_object()) continue;
    if (auto idle = setting_number(s, "tresor_leerlauf_s"))
      rule.idle_s = rule.idle_s ? std::min(*rule.idle_s, *idle) : *idle;
    if (setting_true(s, "tresor_bei_pause")) rule.on_pause = true;
  }
  return rule;
}

bool any_area_requires(const std::vector<Json>& area_settings) {
  return std::any_of(area_settings.begin(), area_settings.end(),
                     [](const Json& s) { return s.is_object() && setting_true(s, "tresor_pflicht"); });
}

Policy effective_policy(std::optional<int> own_idle_s, std::optional<bool> own_on_pause, const AreaRule& rule) {
  Policy p;
  p.idle_s = own_idle_s.value_or(p.idle_s);
  if (rule.idle_s) p.idle_s = std::min(p.idle_s, *rule.idle_s);
  // An area can only switch pause-closing on. An own false holds only when no area asks for it.
  p.on_pause = own_on_pause.value_or(true) || rule.on_pause;
  return p;
}

Result<Policy> apply_policy_patch(const Policy& current, const Json& patch, const AreaRule& rule) {
  if (!patch.is_object()) return make_error("22023", "p_werte muss ein Objekt mit den geänderten Werten sein.");
  Policy next = current;
  for (const auto& [key, value] : patch.items()) {
    if (key == "tresor_leerlauf_s") {
      // The bounds are checked on the 64-bit value before narrowing to int, so huge numbers are
      // rejected rather than truncated.
      if (!value.is_number_integer() || value.get<int64_t>() < kShortestIdle || value.get<int64_t>() > kLongestIdle)
        return make_error("22023", "tresor_leerlauf_s muss eine ganze Zahl von 60 bis 14400 Sekunden sein.");
      next.idle_s = value.get<int>();
    } else if (key == "tresor_bei_pause") {
      if (!value.is_boolean()) return make_error("22023", "tresor_bei_pause muss wahr oder falsch sein.");
      next.on_pause = value.get<bool>();
    } else {
      // Any unknown key rejects the whole patch, even when the other keys are valid.
      return make_error("22023", "Unbekannte Einstellung der Sitzungspolitik: " + key);
    }
  }
  // The area bounds are checked after all keys are applied, so an empty patch still fails when the
  // current policy is looser than the rule.
  if (rule.idle_s && next.idle_s > *rule.idle_s)
    return make_error("P0001", "Lockerer als dein Bereich verlangt geht nicht: Der Tresor muss nach spätestens " +
                                   std::to_string(*rule.idle_s) + " Sekunden ohne Eingabe zugehen.");
  if (rule.on_pause && !next.on_pause)
    return make_error("P0001",
                      "Lockerer als dein Bereich verlangt geht nicht: Der Tresor muss zugehen, wenn du das Fenster "
                      "weglegst.");
  return next;
}

}  // namespace velkor::vault
