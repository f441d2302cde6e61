// The server addresses of keys (own model servers) are addresses the server itself
// calls, so a member could otherwise make it reach into the installation's network.
// An address must be http(s) without user info; its host is resolved and refused when
// any address is loopback, private, link-local or otherwise special, unless the
// operator allows the host or address (setting ki_erlaubte_adressen). The call then
// goes to the checked address, so a second lookup cannot lead elsewhere. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor::ai {

// Is this numeric IPv4 or IPv6 address one a key's server may not be at? Texts that
// are no address count as special.
bool is_special_address(std::string_view address);

struct CheckedUrl {
  std::string url;      // normalised, without a trailing "/"
  std::string address;  // the resolved address to connect to
};

// Error "bad_request" with a German message naming what is wrong.
Result<CheckedUrl> check_server_url(std::string_view url, const std::vector<std::string>& allowed);

// Only the form (scheme, host, no user info), without resolving: for the input check.
Status check_url_form(std::string_view url);

}  // namespace velkor::ai
