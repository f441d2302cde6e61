/*
 * Decides whether this computer's user has an open session in the folder and caches that decision
 * for a short time. session_check builds the file name from the world's identity, looks for a key
 * file of that name in the key directory, reads a bounded session JSON below
 * 00-ZENTRALE/schleuse/sitzungen, and turns its "gueltig-bis" text into minutes left against the
 * world clock. gate_guard wraps this with a root lookup and the GateMemory, while gate_state
 * clears the memory and always checks afresh.
 */
#include "tam/gate.h"

#include "tam/paths.h"
#include "tam/root.h"

namespace velkor::tam {
namespace {

constexpr size_t kMaxSessionBytes = 64 * 1024;
constexpr const char* kNoSession = "Für diesen Rechner und Benutzer ist keine Sitzung offen.";
constexpr const char* kUnreachable = "Der TAM-Ordner ist gerade nicht erreichbar.";

// Reads n decimal digits starting at `from`; any non-digit gives none. The caller must keep from +
// n within s, as parse_gueltig_bis does with its length check.
std::optional<int64_t> digits(std::string_view s, size_t from, size_t n) {
  int64_t v = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm);
// out-of-range months and days simply run on.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March so a leap day falls at the end; for year 1970, month 1, day 1 this
  // gives year 1969, era 4, year-of-era 369, day-of-year 306, day-of-era 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// None unless j is an object whose field holds a string; a number or null in the field counts as
// absent.
std::optional<std::string> string_field(const nlohmann::json& j, const char* name) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A record with every flag false and every optional empty, carrying only the reason.
GateRecord closed(std::string grund) {
  GateRecord r;
  r.grund = std::move(grund);
  return r;
}

}  // namespace

Json to_json(const GateRecord& r) {
  Json j;
  j["offen"] = r.offen;
  // Absent optionals become JSON null, so the object always has all seven keys in this order.
  j["kennung"] = r.kennung ? Json(*r.kennung) : Json(nullptr);
  j["gueltig_bis"] = r.gueltig_bis ? Json(*r.gueltig_bis) : Json(nullptr);
  j["rest_minuten"] = r.rest_minuten ? Json(*r.rest_minuten) : Json(nullptr);
  j["sitzung_vorhanden"] = r.sitzung_vorhanden;
  j["schluessel_vorhanden"] = r.schluessel_vorhanden;
  j["grund"] = r.grund;
  return j;
}

std::optional<int64_t> parse_gueltig_bis(std::string_view text) {
  // The length check keeps the fixed offsets read below inside the text.
  if (text.size() < 19) return std::nullopt;
  auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  // Whole days times 86400 plus the time of day, so "1970-01-01T00:00:00" gives 0.
  return days_from_civil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *s;
}

bool safe_identity_part(std::string_view part) {
  // ".." is refused anywhere in the part, not only as the whole part, and a NUL byte is refused as
  // well.
  return !part.empty() && part.find('/') == std::string_view::npos && part.find('\\') == std::string_view::npos &&
         part.find("..") == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

std::optional<std::string> session_file_name(const Identity& id) {
  if (!safe_identity_part(id.host) || !safe_identity_part(id.user)) return std::nullopt;
  return id.host + "-" + id.user + ".json";
}

GateRecord session_check(const World& w, const std::string& root) {
  auto file_name = session_file_name(w.identity());
  // An identity that cannot name a file inside the session folder has no session.
  if (!file_name) return closed(kNoSession);

  GateRecord r;
  // The key counts only as a regular file (links followed) named like the session file; without a
  // key directory it stays false.
  if (auto dir = w.key_dir()) r.schluessel_vorhanden = w.fs->kind(join_path(*dir, *file_name)) == PathKind::kFile;

  std::string session =
      join_path(join_path(join_path(join_path(root, "00-ZENTRALE"), "schleuse"), "sitzungen"), *file_name);
  // Asking for one byte more than the limit is how an oversized file is noticed: 65537 bytes read
  // means too long, and that is treated like unparsable text.
  auto text = w.fs->read_prefix(session, kMaxSessionBytes + 1);
  // Any read failure is reported as no session, with sitzung_vorhanden left false.
  if (!text) {
    r.grund = kNoSession;
    return r;
  }
  r.sitzung_vorhanden = true;
  // Parsing without exceptions yields a discarded value on bad JSON, so oversize and bad JSON
  // share one branch.
  auto j = text->size() > kMaxSessionBytes ? nlohmann::json(nlohmann::json::value_t::discarded)
                                           : nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    r.grund = "Die Sitzungsangabe ist unlesbar.";
    return r;
  }
  r.gueltig_bis = string_field(j, "gueltig-bis");
  r.kennung = string_field(j, "kennung");
  if (r.gueltig_bis) {
    if (auto until = parse_gueltig_bis(*r.gueltig_bis)) {
      int64_t now = std::chrono::duration_cast<std::chrono::seconds>(w.clock->now().time_since_epoch()).count();
      // Division truncates toward zero: 30 seconds left gives 0 minutes and counts as expired, and
      // 3630 seconds past gives -60.
      r.rest_minuten = (*until - now) / 60;
    }
  }
  // A missing key is reported before expiry, so a valid session without the key names the key; a
  // missing or unparsable time leaves rest_minuten empty and ends as expired.
  if (!r.schluessel_vorhanden) {
    r.grund = "Die Sitzung gehört zu einem anderen Rechner — hier fehlt der örtliche Schlüssel.";
  } else if (r.rest_minuten && *r.rest_minuten > 0) {
    r.offen = true;
  } else {
    r.grund = "Die Sitzung ist abgelaufen.";
  }
  return r;
}

GateMemory::Seen GateMemory::get() const {
  std::lock_guard lock(mu_);
  // Returns a copy so the caller works on it without holding the lock.
  return seen_;
}

void GateMemory::set(Outcome outcome, std::chrono::steady_clock::time_point at) {
  std::lock_guard lock(mu_);
  seen_ = {outcome, at};
}

Result<std::string> gate_guard(const World& w, GateMemory& memory) {
  RootState root = root_lookup(w);
  if (root.kind != RootState::Kind::kRoot) return make_error("unreachable", kUnreachable);
  // The ticker yields steady_clock times, apart from the wall clock used for expiry, so the reuse
  // window is measured on it alone.
  auto now = w.ticker->now();
  GateMemory::Seen seen = memory.get();
  bool open;
  std::string grund;
  // Seconds are truncated, so 2999 ms counts as 2 and reuses the outcome while 3000 ms counts as 3
  // and checks again; a reused outcome carries no reason.
  if (seen.outcome != GateMemory::Outcome::kUnknown &&
      std::chrono::duration_cast<std::chrono::seconds>(now - seen.at).count() <= 2) {
    open = seen.outcome == GateMemory::Outcome::kOpen;
  } else {
    GateRecord r = session_check(w, root.path);
    open = r.offen;
    grund = r.grund;
    // Only a fresh check updates the memory, so the reuse window runs from the last real check,
    // not from the last call.
    memory.set(open ? GateMemory::Outcome::kOpen : GateMemory::Outcome::kClosed, now);
  }
  if (open) return root.path;
  return make_error("gate_closed", grund.empty() ? "Die TAM-Schleuse ist zu." : grund);
}

GateRecord gate_state(const World& w, GateMemory& memory) {
  // Forgetting first means the next gate_guard checks again even when this call finds no root.
  memory.forget();
  RootState root = root_lookup(w);
  if (root.kind != RootState::Kind::kRoot) return closed(kUnreachable);
  return session_check(w, root.path);
}

}  // namespace velkor::tam
