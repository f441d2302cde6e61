/*
 * Measures the state of this installation and its surroundings and stores the result for the
 * status view. measure reads the database, the watch list, other installations over HTTP, the mail
 * server, /proc files and the backup directory, and turns each finding into a Measurement with a
 * group, key, status, display text and order. The pure status rules map raw numbers to "gut",
 * "warnung", "fehler" or "unbekannt". measure_function first checks for an operator, runs measure
 * in a read session, then replaces every row of system_lage in one write session, stamping all
 * rows with the same moment.
 */
#include "core/measurements.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "common/crypto.h"
#include "common/http_client.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "core/foreign_books.h"
#include "core/operators.h"
#include "platform/db/migrations.h"
#include "platform/db/values.h"

namespace velkor::core {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Multiplies instead of dividing, so the percentages stay in integers. With 100 GB total, 4 GB
// free gives 80 < 100, so "fehler"; 8 GB free gives 160 ≥ 100 but 80 < 100, so "warnung". A zero
// total means nothing could be read.
std::string disk_status(uint64_t free_bytes, uint64_t total_bytes) {
  if (total_bytes == 0) return "unbekannt";
  if (free_bytes * 20 < total_bytes) return "fehler";
  if (free_bytes * 10 < total_bytes) return "warnung";
  return "gut";
}

// Same thresholds as the disk. meminfo returns 0 for a missing key, so an unreadable /proc/meminfo
// ends up as "unbekannt" here.
std::string memory_status(uint64_t available_bytes, uint64_t total_bytes) {
  return disk_status(available_bytes, total_bytes);
}

// measure passes -1 when /proc/loadavg could not be read. The limits are strict: exactly 1.5 per
// core is still "gut".
std::string load_status(double load_per_core) {
  if (load_per_core < 0) return "unbekannt";
  if (load_per_core > 4) return "fehler";
  if (load_per_core > 1.5) return "warnung";
  return "gut";
}

// The order matters: an unknown start wins first, then a failed or abandoned result regardless of
// age. A running job warns after one hour. Any other result warns only after 26 hours, so a
// finished run that started 27 hours ago gives "warnung".
std::string job_status(const std::string& result, std::optional<Clock::time_point> started, Clock::time_point now) {
  if (!started) return "unbekannt";
  if (result == "failed" || result == "abandoned") return "fehler";
  if (result == "running") return now - *started > std::chrono::hours(1) ? "warnung" : "gut";
  if (now - *started > std::chrono::hours(26)) return "warnung";
  return "gut";
}

// A configured directory with no file in it is "fehler". An age of 30 hours is "warnung"; 49 hours
// is "fehler".
std::string backup_status(bool configured, std::optional<std::chrono::seconds> age) {
  if (!configured) return "unbekannt";
  if (!age) return "fehler";
  if (*age > std::chrono::hours(48)) return "fehler";
  if (*age > std::chrono::hours(26)) return "warnung";
  return "gut";
}

// Divides by 1024 until the value is below 1024 or TB is reached. For example, 1536 bytes becomes
// 1.5 and prints as "1,5 KB"; 150 MiB becomes 150 and prints as "150 MB". Values beyond TB keep
// growing in TB.
std::string size_text(uint64_t bytes) {
  static const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes);
  int unit = 0;
  while (v >= 1024 && unit < 4) v /= 1024, ++unit;
  char buf[32];
  if (unit == 0 || v >= 100)
    std::snprintf(buf, sizeof buf, "%.0f %s", v, kUnits[unit]);
  else
    std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[unit]);
  // The printf formats put at most one '.' in the text, the decimal point, and it becomes the
  // German comma.
  std::string out = buf;
  for (char& c : out)
    if (c == '.') c = ',';
  return out;
}

