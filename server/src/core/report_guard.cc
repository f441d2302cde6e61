#include "core/report_guard.h"

#include <array>
#include <cctype>
#include <regex>

namespace velkor::core {
namespace {

constexpr std::array<std::string_view, 4> kPublicPlaces = {"anmeldung/fehlgeschlagen", "turnstile/nicht-verfuegbar",
                                                           "einladung/fehlgeschlagen", "passwort-neu/fehlgeschlagen"};

// Names whose value is a secret, in pairs like token=… or "passwort": "…".
constexpr const char* kSecretNames =
    "access_token|refresh_token|id_token|token|apikey|api_key|authorization|passwort|password|kennwort|secret|"
    "client_secret|code|code_verifier|einladung|turnstile|cookie|session";

const std::regex& jwt() {
  static const std::regex r(R"(eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)");
  return r;
}
const std::regex& bearer() {
  static const std::regex r(R"((Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)", std::regex::icase);
  return r;
}
const std::regex& pair_in_url() {
  static const std::regex r(std::string("\\b(") + kSecretNames + ")=[^&\\s\"'<>]+", std::regex::icase);
  return r;
}
const std::regex& pair_in_json() {
  static const std::regex r(std::string("(\"(?:") + kSecretNames + ")\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\"",
                            std::regex::icase);
  return r;
}
const std::regex& long_run() {
  static const std::regex r(R"([A-Za-z0-9_-]{32,})");
  return r;
}
const std::regex& uuid() {
  static const std::regex r(R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})");
  return r;
}

// A run of 32 and more that mixes letters and digits looks random: a key or a token.
// Words, paths of a stack and ids in UUID form are left alone.
std::string mask_long_runs(const std::string& text) {
  std::string out;
  size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), long_run()); it != std::sregex_iterator(); ++it) {
    const std::string run = it->str();
    bool letters = false, digits = false;
    for (char c : run) {
      letters |= std::isalpha(static_cast<unsigned char>(c)) != 0;
      digits |= std::isdigit(static_cast<unsigned char>(c)) != 0;
    }
    std::string kept = run;
    if (letters && digits) {
      // Keep the UUIDs inside the run, mask the rest.
      std::string rest = std::regex_replace(run, uuid(), "\x01");
      bool only_ids = rest.find_first_not_of("\x01-") == std::string::npos;
      if (!only_ids) kept = "…";
    }
    out.append(text, last, static_cast<size_t>(it->position()) - last);
    out += kept;
    last = static_cast<size_t>(it->position() + it->length());
  }
  out.append(text, last, std::string::npos);
  return out;
}

bool secret_key(const std::string& key) {
  static const std::regex r(std::string("^(") + kSecretNames + ")$", std::regex::icase);
  return std::regex_match(key, r);
}

}  // namespace

bool is_public_report_place(std::string_view place) {
  for (auto p : kPublicPlaces)
    if (p == place) return true;
  // What the page catches by itself: uncaught errors (window, promise, file and line)
  // and a crashed component. Before sign-in they can only come from those pages.
  static const std::regex kCaught(R"(fenster|promise|[A-Za-z0-9._-]{1,100}\.m?js:\d{1,7}|absturz:[A-Za-z0-9_]{1,60})");
  return std::regex_match(place.begin(), place.end(), kCaught);
}

std::string mask_secrets(std::string_view text) {
  std::string s(text);
  s = std::regex_replace(s, jwt(), "…");
  s = std::regex_replace(s, bearer(), "$1 …");
  s = std::regex_replace(s, pair_in_json(), "$1…\"");
  s = std::regex_replace(s, pair_in_url(), "$1=…");
  return mask_long_runs(s);
}

Json mask_json_secrets(const Json& value) {
  if (value.is_string()) return mask_secrets(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value) out.push_back(mask_json_secrets(v));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [k, v] : value.items()) out[k] = secret_key(k) && !v.is_null() ? Json("…") : mask_json_secrets(v);
    return out;
  }
  return value;
}

bool AnonymousReportGate::admit(const std::string& address, TimePoint now) {
  std::lock_guard lock(mutex_);
  if (!fresh(overall_, now)) overall_ = {now, 0};
  if (overall_.count >= limits_.overall) return false;
  auto it = by_address_.find(address);
  if (it == by_address_.end()) {
    if (by_address_.size() >= limits_.max_addresses) {
      std::erase_if(by_address_, [&](const auto& entry) { return !fresh(entry.second, now); });
      if (by_address_.size() >= limits_.max_addresses) return false;
    }
    it = by_address_.emplace(address, Window{now, 0}).first;
  } else if (!fresh(it->second, now)) {
    it->second = {now, 0};
  }
  if (it->second.count >= limits_.per_address) return false;
  ++it->second.count;
  ++overall_.count;
  return true;
}

}  // namespace velkor::core
