/*
 * Builds one-line access and error log records. Each line starts with the time from
 * format_log_time. Untrusted text then goes through escaping, so spaces, separators and control
 * bytes cannot start a new field or line. Access lines keep only the path and the names of query
 * parameters, and error lines quote the message.
 */
#include "platform/http/log_line.h"

#include <cstdio>
#include <ctime>

namespace velkor::http {
namespace {

void append_log_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // Only visible ASCII other than the four separators passes. Space, control bytes, bytes above
    // 0x7E and ',', '=', '"', '\' become %XX, e.g. '\n' gives "%0A". '%' itself passes, so an
    // encoded "%2C" stays as written.
    bool plain = b > 0x20 && b < 0x7F && c != ',' && c != '=' && c != '"' && c != '\\';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
}

}  // namespace

std::string format_log_time(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  // Whole milliseconds are split into seconds for gmtime_r and a remainder printed as the
  // three-digit fraction.
  auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string format_access_line(const AccessRecord& r) {
  std::string line;
  line.reserve(160);
  line += "ts=";
  line += format_log_time(r.at);
  line += " id=";
  append_log_escaped(line, r.id);
  line += " method=";
  // An empty method would leave "method=" bare, so '-' is written and the escaper then adds
  // nothing.
  if (r.method.empty()) line += '-';
  append_log_escaped(line, r.method);

  std::string_view target = r.target;
  size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  line += " path=";
  if (path.empty()) line += '-';
  append_log_escaped(line, path);

  // The field appears whenever a '?' exists, even with nothing after it. Empty parts from "&&" are
  // skipped and each key is cut at its first '=', so values never reach the log, e.g. "?&&flag&x="
  // gives "flag,x".
  if (q != std::string_view::npos) {
    line += " query_keys=";
    bool first = true;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
      size_t amp = rest.find('&');
      std::string_view part = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
      if (part.empty()) continue;
      if (!first) line += ',';
      first = false;
      append_log_escaped(line, part.substr(0, part.find('=')));
    }
  }

  char tail[96];
  double ms = std::chrono::duration<double, std::milli>(r.took).count();
  std::snprintf(tail, sizeof tail, " status=%d bytes=%llu ms=%.1f", r.status,
                static_cast<unsigned long long>(r.body_bytes), ms);
  line += tail;
  return line;
}

std::string format_error_line(std::chrono::system_clock::time_point at, std::string_view id, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "ts=" + format_log_time(at) + " level=error id=";
  append_log_escaped(line, id.empty() ? std::string_view("-") : id);
  line += " msg=\"";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (b < 0x20 || b == 0x7F) {
      line += "\\x";
      line += kHex[b >> 4];
      line += kHex[b & 0xF];
    } else {
      line += c;
    }
  }
  line += '"';
  return line;
}

}  // namespace velkor::http
