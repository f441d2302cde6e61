/*
 * Converts bytes to and from Base64 (the standard alphabet with "=" padding, or the URL alphabet
 * without it) and lowercase hex, and escapes &, <, > and " for markup. The public Base64 functions
 * differ only in the alphabet and padding flag they pass to the shared encode and decode. encode
 * works on 24-bit groups, and decode works with a running bit accumulator. The decoders return
 * nullopt for malformed input instead of skipping it.
 */
#include "common/encoding.h"

#include <array>
#include <cstdint>

namespace velkor {
namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  // Each started group of three bytes becomes four characters. Reserving for the padded size also
  // covers the unpadded URL form.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += alphabet[v >> 6 & 63];
    out += alphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  // A tail of one byte gives two characters, and a tail of two bytes gives three. "M" encodes as
  // "TQ", followed by "==" when padded.
  if (rest > 0) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    if (rest == 2) out += alphabet[v >> 6 & 63];
    if (pad) out.append(rest == 1 ? 2 : 1, '=');
  }
  return out;
}

std::optional<std::string> decode(std::string_view text, const char* alphabet, bool padding_required) {
  std::array<int, 256> index;
  index.fill(-1);
  for (int k = 0; k < 64; ++k) index[static_cast<uint8_t>(alphabet[k])] = k;

  // At most two trailing "=" count as padding. A third stays in the body and is then refused as an
  // unknown character.
  size_t pads = 0;
  while (pads < 2 && pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  std::string_view body = text.substr(0, text.size() - pads);
  if (padding_required && text.size() % 4 != 0) return std::nullopt;
  // Padding is accepted in the URL form too, but only when it completes a four-character group.
  if (pads > 0 && text.size() % 4 != 0) return std::nullopt;
  // One leftover character carries six bits, too few for a byte.
  if (body.size() % 4 == 1) return std::nullopt;

  std::string out;
  out.reserve(body.size() * 3 / 4);
  uint32_t acc = 0;
  // bits counts the bits held in acc that have not yet been written out, and it is below 8 after
  // each step. With "TR==", the four bits 0001 remain after the byte "M", so the check after the
  // loop refuses the text, while "TQ==" leaves zeros.
  int bits = 0;
  for (char c : body) {
    int v = index[static_cast<uint8_t>(c)];
    if (v < 0) return std::nullopt;
    // The unsigned shift lets old bits fall off the top; only the low bits not yet written out are
    // read.
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(acc >> bits & 0xFF);
    }
  }
  // Leftover bits must be zero, so each text has exactly one decoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

int hex_digit_value_impl(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string markup_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStd, true); }
std::optional<std::string> base64_decode(std::string_view text) { return decode(text, kStd, true); }
std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrl, false); }
std::optional<std::string> base64url_decode(std::string_view text) { return decode(text, kUrl, false); }

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    // Both digit cases are accepted, while hex_encode writes lowercase.
    int hi = hex_digit_value_impl(text[i]), lo = hex_digit_value_impl(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

int hex_digit_value(char c) { return hex_digit_value_impl(c); }

}  // namespace velkor
