/*
 * Implements Database on PostgreSQL through libpq. open_postgres connects once, installs the
 * bootstrap SQL under the migration lock, loads each domain's base type and decides whether
 * connections must turn synchronous_commit on. That first connection seeds a pool that acquire
 * grows up to options.connections and release shrinks when a connection breaks. read and write
 * borrow a connection and open a transaction that also stores the server's day. They run the
 * caller's work through PgConnection, whose query caches prepared statements and turns result
 * columns into Values, then commit or roll back. observe_changes starts one listener thread that
 * joins split NOTIFY payloads into RowChanges and hands them to the observer, grouped by
 * transaction.
 */
#include "platform/db/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json_reader.h"
#include "platform/db/postgres_dialect.h"
#include "platform/db/today.h"

namespace velkor::db {
namespace {

using Clock = std::chrono::steady_clock;

// These are the built-in type OIDs that query tags and rows_of switches on. A column of any other
// type, after domain mapping, comes back as its text.
constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25, kOidOid = 26, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700, kJsonOid = 114, kJsonbOid = 3802;

// Domains stand for their base type in results.
using DomainBases = std::map<Oid, Oid>;

// libpq messages end in a newline. This strips trailing newlines and spaces, and a null pointer
// gives an empty string.
std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

Error connection_lost(PGconn* c) {
  return make_error("08006", "Die Verbindung zur Datenbank ist unterbrochen.", trimmed(PQerrorMessage(c)));
}

// Prefers the SQLSTATE of the result. A missing result, or one without a state, is reported as
// lost connection 08006 with libpq's own message.
Error result_error(PGconn* c, const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (!state) return connection_lost(c);
  std::string code = state;
  std::string message = trimmed(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
  std::string detail = trimmed(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
  // A lock held too long by another transaction counts as a time-out, as the writer
  // queue of the embedded database does.
  if (code == "55P03") return make_error("57014", "canceling statement due to lock timeout", message);
  // Any state of class 08 keeps its code but gets the connection message, and the server's own
  // text moves into the detail.
  if (code.rfind("08", 0) == 0) return make_error(code, "Die Verbindung zur Datenbank ist unterbrochen.", message);
  return make_error(code, message, detail);
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;
ResultPtr wrap(PGresult* r) { return ResultPtr(r, PQclear); }

// A null result counts as failed.
bool succeeded(const PGresult* r) {
  auto s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// A numeric column holds integers as integers, as the embedded file's numeric columns do.
Value numeric_value(std::string_view text) {
  auto dot = text.find('.');
  // A value is whole when it has no exponent or NaN letter and only zeros after any dot. For
  // example, "1200.000" and "1200" give int64 1200, while "12.50" gives the double 12.5. A whole
  // value too large for int64 fails from_chars and falls through to strtod.
  bool whole = text.find_first_of("eEN") == std::string_view::npos &&
               (dot == std::string_view::npos || text.find_first_not_of('0', dot + 1) == std::string_view::npos);
  if (whole) {
    int64_t n = 0;
    auto digits = text.substr(0, dot);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && p == digits.data() + digits.size()) return n;
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

// JSON as the embedded database writes it: without white space between tokens, so
// that both engines answer the same bytes.
std::string compact_json(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  // Outside strings, every space, tab, newline and carriage return is dropped. Inside a string, a
  // backslash copies the next character as well, so an escaped quote does not end the string. For
  // example, {"a": [1, 2]} becomes {"a":[1,2]}.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out += c;
    }
  }
  return out;
}

// Wraps one libpq connection as a Session. It owns conn_ and closes it on destruction, and the
// pool lends it to one transaction at a time.
class PgConnection final : public Session {
 public:
  PgConnection(PGconn* conn, std::shared_ptr<const DomainBases> domains) : conn_(conn), domains_(std::move(domains)) {}
  ~PgConnection() override { PQfinish(conn_); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  const Dialect& dialect() const override { return postgres_dialect(); }

  Result<Rows> query(std::string_view sql, const std::vector<Value>& params) override {
    // libpq takes texts as C strings: a NUL would silently cut the value short.
    if (auto refused = refuse_nul_text(params); !refused) return refused.error();
    // Parameters go as text. An int64 is tagged int8, and a double is tagged float8 and printed
    // with %.17g so the decimal reads back to the same double. A string gets type 0, so the server
    // infers its type from the statement. Any other alternative keeps a null pointer, which libpq
    // sends as SQL NULL with an inferred type.
    std::vector<Oid> types(params.size(), 0);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (auto* n = std::get_if<int64_t>(&v)) {
        texts[i] = std::to_string(*n);
        types[i] = kInt8Oid;
      } else if (auto* d = std::get_if<double>(&v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
        types[i] = kFloat8Oid;
      } else if (auto* s = std::get_if<std::string>(&v)) {
        texts[i] = *s;
      } else {
        continue;
      }
      values[i] = texts[i].c_str();
    }
    // prepared may turn untyped entries into text, so it takes the vector by reference.
    auto name = prepared(sql, types);
    if (!name) return name.error();
    // Parameter lengths and formats are null and the result format is 0, so everything travels as
    // text, which rows_of then parses.
    auto r =
        wrap(PQexecPrepared(conn_, name->c_str(), static_cast<int>(params.size()), values.data(), nullptr, nullptr, 0));
    if (!succeeded(r.get())) return result_error(conn_, r.get());
    return rows_of(r.get());
  }

  // PQexec runs several semicolon-separated statements without parameters, so it serves both
  // scripts and BEGIN/COMMIT.
  Status execute_script(std::string_view sql) override { return exec(std::string(sql).c_str()); }

  Status exec(const char* sql) {
    auto r = wrap(PQexec(conn_, sql));
    if (!succeeded(r.get())) return result_error(conn_, r.get());
    return ok_status();
  }

  bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }
  bool in_failed_transaction() const { return PQtransactionStatus(conn_) == PQTRANS_INERROR; }
  // PQreset opens a new server session that has none of the old prepared statements. The cache
  // must therefore be emptied, or later lookups would name statements that no longer exist.
  void reset() {
    PQreset(conn_);
    statements_.clear();
  }

 private:
  // The name of the statement prepared for this text and these parameter types. A
  // first prepare runs under a savepoint: a parameter whose type the text does not
  // reveal is then prepared again as text, and a refused text leaves the transaction
  // usable, as on the embedded database.
  Result<std::string> prepared(std::string_view sql, std::vector<Oid>& types) {
    // The unit-separator byte keeps the SQL apart from the type list. The same SQL with an int8
    // parameter and with an untyped one therefore gets two different statements.
    std::string key(sql);
    key += '\x1f';
    for (Oid t : types) key += std::to_string(t) + ",";
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    // The cache is capped at 400 statements: at that point all of them are dropped on the server
    // and forgotten here. Names keep counting up from next_statement_, so a new name never meets
    // an old one.
    if (statements_.size() >= 400) {
      if (auto s = exec("DEALLOCATE ALL"); !s) return s.error();
      statements_.clear();
    }
    std::string name = "v" + std::to_string(next_statement_++);
    std::string text = rewrite_placeholders(sql);
    // A savepoint needs an open transaction block, which run has always begun before any work
    // calls query.
    if (auto s = exec("SAVEPOINT velkor_prepare"); !s) return s.error();
    auto r = wrap(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data()));
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    // Only the state for an undeterminable parameter type gets this second try. After rolling back
    // to the savepoint, every type still 0 becomes text and the prepare runs once more.
    if (!succeeded(r.get()) && state && std::strcmp(state, "42P18") == 0) {
      (void)exec("ROLLBACK TO SAVEPOINT velkor_prepare");
      for (Oid& t : types)
        if (t == 0) t = kTextOid;
      r = wrap(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data()));
    }
    // Any remaining failure rolls back to the savepoint, so the caller's transaction stays usable,
    // and nothing is cached.
    if (!succeeded(r.get())) {
      Error e = result_error(conn_, r.get());
      (void)exec("ROLLBACK TO SAVEPOINT velkor_prepare");
      return e;
    }
    if (auto s = exec("RELEASE SAVEPOINT velkor_prepare"); !s) return s.error();
    statements_.emplace(std::move(key), name);
    return name;
  }

  Rows rows_of(const PGresult* r) const {
    Rows out;
    int ncol = PQnfields(r);
    std::vector<Oid> kinds(static_cast<size_t>(ncol));
    for (int c = 0; c < ncol; ++c) {
      out.columns.emplace_back(PQfname(r, c));
      Oid t = PQftype(r, c);
      // A domain column is decoded as its base type, so a domain over bool still yields 0 or 1.
      if (auto it = domains_->find(t); it != domains_->end()) t = it->second;
      kinds[static_cast<size_t>(c)] = t;
    }
    int nrow = PQntuples(r);
    out.rows.reserve(static_cast<size_t>(nrow));
    for (int i = 0; i < nrow; ++i) {
      std::vector<Value> row;
      row.reserve(static_cast<size_t>(ncol));
      for (int c = 0; c < ncol; ++c) {
        if (PQgetisnull(r, i, c)) {
          row.emplace_back(nullptr);
          continue;
        }
        std::string_view text(PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c)));
        switch (kinds[static_cast<size_t>(c)]) {
          case kInt2Oid:
          case kInt4Oid:
          case kInt8Oid:
          case kOidOid:
            row.emplace_back(static_cast<int64_t>(std::strtoll(text.data(), nullptr, 10)));
            break;
          case kBoolOid:
            // Booleans arrive as t or f and become int64 1 or 0, which is the form the copy test
            // reads back from belege.final.
            row.emplace_back(int64_t{text == "t" ? 1 : 0});
            break;
          case kFloat4Oid:
          case kFloat8Oid:
            row.emplace_back(std::strtod(text.data(), nullptr));
            break;
          case kNumericOid:
            row.emplace_back(numeric_value(text));
            break;
          case kJsonOid:
          case kJsonbOid:
            row.emplace_back(compact_json(text));
            break;
          default:
            row.emplace_back(std::string(text));
        }
      }
      out.rows.push_back(std::move(row));
    }
    // PQcmdTuples gives the affected-row count as text, and an empty string for commands that
    // report none, in which case changes is 0. It takes a non-const pointer, hence the cast.
    const char* tuples = PQcmdTuples(const_cast<PGresult*>(r));
    out.changes = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    return out;
  }

