/*
 * Splits a multipart/form-data body into parts without copying their bytes. form_boundary takes
 * the boundary from a content type whose media type starts with multipart/form-data in any case.
 * parse_form then walks the body from one "--boundary" line to the next, reading each part's
 * Content-Disposition and Content-Type headers. Every part's body is a view into the given body,
 * so that body must outlive the returned parts.
 */
#include "platform/storage/multipart.h"

#include <cctype>

namespace velkor::storage {
namespace {

// Every parse failure shares the code "bad_multipart"; only the German reason after the fixed
// prefix differs.
Error bad(const std::string& why) { return make_error("bad_multipart", "Ungültiger Formular-Upload: " + why); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces and tabs at the front, and also a trailing '\r', so a header value cut just before
// "\r\n" loses any stray carriage return.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of `param=` in a header value such as `form-data; name="x"; filename="a"`.
std::optional<std::string> header_param(std::string_view value, std::string_view param) {
  // Matching runs on a lowercased copy of the same length, so positions found in it index the
  // original value and the returned text keeps its case.
  std::string low = lower(value);
  size_t pos = 0;
  while ((pos = low.find(param, pos)) != std::string::npos) {
    // A hit counts only at the start or after ';' or ' ', so searching for "name" skips the tail
    // of "filename".
    bool starts = pos == 0 || low[pos - 1] == ';' || low[pos - 1] == ' ';
    size_t eq = pos + param.size();
    if (!starts || eq >= low.size() || low[eq] != '=') {
      ++pos;
      continue;
    }
    std::string_view rest = value.substr(eq + 1);
    if (!rest.empty() && rest.front() == '"') {
      size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(rest.substr(1, close - 1));
    }
    // An unquoted value runs to the next ';' and is trimmed, e.g. "boundary=abc ; x" gives "abc".
    return std::string(trim(rest.substr(0, rest.find(';'))));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> form_boundary(std::string_view content_type) {
  if (lower(content_type).rfind("multipart/form-data", 0) != 0) return std::nullopt;
  auto b = header_param(content_type, "boundary");
  // An empty boundary or one longer than 200 characters is treated as absent.
  if (!b || b->empty() || b->size() > 200) return std::nullopt;
  return b;
}

Result<std::vector<FormPart>> parse_form(std::string_view body, std::string_view boundary) {
  std::string delimiter = "--" + std::string(boundary);
  size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return bad("die Trennzeile fehlt.");
  std::vector<FormPart> parts;
  pos += delimiter.size();
  std::string next = "\r\n" + delimiter;
  while (true) {
    // Whatever follows the closing "--" is ignored.
    if (body.substr(pos, 2) == "--") return parts;  // the closing line
    if (body.substr(pos, 2) != "\r\n") return bad("nach der Trennzeile fehlt der Zeilenumbruch.");
    pos += 2;
    size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) return bad("ein Teil hat keine Leerzeile.");
    FormPart part;
    std::string_view head = body.substr(pos, head_end - pos);
    while (!head.empty()) {
      size_t eol = head.find("\r\n");
      std::string_view line = head.substr(0, eol);
      head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
      size_t colon = line.find(':');
      // Header lines without a colon are skipped rather than refused.
      if (colon == std::string_view::npos) continue;
      std::string name = lower(trim(line.substr(0, colon)));
      std::string_view value = trim(line.substr(colon + 1));
      if (name == "content-disposition") {
        part.name = header_param(value, "name").value_or("");
        part.filename = header_param(value, "filename");
      } else if (name == "content-type") {
        part.content_type = std::string(value);
      }
    }
    size_t start = head_end + 4;
    // A part's bytes end at the CRLF before the next delimiter, so that CRLF never belongs to the
    // body.
    size_t end = body.find(next, start);
    if (end == std::string_view::npos) return bad("die abschließende Trennzeile fehlt.");
    part.body = body.substr(start, end - start);
    parts.push_back(std::move(part));
    pos = end + next.size();
  }
}

}  // namespace velkor::storage