namespace {

// Integer division truncates. 7199 s gives "vor 1 Std."; 172800 s gives "vor 2 Tagen". Exactly one
// day is singular.
std::string ago_text(std::chrono::seconds s) {
  auto n = s.count();
  if (n < 60) return "gerade eben";
  if (n < 3600) return "vor " + std::to_string(n / 60) + " Min.";
  if (n < 86400) return "vor " + std::to_string(n / 3600) + " Std.";
  auto days = n / 86400;
  return days == 1 ? "vor 1 Tag" : "vor " + std::to_string(days) + " Tagen";
}

// A NULL or non-text column gives no time point. Otherwise the result is whatever parse_timestamp
// makes of the text.
std::optional<Clock::time_point> when(const db::Value& v) {
  auto t = db::optional_text(v);
  if (!t) return std::nullopt;
  return parse_timestamp(*t);
}

// Reads a line-oriented SMTP answer until its last line ("250 …"); the code, or 0.
int smtp_reply(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string buffer;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The timeout is at least 1 ms, so a deadline that has almost passed still gets one short wait
    // instead of a zero-timeout poll. A timeout or poll error answers 0.
    if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, left.count()))) <= 0) return 0;
    char chunk[512];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<size_t>(n));
    size_t start = 0;
    // Every read rescans all complete lines from the start. Continuation lines look like
    // "250-SIZE"; only a line with a space as its fourth character ends the reply. So
    // "250-SIZE\r\n250 OK\r\n" yields 250.
    for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string line = buffer.substr(start, nl - start);
      if (line.size() >= 4 && line[3] == ' ') return std::atoi(line.substr(0, 3).c_str());
    }
    // More than 16 KiB without a final line is treated as no answer.
    if (buffer.size() > 16384) return 0;
  }
  return 0;
}

