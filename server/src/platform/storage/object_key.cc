/*
 * Validates storage keys before they reach the disk. parse_object_key first refuses bad
 * characters, with one message per kind. It then walks the "/"-separated segments, recording the
 * first as area_id and the last as name, and finally requires at least two segments and a first
 * segment shaped like a UUID. is_uuid checks only the 8-4-4-4-12 layout and the hex digits, not a
 * version.
 */
#include "platform/storage/object_key.h"

namespace velkor::storage {
namespace {

Error invalid(const std::string& why) { return make_error("invalid_key", "Ungültiger Dateischlüssel: " + why); }

bool allowed_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

}  // namespace

// Dashes must sit at offsets 8, 13, 18 and 23, and every other character must be a hex digit in
// either case.
bool is_uuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

Result<ObjectKey> parse_object_key(std::string_view key) {
  if (key.empty()) return invalid("er ist leer.");
  if (key.size() > kMaxKeyBytes) return invalid("länger als " + std::to_string(kMaxKeyBytes) + " Zeichen.");
  if (key.front() == '/') return invalid("er darf nicht mit „/“ beginnen.");
  if (key.back() == '/') return invalid("er darf nicht mit „/“ enden.");
  for (char c : key)
    if (c != '/' && !allowed_char(c)) {
      // Seen as unsigned, bytes from 0x80 up are not below 0x20, so non-ASCII letters such as "ä"
      // get the general message.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return invalid("er enthält ein Steuerzeichen.");
      if (c == '\\') return invalid("er enthält einen umgekehrten Schrägstrich.");
      return invalid("erlaubt sind nur a–z, A–Z, 0–9, „.“, „_“, „-“ und „/“.");
    }
  ObjectKey out;
  out.key = std::string(key);
  size_t start = 0, segments = 0;
  // Leading and trailing "/" are already refused, so an empty segment can only come from "//". For
  // "A/x/y.pdf", area_id is "A" and name ends as "y.pdf".
  while (start <= key.size()) {
    size_t slash = key.find('/', start);
    std::string_view segment =
        key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty()) return invalid("er enthält „//“.");
    if (segment == "." || segment == "..") return invalid("„.“ und „..“ sind als Teil nicht erlaubt.");
    if (segments == 0) out.area_id = std::string(segment);
    out.name = std::string(segment);
    ++segments;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // A key with no "/" fails here, before the UUID test, and so gets the area-prefix message.
  if (segments < 2) return invalid("er muss mit der Bereichs-ID und „/“ beginnen.");
  if (!is_uuid(out.area_id)) return invalid("der erste Teil muss eine Bereichs-ID sein.");
  return out;
}

}  // namespace velkor::storage
