/*
 * Builds and checks compact HS256 tokens. sign_hs256 base64url-encodes a fixed header and the
 * dumped claims, then appends an HMAC-SHA-256 over "header.body". verify_hs256 splits the token
 * and decodes all three parts. It then insists on alg HS256, compares the MAC in constant time,
 * and judges exp and nbf against the caller's clock. Every failure except expiry is returned as
 * PGRST301 through malformed, whose reason text also becomes the error's detail.
 */
#include "platform/auth/jwt.h"

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"

namespace velkor::auth {
namespace {

Error malformed(const std::string& why) { return make_error("PGRST301", "JWT ungültig: " + why, why); }

}  // namespace

std::string sign_hs256(const Json& claims, std::string_view secret) {
  std::string head = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64url_encode(claims.dump());
  std::string signing_input = head + "." + body;
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

Result<Json> verify_hs256(std::string_view token, std::string_view secret, std::chrono::system_clock::time_point now) {
  size_t a = token.find('.');
  // b is searched for only when a first dot exists. Together with the test for a third dot, this
  // accepts exactly two dots, so "a.b" and "a.b.c.d" are both refused.
  size_t b = a == std::string_view::npos ? a : token.find('.', a + 1);
  if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos)
    return malformed("Expected 3 parts in JWT");
  auto header_text = base64url_decode(token.substr(0, a));
  auto claims_text = base64url_decode(token.substr(a + 1, b - a - 1));
  auto signature = base64url_decode(token.substr(b + 1));
  if (!header_text || !claims_text || !signature) return malformed("invalid base64url");
  Json header = read_json_or_discarded(*header_text);
  // The header is judged before the signature, so a token declaring alg none is refused here
  // whatever its third part holds.
  if (!header.is_object() || header.value("alg", "") != "HS256") return malformed("unsupported algorithm");
  // The MAC is recomputed over the raw received text up to the second dot, not over re-encoded
  // parts, so the bytes checked are exactly the bytes sent.
  if (!constant_time_equal(*signature, hmac_sha256(secret, token.substr(0, b)))) return malformed("signature mismatch");
  Json claims = read_json_or_discarded(*claims_text);
  if (!claims.is_object()) return malformed("claims are not an object");
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number()) return malformed("exp is not a number");
    // An exp equal to the current second already counts as expired. A missing or non-numeric nbf
    // is not checked at all.
    if (claims["exp"].get<double>() <= static_cast<double>(seconds))
      return make_error("PGRST303", "JWT expired", "token expired");
  }
  if (claims.contains("nbf") && claims["nbf"].is_number() && claims["nbf"].get<double>() > static_cast<double>(seconds))
    return malformed("token not yet valid");
  return claims;
}

}  // namespace velkor::auth
