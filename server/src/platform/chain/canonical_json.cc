/*
 * Serialises nlohmann JSON values into one fixed spelling. The recursive write picks a spelling
 * per value type and appends to one shared output string. Strings and object keys both go through
 * canonical_json_string. canonical_json starts the walk with an empty buffer.
 */
#include "platform/chain/canonical_json.h"

#include <charconv>
#include <cmath>

namespace velkor::chain {
namespace {

void write(const Json& v, std::string& out);

void write_double(double d, std::string& out) {
  // JSON has no NaN or Infinity; nlohmann stores them only from code, never parsed.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  // to_chars without a precision gives the shortest text that reads back to the same double, so
  // 0.1 gives 0.1.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, ec == std::errc() ? end : buf);
}

void write(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::null:
    // Discarded and binary values both come out as null, so every type has some spelling.
    case Json::value_t::discarded:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    // Integers print in plain decimal, signed or unsigned, without exponent.
    case Json::value_t::number_integer:
      out += std::to_string(v.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      break;
    case Json::value_t::number_float:
      write_double(v.get<double>(), out);
      break;
    case Json::value_t::string:
      out += canonical_json_string(v.get_ref<const std::string&>());
      break;
    case Json::value_t::binary:
      out += "null";
      break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : v) {
        if (!first) out += ',';
        first = false;
        write(e, out);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      // nlohmann::json keeps object keys in a std::map: byte order already.
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += canonical_json_string(it.key());
        out += ':';
        write(it.value(), out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string canonical_json_string(std::string_view text) {
  // Only the quote, the backslash and bytes below 0x20 are escaped. Bytes at 0x80 and above are
  // copied unchanged, so UTF-8 text passes through byte for byte.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string canonical_json(const Json& value) {
  std::string out;
  write(value, out);
  return out;
}

}  // namespace velkor::chain