// Does the mail server greet and answer EHLO? With implicit TLS only the connection is tried.
std::pair<bool, std::string> smtp_check(const std::string& host, uint16_t port, bool implicit_tls) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    return {false, "Adresse nicht auflösbar"};
  // Non-blocking, so connect cannot hang; poll limits the wait. Only the first address getaddrinfo
  // returns is tried.
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK, found->ai_protocol);
  // One deadline covers the greeting and the EHLO answer together, five seconds from here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool connected = false;
  if (fd >= 0) {
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    if (rc == 0) {
      connected = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // In-progress connects count once the socket turns writable within 5 s and SO_ERROR reports
      // no error.
      connected = ::poll(&p, 1, 5000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::freeaddrinfo(found);
  if (!connected) {
    if (fd >= 0) ::close(fd);
    return {false, "keine Verbindung"};
  }
  // With implicit TLS no SMTP text is exchanged, so a completed TCP connection is the whole check.
  std::pair<bool, std::string> out{true, "verbunden (TLS)"};
  if (!implicit_tls) {
    if (smtp_reply(fd, deadline) != 220) {
      out = {false, "keine Begrüßung"};
    } else {
      // QUIT is sent after EHLO whatever the outcome, and its write result is ignored.
      const char ehlo[] = "EHLO velkor\r\n";
      if (::write(fd, ehlo, sizeof ehlo - 1) != static_cast<ssize_t>(sizeof ehlo - 1) ||
          smtp_reply(fd, deadline) != 250)
        out = {false, "EHLO nicht beantwortet"};
      else
        out = {true, "antwortet auf EHLO"};
      (void)::write(fd, "QUIT\r\n", 6);
    }
  }
  ::close(fd);
  return out;
}

// Reads "Name: value unit" triples and returns the kB value times 1024 as bytes. A missing key or
// an unreadable file gives 0.
uint64_t meminfo(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t value = 0;
  std::string unit;
  while (in >> name >> value >> unit)
    if (name == key + ":") return value * 1024;
  return 0;
}

// Database query failures abort the whole measurement. Failures with files, network or mail become
// statuses instead. Within each group, the last field of a Measurement is its order; foreign
// installations take 1, 2, … after "hier" at 0.
Result<std::vector<Measurement>> measure(db::Session& s, const MeasureServices& svc, Clock::time_point now) {
  std::vector<Measurement> out;
  // instanz: this installation and the watched ones.
  auto level = s.query("SELECT coalesce(max(version), 0) FROM schema_migrations");
  if (!level) return level.error();
  // The data level is the highest applied migration, 0 when none is recorded.
  const std::string data_level = db::format_level(static_cast<int>(db::int_of(level->rows[0][0])));
  out.push_back({"instanz", "hier", "gut", "Dieses Velkor", svc.version + " · Datenstand " + data_level,
                 Json{{"fassung", svc.version}, {"datenstand", data_level}}, 0});
  // If the watch list cannot be read, no foreign installations are listed. The collector status
  // further down also sees this.
  auto books = read_watch_list(svc.settings.data_dir);
  if (books) {
    int order = 1;
    for (const auto& b : *books) {
      HttpCall call;
      call.method = "GET";
      call.url = b.address + "/fassung.json";
      // Each watched installation gets its own five-second deadline and a 64 KiB limit. The calls
      // run one after another, so slow installations add up.
      call.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      call.max_bytes = 64 * 1024;
      auto reply = http_call(call);
      // A failed call, a non-200 status or a body that is not JSON with a string "version" all
      // leave version empty, which shows as "nicht erreichbar" and "fehler".
      auto meta = reply && reply->status == 200 ? read_json_or_discarded(reply->body) : Json();
      std::string version = meta.is_object() && meta.contains("version") && meta["version"].is_string()
                                ? meta["version"].get<std::string>()
                                : "";
      // The build part after '+' is dropped before comparing, so "1.4.0+3f2a1c9" is compared as
      // "1.4.0". Any other difference is "warnung".
      std::string mine = svc.version.substr(0, svc.version.find('+'));
      out.push_back({"instanz", "fremd:" + b.name,
                     version.empty()   ? "fehler"
                     : version == mine ? "gut"
                                       : "warnung",
                     b.name, version.empty() ? "nicht erreichbar" : version, Json{{"adresse", b.address}}, order++});
    }
  }
  // fehler: open entries per book.
  auto open = s.query("SELECT count(*) FROM diagnose_fehler WHERE status = 'neu'");
  if (!open) return open.error();
  auto foreign = s.query("SELECT count(*) FROM diagnose_fremd WHERE status = 'neu'");
  if (!foreign) return foreign.error();
  auto own_open = db::int_of(open->rows[0][0]), foreign_open = db::int_of(foreign->rows[0][0]);
  out.push_back({"fehler", "hier", own_open ? "warnung" : "gut", "Dieses Velkor", std::to_string(own_open) + " offen",
                 nullptr, 0});
  out.push_back({"fehler", "fremd", foreign_open ? "warnung" : "gut", "Andere Velkors",
                 std::to_string(foreign_open) + " offen", nullptr, 1});
  // betrieb: each job's last run.
  auto jobs = s.query(
      "SELECT j.job, j.started_at, j.result, j.error FROM job_runs j WHERE j.started_at = (SELECT max(k.started_at)"
      " FROM job_runs k WHERE k.job = j.job) ORDER BY j.job");
  if (!jobs) return jobs.error();
  int order = 0;
  std::set<std::string> seen;  // two runs may share the latest start
  for (const auto& row : jobs->rows) {
    // When two runs share the latest start, the first row per job wins.
    if (!seen.insert(db::text_of(row[0])).second) continue;
    auto started = when(row[1]);
    std::string result = db::text_of(row[2]);
    std::string status = job_status(result, started, now);
    // A job with no readable start shows "nie gelaufen". Only a "failed" result adds the failure
    // note; "abandoned" changes just the status.
    std::string value = started
                            ? "zuletzt " + ago_text(std::chrono::duration_cast<std::chrono::seconds>(now - *started))
                            : "nie gelaufen";
    if (result == "failed") value += " · fehlgeschlagen";
    out.push_back(
        {"betrieb", db::text_of(row[0]), status, db::text_of(row[0]), value,
         Json{{"ergebnis", result}, {"fehler", db::optional_text(row[3]) ? Json(db::text_of(row[3])) : Json(nullptr)}},
         order++});
  }
  // server: disk, memory, load, uptime.
  std::error_code ec;
  // If the data directory's space cannot be read, the disk entry is left out altogether.
  auto space = fs::space(svc.settings.data_dir, ec);
  if (!ec)
    out.push_back({"server", "platte", disk_status(space.available, space.capacity), "Freier Platz",
                   size_text(space.available) + " von " + size_text(space.capacity),
                   Json{{"frei_bytes", space.available}, {"gesamt_bytes", space.capacity}}, 0});
  uint64_t mem_total = meminfo("MemTotal"), mem_free = meminfo("MemAvailable");
  out.push_back({"server", "speicher", memory_status(mem_free, mem_total), "Arbeitsspeicher frei",
                 mem_total ? size_text(mem_free) + " von " + size_text(mem_total) : "", nullptr, 1});
  // -1 marks an unreadable load. It travels through per_core into "unbekannt" and an empty text.
  double load = -1;
  if (std::ifstream in("/proc/loadavg"); in) in >> load;
  // hardware_concurrency may report 0; raising it to 1 keeps the division defined.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // For example, a load of 6.0 on 4 cores is 1.5 per core, which is still "gut".
  double per_core = load < 0 ? -1 : load / cores;
  char load_text[32];
  std::snprintf(load_text, sizeof load_text, "%.2f", per_core);
  std::string load_value = per_core < 0 ? "" : std::string(load_text);
  for (char& c : load_value)
    if (c == '.') c = ',';
  out.push_back({"server", "last", load_status(per_core), "Last je Kern", load_value, Json{{"kerne", cores}}, 2});
  double uptime = 0;
  if (std::ifstream in("/proc/uptime"); in) in >> uptime;
  std::string running = uptime > 0 ? ago_text(std::chrono::seconds(static_cast<int64_t>(uptime))) : "";
  // ago_text describes a past moment; removing "vor " turns it into a duration. "gerade eben" has
  // no such prefix and stays as it is.
  if (running.starts_with("vor ")) running = running.substr(4);  // a duration, not a moment
  out.push_back({"server", "laufzeit", uptime > 0 ? "gut" : "unbekannt", "Laufzeit des Rechners", running, nullptr, 3});
  // dienst: system mail and the collectors.
  if (svc.settings.smtp_host.empty()) {
    out.push_back(
        {"dienst", "mail", "warnung", "Systemmail", "nur Ausgangsordner (kein SMTP-Server eingestellt)", nullptr, 0});
  } else {
    // Only the setting "tls" means implicit TLS. Any other value runs the greeting and EHLO check.
    auto [ok, text] = smtp_check(svc.settings.smtp_host, svc.settings.smtp_port, svc.settings.smtp_tls == "tls");
    out.push_back({"dienst", "mail", ok ? "gut" : "fehler", "Systemmail", text,
                   Json{{"host", svc.settings.smtp_host}, {"port", svc.settings.smtp_port}}, 0});
  }
  auto collector = s.query("SELECT max(gelaufen_at) FROM diagnose_sammler");
  if (!collector) return collector.error();
  auto last = when(collector->rows[0][0]);
  const bool watching = books && !books->empty();
  // With no recorded run, a missing collector warns only when there are installations to watch.
  // Otherwise a run older than an hour warns.
  std::string collector_status =
      !last ? (watching ? "warnung" : "unbekannt") : (now - *last > std::chrono::hours(1) ? "warnung" : "gut");
  out.push_back({"dienst", "fehler-sammeln", collector_status, "Fehler-Sammler",
                 last ? "zuletzt " + ago_text(std::chrono::duration_cast<std::chrono::seconds>(now - *last))
                      : "noch nie gelaufen",
                 nullptr, 1});
  // This entry is the measurement reporting on itself, so it is always "gut" while it runs.
  out.push_back({"dienst", "system-lage", "gut", "Messung", "läuft gerade", nullptr, 2});
  // sicherung: the newest file in the backup directory.
  const std::string& dir = svc.settings.sicherung_dir;
  std::optional<std::chrono::seconds> age;
  if (!dir.empty()) {
    std::optional<fs::file_time_type> newest;
    // Permission errors are skipped. Any other iteration error sets ec and ends the walk, keeping
    // the newest file found so far.
    for (const auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec)) {
      std::error_code fe;
      if (!e.is_regular_file(fe)) continue;
      auto t = e.last_write_time(fe);
      if (!fe && (!newest || t > *newest)) newest = t;
    }
    // The age is measured on the file clock, the same clock last_write_time uses.
    if (newest) age = std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - *newest);
  }
  out.push_back({"sicherung", "neueste", backup_status(!dir.empty(), age), "Neueste Sicherung",
                 dir.empty() ? "kein Sicherungsordner eingestellt (sicherung_dir)"
                 : age       ? ago_text(*age)
                             : "keine Datei gefunden",
                 dir.empty() ? Json(nullptr) : Json{{"ordner", dir}}, 0});
  // auslieferung: the served interface and the program channel.
  std::string web_version;
  // Without a web directory, or without a readable version in fassung.json there, the interface
  // counts as served by the server itself.
  if (!svc.settings.web_dir.empty()) {
    std::ifstream in(fs::path(svc.settings.web_dir) / "fassung.json");
    std::stringstream text;
    text << in.rdbuf();
    auto j = read_json_or_discarded(text.str());
    if (j.is_object() && j.contains("version") && j["version"].is_string())
      web_version = j["version"].get<std::string>();
  }
  const std::string mine = svc.version.substr(0, svc.version.find('+'));
  if (web_version.empty())
    out.push_back({"auslieferung", "oberflaeche", "gut", "Oberfläche", "vom Server selbst ausgeliefert (" + mine + ")",
                   nullptr, 0});
  else
    out.push_back({"auslieferung", "oberflaeche", web_version == mine ? "gut" : "warnung", "Oberfläche",
                   web_version == mine ? web_version : web_version + " (Server: " + mine + ")", nullptr, 0});
  const fs::path channel = fs::path(svc.settings.data_dir) / "programm" / "latest.json";
  // An existing latest.json yields "warnung"; a missing one yields "unbekannt".
  out.push_back(
      {"auslieferung", "programmkanal", fs::exists(channel, ec) ? "warnung" : "unbekannt", "Programmkanal",
       fs::exists(channel, ec) ? "vorhanden, Signatur wird noch nicht geprüft" : "kein Programmkanal eingerichtet",
       nullptr, 1});
  return out;
}