  PGconn* conn_;
  std::shared_ptr<const DomainBases> domains_;
  // Maps a cache key to its server-side statement name. An entry is valid only for the current
  // server session, which is why reset and the 400 cap clear it.
  std::unordered_map<std::string, std::string> statements_;
  // Never reset, so statement names stay unique on this connection even after DEALLOCATE ALL.
  uint64_t next_statement_ = 0;
};

// sync_commit_on: the database server runs with synchronous_commit=off, so this
// connection turns it on for itself (see open_postgres).
Result<PGconn*> connect(const PostgresOptions& o, bool sync_commit_on = false) {
  PGconn* c = PQconnectdb(o.url.c_str());
  if (!c || PQstatus(c) != CONNECTION_OK) {
    std::string detail = c ? trimmed(PQerrorMessage(c)) : "out of memory";
    PQfinish(c);
    return make_error("db_open", "Die PostgreSQL-Datenbank ist nicht erreichbar.", detail);
  }
  // Every new connection is set up the same way. It gets the statement limit and a lock wait limit
  // equal to the pool's queue timeout, both in milliseconds, plus UTF-8, UTC and only warnings or
  // worse. A failure here closes the connection and reports db_open with the server's message.
  std::string setup = "SET statement_timeout = " + std::to_string(o.statement_timeout.count()) +
                      "; SET lock_timeout = " + std::to_string(o.queue_timeout.count()) +
                      "; SET client_encoding = 'UTF8'; SET TIME ZONE 'UTC'; SET client_min_messages = warning";
  if (sync_commit_on) setup += "; SET synchronous_commit = on";
  auto r = wrap(PQexec(c, setup.c_str()));
  if (!succeeded(r.get())) {
    Error e = result_error(c, r.get());
    PQfinish(c);
    return make_error("db_open", "Die PostgreSQL-Datenbank lässt sich nicht einrichten.", e.message);
  }
  return c;
}

// One row of a notification's JSON as values in column order.
std::vector<Value> values_of(const nlohmann::ordered_json& row) {
  std::vector<Value> out;
  if (!row.is_object()) return out;
  // ordered_json keeps the keys in the order the payload lists them, which is the column order,
  // and a row that is not an object yields no values. Numbers become int64 or double and booleans
  // become 1 or 0. A nested array or object becomes its dumped JSON text.
  for (const auto& [key, v] : row.items()) {
    if (v.is_null())
      out.emplace_back(nullptr);
    else if (v.is_number_integer())
      out.emplace_back(v.get<int64_t>());
    else if (v.is_number_unsigned())
      out.emplace_back(static_cast<int64_t>(v.get<uint64_t>()));
    else if (v.is_number_float())
      out.emplace_back(v.get<double>());
    else if (v.is_boolean())
      out.emplace_back(int64_t{v.get<bool>() ? 1 : 0});
    else if (v.is_string())
      out.emplace_back(v.get<std::string>());
    else
      out.emplace_back(v.dump());
  }
  return out;
}

// The pool and the change listener share this object. Pool state is guarded by pool_mu_ and
// observer state by observer_mu_. stopping_ is atomic because the listener thread reads it without
// a lock.
class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(PostgresOptions options, std::shared_ptr<const DomainBases> domains, PGconn* first,
                   bool sync_commit_on, std::string durability)
      : options_(std::move(options)),
        domains_(std::move(domains)),
        sync_commit_on_(sync_commit_on),
        durability_(std::move(durability)) {
    // The connection open_postgres already set up becomes the first idle one and counts toward
    // open_.
    idle_.push_back(std::make_unique<PgConnection>(first, domains_));
    open_ = 1;
  }

