// Byte encodings: Base64 (with padding), base64url (no padding; decoding accepts it
// with or without), lower-case hex, and text escaped for HTML and XML. Decoders return nullopt on any invalid
// character or length. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkor {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string hex_encode(std::string_view bytes);
std::optional<std::string> hex_decode(std::string_view text);  // accepts upper and lower case
// The value of one hex digit (either case), or -1.
int hex_digit_value(char c);

// Text for HTML or XML content and attribute values: &, <, > and " escaped.
std::string markup_escape(std::string_view text);

}  // namespace velkor