// Non-operators get 403. The read and the write are separate sessions, and all stored rows carry
// the same `now`.
rpc::FunctionAnswer measure_function(rpc::FunctionContext& ctx, const MeasureServices& svc) {
  if (auto st = require_operator(ctx.access); !st) return {403, Json{{"error", st.error().message}}};
  const auto now = ctx.clock.now();
  std::vector<Measurement> rows;
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto m = measure(s, svc, now);
    if (!m) return m.error();
    rows = std::move(*m);
    return ok_status();
  });
  if (!st) return {500, Json{{"error", st.error().message}}};
  st = ctx.database.write([&](db::Session& s) -> Status {
    // The latest value per key; keys no longer measured (a removed installation) go.
    auto clear = s.query("DELETE FROM system_lage");
    if (!clear) return clear.error();
    for (const auto& m : rows) {
      auto r = s.query(
          "INSERT INTO system_lage (id, bereich, schluessel, status, titel, wert, details, ordnung, gemessen_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          {random_uuid(), m.bereich, m.schluessel, m.status, m.titel, m.wert,
           m.details.is_null() ? db::Value(nullptr) : db::Value(m.details.dump()), int64_t{m.ordnung},
           iso_timestamp(now)});
      if (!r) return r.error();
    }
    return ok_status();
  });
  if (!st) return {500, Json{{"error", st.error().message}}};
  // Answers with the number of rows stored.
  return {200, Json{{"messungen", rows.size()}}};
}

}  // namespace

void register_measurements(rpc::Registry& registry, MeasureServices services) {
  // The lambda shares one immutable copy. MeasureServices holds the Settings by reference, so
  // those settings must outlive the registered function.
  auto svc = std::make_shared<const MeasureServices>(std::move(services));
  registry.add_function("system-lage-messen",
                        [svc](rpc::FunctionContext& ctx, const Json&) { return measure_function(ctx, *svc); });
}

}  // namespace velkor::core