  // The listener checks stopping_ after each poll of at most 200 ms or each 100 ms retry sleep, so
  // the join ends soon after.
  ~PostgresDatabase() override {
    stopping_ = true;
    if (listener_.joinable()) listener_.join();
  }

  const Dialect& dialect() const override { return postgres_dialect(); }
  std::string durability() const override { return durability_; }
  const velkor::Clock& clock() const override { return *options_.clock; }

  Status read(const SessionWork& work) override { return with_connection(work, "BEGIN READ ONLY"); }

  // When the transaction fails with a deadlock (40P01) or a serialization failure (40001), the
  // whole work runs again, for at most three attempts. Any effect of the work outside the database
  // repeats as well. Success or any other error ends the loop.
  Status write(const SessionWork& work) override {
    Status result = ok_status();
    for (int attempt = 0; attempt < 3; ++attempt) {
      result = with_connection(work, "BEGIN");
      if (result || (result.error().code != "40P01" && result.error().code != "40001")) break;
    }
    return result;
  }

  void observe_changes(std::set<std::string> tables, ChangeObserver observer) override {
    {
      std::lock_guard lock(observer_mu_);
      // A later call replaces the watched tables and the observer; it does not add to them.
      watched_ = tables;
      observer_ = std::move(observer);
    }
    // Only the first call starts the listener. It then waits up to 10 s for the LISTEN to be in
    // place, so that changes committed right after this call are caught. On timeout it carries on
    // without an error.
    if (!listener_.joinable()) {
      listener_ = std::thread([this] { listen_loop(); });
      std::unique_lock lock(observer_mu_);
      listening_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return listening_ || stopping_; });
    }
    // Every process installs the same triggers; the lock keeps them from colliding.
    Status st = write([&](Session& s) -> Status {
      if (auto r = s.query(dialect().migration_lock_sql()); !r) return r.error();
      for (const std::string& t : tables) {
        auto made = s.execute_script("CREATE OR REPLACE TRIGGER velkor_changes AFTER INSERT OR UPDATE OR DELETE ON " +
                                     quote_ident(t) + " FOR EACH ROW EXECUTE FUNCTION velkor_publish_change()");
        if (!made) return made;
      }
      return ok_status();
    });
    if (!st)
      std::fprintf(stderr, "velkor-server: Änderungsmeldungen nicht eingerichtet: %s\n", st.error().detail.c_str());
  }

 private:
  // The connection returns to the pool whatever run answers. In the start text, the true argument
  // of set_config makes velkor.today local to this transaction.
  Status with_connection(const SessionWork& work, const char* begin) {
    auto conn = acquire();
    if (!conn) return conn.error();
    // vk_today() reads the server's day from the transaction (today.h); it is digits and
    // dashes only, so it goes into the text as it is.
    const std::string start =
        std::string(begin) + "; SELECT set_config('velkor.today', '" + server_day(*options_.clock) + "', true)";
    Status result = run(**conn, work, start.c_str());
    release(std::move(conn).value());
    return result;
  }

  static Status run(PgConnection& conn, const SessionWork& work, const char* begin) {
    Status st = conn.exec(begin);
    // Only the BEGIN is retried, before any work has run, so the work never runs twice here.
    if (!st && conn.broken()) {
      // The server restarted or the connection dropped while idle: one fresh try.
      conn.reset();
      st = conn.exec(begin);
    }
    if (!st) return st;
    Status result = make_error("XX000", "Interner Fehler.", "transaction work threw");
    try {
      // An exception from the work rolls the transaction back and propagates to the caller.
      result = work(conn);
    } catch (...) {
      (void)conn.exec("ROLLBACK");
      throw;
    }
    // Work that swallowed a failed statement and returned success would otherwise reach COMMIT,
    // which PostgreSQL turns into a rollback. This check makes it an explicit 25P02 error instead.
    if (result && conn.in_failed_transaction())
      result = make_error("25P02", "current transaction is aborted, commands ignored until end of transaction block",
                          "a statement failed and its error was not returned");
    if (!result) {
      (void)conn.exec("ROLLBACK");
      return result;
    }
    // A failed COMMIT is returned with its state, so write can retry a serialization failure found
    // at commit time. The ROLLBACK leaves no transaction block open on the pooled connection.
    if (auto s = conn.exec("COMMIT"); !s) {
      (void)conn.exec("ROLLBACK");
      return s;
    }
    return result;
  }

  Result<std::unique_ptr<PgConnection>> acquire() {
    std::unique_lock lock(pool_mu_);
    // Waits up to queue_timeout for an idle connection or for room to open one; a connections
    // setting of 0 still allows one. A timeout answers 57014, the same state a statement over its
    // time limit gets.
    bool ready = pool_cv_.wait_for(lock, options_.queue_timeout,
                                   [&] { return !idle_.empty() || open_ < std::max<size_t>(options_.connections, 1); });
    if (!ready) return make_error("57014", "canceling statement due to statement timeout", "no connection free");
    if (!idle_.empty()) {
      // Takes the most recently released connection.
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return conn;
    }
    // The slot is reserved before the lock is dropped, so concurrent callers cannot exceed the
    // limit while this one connects. A failed connect gives the slot back and wakes one waiter.
    ++open_;
    lock.unlock();
    auto c = connect(options_, sync_commit_on_);
    if (!c) {
      lock.lock();
      --open_;
      pool_cv_.notify_one();
      return c.error();
    }
    // New connections get sync_commit_on_ from open_postgres, so they turn synchronous_commit on
    // exactly when the first connection did.
    return std::make_unique<PgConnection>(*c, domains_);
  }

  // A broken connection is closed here, when its unique_ptr goes out of scope, and frees its slot.
  // A waiter is woken either way.
  void release(std::unique_ptr<PgConnection> conn) {
    std::lock_guard lock(pool_mu_);
    if (conn->broken()) {
      --open_;
    } else {
      idle_.push_back(std::move(conn));
    }
    pool_cv_.notify_one();
  }

  // One connection of its own listens for the changes of every process.
  void listen_loop() {
    PGconn* c = nullptr;
    std::map<std::string, std::vector<std::string>> pieces;  // notification id → parts
    while (!stopping_) {
      // This connection is opened from the plain URL rather than through connect, so it has no
      // statement or lock limits. A failed connect or LISTEN waits 1 s in 100 ms steps while
      // watching stopping_, then tries again.
      if (!c || PQstatus(c) != CONNECTION_OK) {
        if (c) {
          std::fprintf(stderr, "velkor-server: Änderungsmeldungen unterbrochen, verbinde neu.\n");
          PQfinish(c);
        }
        c = PQconnectdb(options_.url.c_str());
        auto r = wrap(PQexec(c, ("LISTEN " + std::string(kChangeChannel)).c_str()));
        if (PQstatus(c) != CONNECTION_OK || !succeeded(r.get())) {
          for (int i = 0; i < 10 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        // listening_ never goes back to false, so only the first successful LISTEN matters to
        // observe_changes.
        std::lock_guard lock(observer_mu_);
        listening_ = true;
        listening_cv_.notify_all();
      }
      pollfd fd{PQsocket(c), POLLIN, 0};
      // Waits at most 200 ms for data so that stopping_ is seen soon. A poll error other than
      // EINTR goes straight to the next round.
      if (::poll(&fd, 1, 200) < 0 && errno != EINTR) continue;
      if (!PQconsumeInput(c)) continue;
      std::vector<RowChange> batch;
      std::string batch_tx;
      // Drains every notification received so far. Consecutive changes with the same transaction
      // id form one batch, and a new id first delivers the batch before it. A payload assemble
      // rejects is dropped; a complete one with unreadable JSON still moves batch_tx but adds no
      // row.
      while (PGnotify* n = PQnotifies(c)) {
        std::string payload = n->extra;
        PQfreemem(n);
        auto change = assemble(payload, pieces);
        if (!change) continue;
        auto& [tx, row] = *change;
        if (!batch.empty() && tx != batch_tx) deliver(std::move(batch));
        batch_tx = tx;
        if (row) batch.push_back(std::move(*row));
      }
      if (!batch.empty()) deliver(std::move(batch));
    }
    if (c) PQfinish(c);
  }

  // Joins the parts of one change; answers its transaction and the change once complete.
  std::optional<std::pair<std::string, std::optional<RowChange>>> assemble(
      const std::string& payload, std::map<std::string, std::vector<std::string>>& pieces) {
    // "⟨tx⟩.⟨seq⟩ ⟨part⟩ ⟨parts⟩ ⟨text⟩"
    auto s1 = payload.find(' ');
    // For example, "812.3 1 2 text" is part 1 of 2 of change 812.3: it is stored under that id and
    // nothing is returned. When "812.3 2 2 text" arrives, the two texts are joined in order and
    // the transaction is 812.
    auto s2 = s1 == std::string::npos ? s1 : payload.find(' ', s1 + 1);
    auto s3 = s2 == std::string::npos ? s2 : payload.find(' ', s2 + 1);
    if (s3 == std::string::npos) return std::nullopt;
    std::string id = payload.substr(0, s1);
    size_t part = std::strtoul(payload.c_str() + s1 + 1, nullptr, 10);
    size_t parts = std::strtoul(payload.c_str() + s2 + 1, nullptr, 10);
    // A part outside 1..parts, or more than 100000 parts, is rejected before the resize below.
    if (part < 1 || parts < 1 || part > parts || parts > 100000) return std::nullopt;
    std::string body;
    if (parts == 1) {
      body = payload.substr(s3 + 1);
    } else {
      auto& list = pieces[id];
      list.resize(parts);
      list[part - 1] = payload.substr(s3 + 1);
      if (part != parts) return std::nullopt;  // parts arrive in order; the last completes
      for (auto& p : list) body += p;
      pieces.erase(id);
    }
    std::string tx = id.substr(0, id.find('.'));
    auto read = read_ordered_json(body);
    if (!read || !read->is_object()) return std::make_pair(tx, std::optional<RowChange>());
    const nlohmann::ordered_json& j = *read;
    RowChange change;
    // In the body, t is the table, e the event, and n and o the new and old row. Any event other
    // than INSERT or DELETE counts as an update.
    change.table = j.value("t", "");
    std::string event = j.value("e", "");
    change.kind = event == "INSERT"   ? RowChange::Kind::Insert
                  : event == "DELETE" ? RowChange::Kind::Delete
                                      : RowChange::Kind::Update;
    if (j.contains("n")) change.new_values = values_of(j["n"]);
    if (j.contains("o")) change.old_values = values_of(j["o"]);
    return std::make_pair(tx, std::optional<RowChange>(std::move(change)));
  }

  // Drops changes to unwatched tables and calls the observer on the listener thread while
  // observer_mu_ is held. The observer therefore must not call observe_changes, which takes the
  // same lock.
  void deliver(std::vector<RowChange>&& batch) {
    std::lock_guard lock(observer_mu_);
    std::erase_if(batch, [&](const RowChange& c) { return !watched_.count(c.table); });
    if (observer_ && !batch.empty()) observer_(std::move(batch));
  }

  PostgresOptions options_;
  std::shared_ptr<const DomainBases> domains_;
  // True when the server runs with synchronous_commit exactly off, so every pooled connection has
  // to turn it on.
  const bool sync_commit_on_;
  const std::string durability_;
  std::mutex pool_mu_;
  std::condition_variable pool_cv_;
  std::vector<std::unique_ptr<PgConnection>> idle_;  // guarded by pool_mu_
  // Counts idle, lent and still-connecting connections, and is kept at most max(connections, 1).
  size_t open_ = 0;                                  // guarded by pool_mu_
  std::mutex observer_mu_;
  std::condition_variable listening_cv_;
  std::set<std::string> watched_;  // guarded by observer_mu_
  ChangeObserver observer_;        // guarded by observer_mu_
  // Set once the listener's first LISTEN succeeds; observe_changes waits on it.
  bool listening_ = false;         // guarded by observer_mu_
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace

// Checks for either scheme prefix, compared case-sensitively.
bool is_postgres_url(std::string_view text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

Result<std::string> create_postgres_database(const std::string& url, const std::string& name) {
  // The name goes into CREATE DATABASE unquoted, so only lowercase ASCII letters, digits and
  // underscores are allowed, and an empty name is refused.
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
    return make_error("db_open", "Ungültiger Datenbankname: " + name);
  PostgresOptions o;
  o.url = url;
  auto c = connect(o);
  if (!c) return c.error();
  auto r = wrap(PQexec(*c, ("CREATE DATABASE " + name).c_str()));
  Status st = succeeded(r.get()) ? ok_status() : Status(result_error(*c, r.get()));
  PQfinish(*c);
  if (!st) return st.error();
  // The address names the database in its path: replace what stands after the host.
  auto scheme = url.find("://");
  // The path starts at the first slash after ://. From there up to the query or the end, the text
  // is replaced by /name, and any ?query part is kept. Without a path, everything before the ?
  // becomes the base.
  auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  auto query = url.find('?');
  std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
  return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

Result<std::unique_ptr<Database>> open_postgres(const PostgresOptions& given) {
  PostgresOptions options = given;
  // Without a given clock the system clock is used, so clock() can always dereference
  // options_.clock.
  if (!options.clock) options.clock = &system_clock();
  auto c = connect(options);
  if (!c) return c.error();
  PGconn* conn = *c;
  auto fail = [&](const char* what, const PGresult* r) {
    Error e = result_error(conn, r);
    PQfinish(conn);
    return make_error("db_open", std::string("Die PostgreSQL-Datenbank lässt sich nicht einrichten: ") + what + ".",
                      e.message + (e.detail.empty() ? "" : " (" + e.detail + ")"));
  };
  // The bootstrap SQL runs in one transaction behind the migration lock, so processes that start
  // together do not install it at the same time. On failure the transaction is rolled back and the
  // connection closed.
  std::string setup =
      "BEGIN; " + postgres_dialect().migration_lock_sql() + "; " + std::string(postgres_bootstrap_sql()) + " COMMIT;";
  if (auto r = wrap(PQexec(conn, setup.c_str())); !succeeded(r.get())) {
    (void)wrap(PQexec(conn, "ROLLBACK"));
    return fail("Grundausstattung", r.get());
  }
  auto domains = std::make_shared<DomainBases>();
  // Reads every domain's base type once into a map that all connections share through rows_of.
  auto r = wrap(PQexec(conn, "SELECT oid, typbasetype FROM pg_type WHERE typtype = 'd'"));
  if (!succeeded(r.get())) return fail("Typen", r.get());
  for (int i = 0; i < PQntuples(r.get()); ++i)
    domains->emplace(static_cast<Oid>(std::strtoul(PQgetvalue(r.get(), i, 0), nullptr, 10)),
                     static_cast<Oid>(std::strtoul(PQgetvalue(r.get(), i, 1), nullptr, 10)));
  // A commit is acknowledged only once it is in the server's log on disk: PostgreSQL's
  // default. A server set to synchronous_commit=off would acknowledge before that, so
  // Velkor's connections turn it on again for themselves. fsync=off cannot be undone
  // from here; the start output says so.
  auto settings = wrap(PQexec(conn, "SELECT current_setting('synchronous_commit'), current_setting('fsync')"));
  if (!succeeded(settings.get()) || PQntuples(settings.get()) != 1) return fail("Einstellungen", settings.get());
  // sync_commit_on is true only when the server value is exactly off. Then this connection, and
  // through sync_commit_on_ every later one, sets it on. Any other value is kept and shown in the
  // durability text.
  const bool sync_commit_on = std::string_view(PQgetvalue(settings.get(), 0, 0)) == "off";
  if (sync_commit_on)
    if (auto on = wrap(PQexec(conn, "SET synchronous_commit = on")); !succeeded(on.get()))
      return fail("synchronous_commit", on.get());
  // Both a server already set to on and the switched-on case produce the text
  // synchronous_commit=on, which the durability test looks for.
  std::string durability =
      "PostgreSQL (synchronous_commit=" + std::string(sync_commit_on ? "on" : PQgetvalue(settings.get(), 0, 0));
  if (sync_commit_on) durability += ", im Datenbankserver off und für Velkor eingeschaltet";
  if (std::string_view(PQgetvalue(settings.get(), 0, 1)) == "on")
    durability += ": jede bestätigte Änderung ist auf der Platte)";
  else
    durability +=
        ", aber fsync=off im Datenbankserver: nach einem Absturz des Rechners können bestätigte Änderungen "
        "fehlen)";
  // The first connection, already set up, passes to the pool.
  return std::unique_ptr<Database>(
      new PostgresDatabase(options, std::move(domains), conn, sync_commit_on, std::move(durability)));
}

}  // namespace velkor::db
