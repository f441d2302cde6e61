#include "ai/address_guard.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace velkor::ai {
namespace {

Error refused(const std::string& why) {
  return make_error("bad_request", "Die Adresse deines Servers ist nicht erlaubt: " + why);
}

struct Parts {
  std::string scheme, host, port;
};

Result<Parts> split_url(std::string_view url) {
  CURLU* u = curl_url();
  Parts p;
  char* scheme = nullptr;
  char* host = nullptr;
  char* user = nullptr;
  char* password = nullptr;
  char* port = nullptr;
  std::string error;
  if (curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    error = "Das ist keine gültige Adresse.";
  } else {
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    curl_url_get(u, CURLUPART_USER, &user, 0);
    curl_url_get(u, CURLUPART_PASSWORD, &password, 0);
    curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    if (!scheme || (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0))
      error = "Nur http:// und https:// sind möglich.";
    else if (user || password)
      error = "Benutzername oder Passwort gehören nicht in die Adresse.";
    else if (!host || !*host)
      error = "Der Adresse fehlt der Rechnername.";
    if (error.empty()) {
      p.scheme = scheme;
      p.host = host;
      p.port = port ? port : "";
      if (p.host.size() > 1 && p.host.front() == '[') p.host = p.host.substr(1, p.host.size() - 2);
    }
  }
  for (char* s : {scheme, host, user, password, port}) curl_free(s);
  curl_url_cleanup(u);
  if (!error.empty()) return refused(error);
  return p;
}

bool in_v4(uint32_t a, uint32_t net, int bits) {
  uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return (a & mask) == (net & mask);
}

bool special_v4(uint32_t a) {
  static constexpr std::array<std::pair<uint32_t, int>, 15> kNets{{
      {0x00000000, 8},   // this network
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // carrier-grade NAT
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local (cloud metadata)
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0000200, 24},  // documentation
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xC6336400, 24},  // documentation
      {0xCB007100, 24},  // documentation
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast
      {0xC0586300, 24},  // 6to4 relay
  }};
  return std::any_of(kNets.begin(), kNets.end(), [&](const auto& n) { return in_v4(a, n.first, n.second); });
}

}  // namespace

bool is_special_address(std::string_view address) {
  std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return special_v4(ntohl(v4.s_addr));
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return true;
  const uint8_t* b = v6.s6_addr;
  static constexpr uint8_t kZero[16] = {};
  if (std::memcmp(b, kZero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
  bool mapped = std::memcmp(b, kZero, 10) == 0 && b[10] == 0xff && b[11] == 0xff;
  bool nat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b;
  if (mapped || nat64) {
    uint32_t a = (uint32_t{b[12]} << 24) | (uint32_t{b[13]} << 16) | (uint32_t{b[14]} << 8) | b[15];
    return special_v4(a);
  }
  if ((b[0] & 0xfe) == 0xfc) return true;                                         // unique local fc00::/7
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;                         // link-local fe80::/10
  if (b[0] == 0xff) return true;                                                  // multicast
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return true;  // documentation
  if (b[0] == 0x20 && b[1] == 0x02) return true;                                  // 6to4 (wraps any IPv4)
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return true;  // Teredo
  return false;
}

Status check_url_form(std::string_view url) {
  auto parts = split_url(url);
  if (!parts) return parts.error();
  return ok_status();
}

Result<CheckedUrl> check_server_url(std::string_view url, const std::vector<std::string>& allowed) {
  auto parts = split_url(url);
  if (!parts) return parts.error();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(parts->host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return refused("Der Rechnername „" + parts->host + "“ lässt sich nicht auflösen.");
  std::vector<std::string> addresses;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, buf, sizeof buf);
    else if (a->ai_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, buf, sizeof buf);
    else
      continue;
    addresses.emplace_back(buf);
  }
  freeaddrinfo(found);
  if (addresses.empty()) return refused("Der Rechnername „" + parts->host + "“ hat keine Adresse.");
  auto is_allowed = [&](const std::string& x) { return std::find(allowed.begin(), allowed.end(), x) != allowed.end(); };
  bool host_allowed = is_allowed(parts->host);
  for (const auto& a : addresses)
    if (is_special_address(a) && !host_allowed && !is_allowed(a))
      return refused("„" + parts->host + "“ führt in ein internes oder besonderes Netz (" + a +
                     "). Der Betreiber kann sie unter ki_erlaubte_adressen freigeben.");
  std::string normal(url);
  while (normal.ends_with("/")) normal.pop_back();
  return CheckedUrl{normal, addresses.front()};
}

}  // namespace velkor::ai
