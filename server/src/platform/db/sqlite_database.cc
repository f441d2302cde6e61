/*
 * Puts the embedded SQLite engine behind the Database interface, with one writer connection and a
 * pool of query_only reader connections, all opened by open_sqlite. Every connection gets
 * velkor_fold, velkor_json_contains, vk_today and the velkor_de collation, so that SQL built from
 * SqliteDialect runs on it. read takes an idle reader under reader_mu_ and runs the work inside
 * BEGIN. write holds writer_mu_ and runs the work inside BEGIN IMMEDIATE, so writes go one at a
 * time. While a write transaction runs, a pre-update hook collects the changed rows of watched
 * tables, and these reach the observer only after COMMIT succeeds. Engine failures are turned into
 * SQLSTATE-coded errors by sqlite_error.
 */
#include "platform/db/sqlite_database.h"

#include "common/json_reader.h"

// The pre-update hook is declared only with this switch; Debian's library has it built in.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "platform/db/today.h"

namespace velkor::db {
namespace {

using Clock = std::chrono::steady_clock;

// Builds SQLite SQL fragments. It holds no state, so the one static instance from dialect_instance
// serves every connection.
class SqliteDialect final : public Dialect {
 public:
  std::string name() const override { return "sqlite"; }
  // Numbers are 1-based to match binding, where params[i] goes to index i+1. For example,
  // placeholder(3) gives "?3", which is bound from params[2].
  std::string placeholder(size_t n) const override { return "?" + std::to_string(n); }
  std::string ilike(std::string_view expr, std::string_view pattern) const override {
    // Both sides pass through velkor_fold, so matching ignores case across all of Unicode. Plain
    // LIKE could not do this, because each connection sets case_sensitive_like=ON.
    return "velkor_fold(" + std::string(expr) + ") LIKE velkor_fold(" + std::string(pattern) + ") ESCAPE '\\'";
  }
  std::string json_object(const std::vector<std::pair<std::string, std::string>>& members) const override {
    // json_object takes at most 127 pairs per call in the default build; patch larger
    // objects together.
    std::string out;
    // The loop emits chunks of 100 pairs and runs at least once, so no members gives
    // "json_object()". With 250 members it builds json_patch(json_patch(A, B), C), where A holds
    // pairs 0–99, B holds 100–199 and C holds 200–249.
    for (size_t start = 0; start < members.size() || start == 0; start += 100) {
      std::string part = "json_object(";
      for (size_t i = start; i < members.size() && i < start + 100; ++i) {
        if (i > start) part += ", ";
        part += members[i].first + ", " + members[i].second;
      }
      part += ")";
      out = out.empty() ? part : "json_patch(" + out + ", " + part + ")";
      if (members.empty()) break;
    }
    return out;
  }
  std::string json_array_agg(std::string_view expr, std::string_view) const override {
    // json() makes each value go in as JSON rather than as a quoted string. coalesce yields '[]'
    // if the aggregate gives NULL. The second argument is not used on SQLite.
    return "coalesce(json_group_array(json(" + std::string(expr) + ")), '[]')";
  }
  std::string json_empty_array() const override { return "json('[]')"; }
  std::string json_array_of(std::string_view expr) const override { return "json_array(" + std::string(expr) + ")"; }
  std::string truth(std::string_view expr, bool value) const override {
    // IS TRUE and IS FALSE are both false on NULL, so a NULL flag matches neither filter.
    return std::string(expr) + (value ? " IS TRUE" : " IS FALSE");
  }
  std::string literal(bool value) const override { return value ? "1" : "0"; }
  // The single writer connection holds the database for the whole transaction.
  std::string for_update() const override { return ""; }
  std::string migration_lock_sql() const override { return ""; }
  std::string json_value(std::string_view expr) const override { return "json(" + std::string(expr) + ")"; }
  std::string json_bool(std::string_view expr) const override {
    std::string e(expr);
    // The result keeps SQL NULL as NULL and maps any true value to the JSON true. For example, 1
    // gives json('true'), 0 gives json('false') and NULL gives NULL.
    return "CASE WHEN " + e + " IS NULL THEN NULL WHEN " + e + " THEN json('true') ELSE json('false') END";
  }
  std::string json_get(std::string_view expr, std::string_view key, bool as_text) const override {
    // The key text is inserted as given, so the caller must supply a complete SQL expression for
    // it.
    return "(" + std::string(expr) + (as_text ? " ->> " : " -> ") + std::string(key) + ")";
  }
  std::string in_json_array(std::string_view expr, std::string_view placeholder) const override {
    // The placeholder must be bound to JSON array text. json_each turns it into rows, one per
    // element.
    return std::string(expr) + " IN (SELECT value FROM json_each(" + std::string(placeholder) + "))";
  }
  std::string json_contains(std::string_view hay, std::string_view needle) const override {
    return "velkor_json_contains(" + std::string(hay) + ", " + std::string(needle) + ")";
  }
  // The leading space lets callers append this fragment straight after an expression.
  std::string text_collation() const override { return " COLLATE velkor_de"; }
  std::string json_overlaps(std::string_view a, std::string_view b) const override {
    // The result is true when any element of a equals any element of b. An empty array on either
    // side gives false.
    return "EXISTS (SELECT 1 FROM json_each(" + std::string(a) + ") x JOIN json_each(" + std::string(b) +
           ") y ON x.value = y.value)";
  }
  std::string row_locator() const override { return "rowid"; }
  // In SQLite, LIMIT -1 means no limit.
  std::string no_limit() const override { return "-1"; }
  std::string object_kind_sql() const override {
    return "SELECT type FROM sqlite_master WHERE name = ?1 AND type IN ('table', 'view')";
  }
  std::string tables_sql() const override {
    return "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name";
  }
  std::string columns_sql() const override {
    // "notnull" is quoted because NOTNULL is a keyword in SQLite.
    return "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)";
  }
  std::string foreign_keys_sql() const override {
    return "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?1)";
  }
};

// The function-local static is built once, on first use, and lives until the program ends.
const SqliteDialect& dialect_instance() {
  static const SqliteDialect d;
  return d;
}

// velkor_fold(text): Unicode case folding, so that ilike matches Ä with ä.
void fold_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int len = sqlite3_value_bytes(argv[0]);
  UErrorCode status = U_ZERO_ERROR;
  // n bytes of UTF-8 never give more than n UTF-16 units, so len+1 units is enough. The lenient
  // conversion tolerates malformed input instead of failing on it.
  std::u16string wide(static_cast<size_t>(len) + 1, u'\0');
  int32_t wlen = 0;
  u_strFromUTF8Lenient(wide.data(), static_cast<int32_t>(wide.size()), &wlen, text, len, &status);
  // Folding can grow the text; for example, ß becomes "ss". The buffer therefore allows three
  // units for each input unit.
  std::u16string folded(static_cast<size_t>(wlen) * 3 + 1, u'\0');
  int32_t flen = U_SUCCESS(status) ? u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), wide.data(),
                                                   wlen, U_FOLD_CASE_DEFAULT, &status)
                                   : 0;
  // One UTF-16 unit never takes more than 3 UTF-8 bytes.
  std::string out(static_cast<size_t>(flen) * 3 + 1, '\0');
  int32_t olen = 0;
  if (U_SUCCESS(status)) u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &olen, folded.data(), flen, &status);
  // If any ICU step fails, the input is returned unchanged, so the query still runs and simply
  // compares without folding.
  if (U_FAILURE(status)) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  // SQLITE_TRANSIENT makes SQLite copy the text, because out is destroyed when this function
  // returns.
  sqlite3_result_text(ctx, out.data(), olen, SQLITE_TRANSIENT);
}

// Containment as JSON documents define it: an object contains an object when each of
// the needle's members is contained in the same member of the haystack; an array
// contains an array when each needle element is contained in some haystack element;
// other values must be equal.
bool json_contains(const nlohmann::json& hay, const nlohmann::json& needle) {
  if (hay.is_object() && needle.is_object()) {
    for (const auto& [key, value] : needle.items()) {
      auto it = hay.find(key);
      if (it == hay.end() || !json_contains(*it, value)) return false;
    }
    return true;
  }
  if (hay.is_array() && needle.is_array()) {
    for (const auto& n : needle) {
      bool found = false;
      for (const auto& h : hay)
        if (json_contains(h, n)) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  }
  // A scalar needle matches any equal element of an array. So {"a":[1,2]} contains {"a":2}, and
  // also {"a":[2]} through the array-against-array branch.
  if (hay.is_array() && needle.is_primitive()) {
    for (const auto& h : hay)
      if (h == needle) return true;
    return false;
  }
  // Numbers are compared as doubles, so 1 and 1.0 count as equal.
  if (hay.is_number() && needle.is_number()) return hay.get<double>() == needle.get<double>();
  return hay == needle;
}

void json_contains_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // NULL in either argument gives NULL, which a WHERE clause treats as no match.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto text = [](sqlite3_value* v) {
    return std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                            static_cast<size_t>(sqlite3_value_bytes(v)));
  };
  nlohmann::json hay = read_json_or_discarded(text(argv[0]));
  nlohmann::json needle = read_json_or_discarded(text(argv[1]));
  if (hay.is_discarded() || needle.is_discarded()) {
    // The text "malformed JSON" is what sqlite_error looks for to report SQLSTATE 22P02.
    sqlite3_result_error(ctx, "malformed JSON", -1);
    return;
  }
  sqlite3_result_int(ctx, json_contains(hay, needle) ? 1 : 0);
}

// German order of texts (ä with a, ß with ss; case only breaks ties), one collator per
// connection because connections are used by one thread at a time.
int german_compare(void* collator, int a_len, const void* a, int b_len, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  auto r =
      static_cast<icu::Collator*>(collator)->compareUTF8(icu::StringPiece(static_cast<const char*>(a), a_len),
                                                         icu::StringPiece(static_cast<const char*>(b), b_len), status);
  // If the collator fails, the texts are compared bytewise and a shorter prefix sorts first. For
  // example, "ab" against "abc" gives 0 from memcmp, then 2 - 3 = -1.
  if (U_FAILURE(status)) {
    int c = std::memcmp(a, b, static_cast<size_t>(std::min(a_len, b_len)));
    return c != 0 ? c : a_len - b_len;
  }
  return r;
}

// This is registered as the collation's destructor, so SQLite frees the collator when the
// collation goes away with its connection.
void delete_collator(void* collator) { delete static_cast<icu::Collator*>(collator); }

// vk_today(): the server's day (today.h).
void today_function(sqlite3_context* ctx, int, sqlite3_value**) {
  // The user data is the clock pointer passed in when vk_today was registered in open_connection.
  const std::string day = server_day(*static_cast<const velkor::Clock*>(sqlite3_user_data(ctx)));
  sqlite3_result_text(ctx, day.c_str(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
}

// Maps SQLite's result codes to the SQLSTATE codes that clients know.
Error sqlite_error(sqlite3* db, int rc, bool timed_out) {
  std::string msg = sqlite3_errmsg(db);
  int ext = sqlite3_extended_errcode(db);
  // timed_out is set by Connection::progress. Its interrupt surfaces as SQLITE_INTERRUPT and is
  // reported as a statement timeout.
  if (timed_out || rc == SQLITE_INTERRUPT)
    return make_error("57014", "canceling statement due to statement timeout", msg);
  // These codes arrive once the busy timeout set in open_connection runs out.
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    return make_error("57014", "canceling statement due to lock timeout", msg);
  // The constraint name comes from the text after ": ". Dots, commas and spaces become '_', and
  // then runs of underscores are collapsed. For example, "users.email" gives "users_email", and
  // "t.a, t.b" gives "t_a__t_b", which becomes "t_a_t_b".
  auto constraint = [&](std::string_view prefix) {
    auto pos = msg.find(": ");
    std::string cols = pos == std::string::npos ? msg : msg.substr(pos + 2);
    std::string name;
    for (char c : cols) name += (c == '.' || c == ',' || c == ' ') ? '_' : c;
    while (name.find("__") != std::string::npos) name.erase(name.find("__"), 1);
    return std::string(prefix) + " \"" + name + "\"";
  };
  switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return make_error("23505", constraint("duplicate key value violates unique constraint") + "_key", msg);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return make_error("23503", "insert or update violates foreign key constraint", msg);
    case SQLITE_CONSTRAINT_CHECK:
      return make_error("23514", constraint("new row violates check constraint"), msg);
    case SQLITE_CONSTRAINT_TRIGGER:  // RAISE(ABORT, 'text') in a trigger: the text is for the person
      return make_error("P0001", msg, msg);
    case SQLITE_CONSTRAINT_NOTNULL:
      return make_error("23502", constraint("null value violates not-null constraint"), msg);
    default:
      break;
  }
  // Errors without a constraint code are recognised by matching SQLite's message text.
  if (msg.find("no such table") != std::string::npos) return make_error("42P01", msg, msg);
  if (msg.find("no such column") != std::string::npos) return make_error("42703", msg, msg);
  if (msg.find("ON CONFLICT clause does not match") != std::string::npos)
    return make_error("42P10", "there is no unique or exclusion constraint matching the ON CONFLICT specification",
                      msg);
  if (msg.find("malformed JSON") != std::string::npos)
    return make_error("22P02", "invalid input syntax for type json", msg);
  // This is the catch-all case: the caller sees a fixed German message, and SQLite's own text is
  // kept as the detail.
  return make_error("XX000", "Datenbankfehler.", msg);
}

// A Session over one sqlite3 handle. The handle is opened with NOMUTEX, so only one thread may use
// it at a time; the pool and the writer lock in SqliteDatabase make sure of that.
class Connection final : public Session {
 public:
  explicit Connection(sqlite3* db, std::chrono::milliseconds timeout) : db_(db), timeout_(timeout) {
    // The progress handler runs about every 1000 virtual-machine steps and checks deadline_.
    sqlite3_progress_handler(db_, 1000, &Connection::progress, this);
  }
  ~Connection() override { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Dialect& dialect() const override { return dialect_instance(); }

  Result<Rows> query(std::string_view sql, const std::vector<Value>& params) override {
    // Text holding NUL is refused with 22021 before anything is prepared, on both engines alike.
    if (auto refused = refuse_nul_text(params); !refused) return refused.error();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Only the first statement in sql is prepared, and the tail is ignored. For scripts, use
    // execute_script.
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc, false);
    // SQL that is empty, or holds only whitespace or comments, prepares to no statement and gives
    // empty Rows.
    if (!stmt) return Rows{};
    for (size_t i = 0; i < params.size(); ++i) {
      int idx = static_cast<int>(i + 1);
      const Value& v = params[i];
      if (std::holds_alternative<std::nullptr_t>(v))
        sqlite3_bind_null(stmt.get(), idx);
      else if (auto* n = std::get_if<int64_t>(&v))
        sqlite3_bind_int64(stmt.get(), idx, *n);
      else if (auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(stmt.get(), idx, *d);
      else {
        const auto& s = std::get<std::string>(v);
        // SQLITE_STATIC is fine here because params outlive the statement, which is finalized
        // before query returns.
        sqlite3_bind_text64(stmt.get(), idx, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    Rows out;
    int ncol = sqlite3_column_count(stmt.get());
    for (int c = 0; c < ncol; ++c) out.columns.emplace_back(sqlite3_column_name(stmt.get(), c));
    // The deadline covers only the stepping of this statement. Resetting it to max afterwards
    // stops the handler from interrupting later exec calls such as COMMIT.
    deadline_ = Clock::now() + timeout_;
    timed_out_ = false;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      std::vector<Value> row;
      row.reserve(static_cast<size_t>(ncol));
      for (int c = 0; c < ncol; ++c) {
        // The type comes from each value's storage class, not from the declared column type, so
        // one column may yield int64 in one row and text in another.
        switch (sqlite3_column_type(stmt.get(), c)) {
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt.get(), c)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(stmt.get(), c));
            break;
          case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
          default: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
            row.emplace_back(std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt.get(), c))));
          }
        }
      }
      out.rows.push_back(std::move(row));
    }
    deadline_ = Clock::time_point::max();
    if (rc != SQLITE_DONE) return sqlite_error(db_, rc, timed_out_);
    // sqlite3_changes64 counts rows from the most recently completed INSERT, UPDATE or DELETE on
    // this connection. After a plain SELECT it still reports that earlier count.
    out.changes = sqlite3_changes64(db_);
    return out;
  }

  // sqlite3_exec runs every statement in the text, unlike query.
  Status execute_script(std::string_view sql) override { return exec(std::string(sql).c_str()); }

  // Collects the changed rows of the watched tables while a transaction runs; the
  // database hands them on only after COMMIT succeeded.
  void watch(const std::set<std::string>* tables) {
    // Only the pointer is kept, so the set must outlive the watch; SqliteDatabase passes its own
    // watched_. Passing nullptr removes the hook.
    watched_ = tables;
    sqlite3_preupdate_hook(db_, tables ? &Connection::preupdate : nullptr, this);
  }
  // std::exchange hands over the collected changes and leaves pending_ empty for the next
  // transaction.
  std::vector<RowChange> take_changes() { return std::exchange(pending_, {}); }
  void drop_changes() { pending_.clear(); }

  Status exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    // The message SQLite allocates is freed at once, because sqlite_error reads the message from
    // the handle instead.
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc, false);
    return ok_status();
  }

 private:
  static Value value_of(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        return static_cast<int64_t>(sqlite3_value_int64(v));
      case SQLITE_FLOAT:
        return sqlite3_value_double(v);
      case SQLITE_NULL:
        return nullptr;
      default:
        return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                           static_cast<size_t>(sqlite3_value_bytes(v)));
    }
  }

  // SQLite calls this before each row change on this connection. Only watched tables in the main
  // schema are recorded. Old values are captured for UPDATE and DELETE, new values for INSERT and
  // UPDATE, in the table's column order. The two rowid arguments are not used.
  static void preupdate(void* self, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64,
                        sqlite3_int64) {
    auto* c = static_cast<Connection*>(self);
    if (std::strcmp(schema, "main") != 0 || !c->watched_ || !c->watched_->count(table)) return;
    RowChange change;
    change.table = table;
    change.kind = op == SQLITE_INSERT   ? RowChange::Kind::Insert
                  : op == SQLITE_DELETE ? RowChange::Kind::Delete
                                        : RowChange::Kind::Update;
    int n = sqlite3_preupdate_count(db);
    for (int i = 0; i < n; ++i) {
      sqlite3_value* v = nullptr;
      if (op != SQLITE_INSERT && sqlite3_preupdate_old(db, i, &v) == SQLITE_OK)
        change.old_values.push_back(value_of(v));
      if (op != SQLITE_DELETE && sqlite3_preupdate_new(db, i, &v) == SQLITE_OK)
        change.new_values.push_back(value_of(v));
    }
    c->pending_.push_back(std::move(change));
  }

  static int progress(void* self) {
    auto* c = static_cast<Connection*>(self);
    // Returning nonzero makes SQLite abort the running statement. timed_out_ lets sqlite_error
    // tell this timeout apart from other interrupts.
    if (Clock::now() > c->deadline_) {
      c->timed_out_ = true;
      return 1;
    }
    return 0;
  }

  sqlite3* db_;
  std::chrono::milliseconds timeout_;
  // A value of max means there is no deadline, so the progress handler never interrupts.
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timed_out_ = false;
  const std::set<std::string>* watched_ = nullptr;
  std::vector<RowChange> pending_;
};

Result<std::unique_ptr<Connection>> open_connection(const SqliteOptions& o, bool writer) {
  sqlite3* raw = nullptr;
  // NOMUTEX drops SQLite's own locking per handle; callers serialise use of each connection
  // instead.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(o.path.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails, so it is closed here. A null handle
    // means there was no memory for one.
    std::string detail = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close_v2(raw);
    return make_error("db_open", "Die Datenbank " + o.path + " lässt sich nicht öffnen.", detail);
  }
  // The Connection is created before the registrations, so that every later early return closes
  // the handle through the unique_ptr.
  auto conn = std::make_unique<Connection>(raw, o.statement_timeout);
  // SQLITE_DETERMINISTIC allows these functions in indexes and other places that need stable
  // results. vk_today depends on the clock, so it does not carry the flag.
  sqlite3_create_function_v2(raw, "velkor_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fold_function, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(raw, "velkor_json_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             json_contains_function, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(raw, "vk_today", 0, SQLITE_UTF8, const_cast<velkor::Clock*>(o.clock), today_function,
                             nullptr, nullptr, nullptr);
  UErrorCode coll_status = U_ZERO_ERROR;
  icu::Collator* collator = icu::Collator::createInstance(icu::Locale::getGermany(), coll_status);
  // On success, the collator is owned by SQLite and freed through delete_collator. On failure it
  // is deleted here, and the connection is refused.
  if (U_SUCCESS(coll_status) && collator) {
    sqlite3_create_collation_v2(raw, "velkor_de", SQLITE_UTF8, collator, german_compare, delete_collator);
  } else {
    delete collator;
    return make_error("db_open", "Die deutsche Sortierung ist nicht verfügbar.", u_errorName(coll_status));
  }
  // The busy timeout reuses writer_queue_timeout. When it runs out, sqlite_error reports
  // SQLITE_BUSY as a lock timeout.
  sqlite3_busy_timeout(raw, static_cast<int>(o.writer_queue_timeout.count()));
  // SQLite leaves foreign keys off unless asked. case_sensitive_like makes LIKE respect case, as
  // PostgreSQL does, so case-insensitive search must go through ilike.
  std::string setup = "PRAGMA foreign_keys=ON; PRAGMA case_sensitive_like=ON;";
  // Only the writer sets WAL and the sync level. Readers run with query_only, so any write on them
  // fails.
  if (writer)
    setup += o.sync == SqliteOptions::Sync::Full ? " PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                                 : " PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  else
    setup += " PRAGMA query_only=ON;";
  if (auto s = conn->exec(setup.c_str()); !s) return s.error();
  return conn;
}

// The journal and sync mode the writer really runs with (a pragma the library does not
// know is ignored silently, so the start output reports what SQLite answers).
Result<std::string> describe_durability(Connection& writer) {
  auto journal = writer.query("PRAGMA journal_mode", {});
  if (!journal) return journal.error();
  auto sync = writer.query("PRAGMA synchronous", {});
  if (!sync) return sync.error();
  // Empty rows give "?" as the mode and -1 as the level.
  std::string mode = journal->rows.empty() ? "?" : std::get<std::string>(journal->rows[0][0]);
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int64_t level = sync->rows.empty() ? -1 : std::get<int64_t>(sync->rows[0][0]);
  // In WAL mode FULL syncs the log at each commit; EXTRA also syncs the folder.
  if (mode == "WAL" && level >= 2)
    return "SQLite (WAL, synchronous=" + std::string(level == 2 ? "FULL" : "EXTRA") +
           ": jede bestätigte Änderung ist auf der Platte)";
  // The synchronous levels 0–3 map to these names, and any other level is printed as a number. For
  // example, DELETE mode at level 1 reads "synchronous=NORMAL" together with the data-loss
  // warning.
  const char* names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  std::string name = level >= 0 && level <= 3 ? names[level] : std::to_string(level);
  return "SQLite (" + mode + ", synchronous=" + name +
         ": nach einem Stromausfall können die zuletzt bestätigten Änderungen fehlen)";
}

// Serves reads from the reader pool and writes from the single writer. It also passes committed
// row changes to one observer.
class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(std::unique_ptr<Connection> writer, std::vector<std::unique_ptr<Connection>> readers,
                 std::chrono::milliseconds queue_timeout, std::string durability, const velkor::Clock& clock)
      : writer_(std::move(writer)),
        readers_(std::move(readers)),
        queue_timeout_(queue_timeout),
        durability_(std::move(durability)),
        clock_(clock) {
    for (auto& r : readers_) idle_.push_back(r.get());
  }

  const Dialect& dialect() const override { return dialect_instance(); }
  std::string durability() const override { return durability_; }
  std::optional<PoolFigures> pool_figures() const override {
    std::lock_guard lock(reader_mu_);
    // The writer counts as one; readers in use are those not idle.
    const int readers = static_cast<int>(readers_.size());
    // For example, with 4 readers and 1 of them idle, this gives 4 connections in use out of 5.
    return PoolFigures{readers - static_cast<int>(idle_.size()) + 1, readers + 1};
  }
  const velkor::Clock& clock() const override { return clock_; }

  Status read(const SessionWork& work) override {
    Connection* conn = nullptr;
    {
      std::unique_lock lock(reader_mu_);
      // The wait gives up after queue_timeout_, and the predicate guards against spurious wakeups.
      if (!reader_cv_.wait_for(lock, queue_timeout_, [&] { return !idle_.empty(); }))
        return make_error("57014", "canceling statement due to statement timeout", "no reader free");
      conn = idle_.back();
      idle_.pop_back();
    }
    // The work runs outside the lock so other reads can proceed. BEGIN puts all of the work's
    // statements in one transaction.
    Status result = run(*conn, work, "BEGIN");
    {
      std::lock_guard lock(reader_mu_);
      // The connection goes back to the pool once run returns, whatever the status.
      idle_.push_back(conn);
    }
    reader_cv_.notify_one();
    return result;
  }

  Status write(const SessionWork& work) override {
    std::unique_lock lock(writer_mu_, std::defer_lock);
    // A timed_mutex bounds how long a write waits behind other writes.
    if (!lock.try_lock_for(queue_timeout_))
      return make_error("57014", "canceling statement due to lock timeout", "writer queue full");
    // Changes left over from any earlier write, such as one that threw, are cleared so they are
    // never published with this one.
    writer_->drop_changes();
    // BEGIN IMMEDIATE takes the write lock at the start, so a busy database fails at BEGIN rather
    // than partway through the work.
    Status result = run(*writer_, work, "BEGIN IMMEDIATE");
    if (!result) {
      // The transaction has been rolled back, so the changes it collected are discarded and never
      // published.
      writer_->drop_changes();
      return result;
    }
    // Still under the writer lock, so observers see transactions in commit order.
    if (observer_) {
      auto changes = writer_->take_changes();
      if (!changes.empty()) observer_(std::move(changes));
    }
    return result;
  }

  void observe_changes(std::set<std::string> tables, ChangeObserver observer) override {
    // Holding the writer lock means no write is running while the watch list and observer are
    // swapped. An empty observer removes the hook.
    std::lock_guard lock(writer_mu_);
    watched_ = std::move(tables);
    observer_ = std::move(observer);
    writer_->watch(observer_ ? &watched_ : nullptr);
  }

 private:
  // The sequence is BEGIN, then work, then COMMIT. A failed status, an exception or a failed
  // COMMIT leads to ROLLBACK, whose own error is ignored so that the first error is the one
  // returned.
  static Status run(Connection& conn, const SessionWork& work, const char* begin) {
    if (auto s = conn.exec(begin); !s) return s;
    Status result = make_error("XX000", "Interner Fehler.", "transaction work threw");
    try {
      result = work(conn);
    } catch (...) {
      (void)conn.exec("ROLLBACK");
      throw;
    }
    if (!result) {
      (void)conn.exec("ROLLBACK");
      return result;
    }
    // COMMIT can fail, for example with SQLITE_BUSY. The transaction is then rolled back and the
    // COMMIT error is returned.
    if (auto s = conn.exec("COMMIT"); !s) {
      (void)conn.exec("ROLLBACK");
      return s;
    }
    return result;
  }

  std::timed_mutex writer_mu_;
  std::unique_ptr<Connection> writer_;  // guarded by writer_mu_
  std::set<std::string> watched_;       // guarded by writer_mu_
  ChangeObserver observer_;             // guarded by writer_mu_
  std::vector<std::unique_ptr<Connection>> readers_;
  mutable std::mutex reader_mu_;
  std::condition_variable reader_cv_;
  std::vector<Connection*> idle_;  // guarded by reader_mu_
  std::chrono::milliseconds queue_timeout_;
  const std::string durability_;
  const velkor::Clock& clock_;
};

}  // namespace

// Stops at the first text containing NUL and reports its 1-based index. For example, a NUL in
// params[0] gives "bound value 1".
Status refuse_nul_text(const std::vector<Value>& params) {
  for (size_t i = 0; i < params.size(); ++i)
    if (auto* text = std::get_if<std::string>(&params[i]); text && text->find('\0') != std::string::npos)
      return make_error("22021", "Text darf kein Nullzeichen (\\u0000) enthalten.",
                        "bound value " + std::to_string(i + 1) + " holds NUL");
  return ok_status();
}

// Each embedded double quote is doubled. For example, a"b becomes "a""b".
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Result<std::unique_ptr<Database>> open_sqlite(const SqliteOptions& given) {
  SqliteOptions options = given;
  // Without a given clock, system_clock() is used. vk_today and the database's clock() both rely
  // on this pointer.
  if (!options.clock) options.clock = &system_clock();
  // The writer is opened first, so WAL is set on the file before any reader opens it. The
  // durability text is then read back from the writer.
  auto writer = open_connection(options, true);
  if (!writer) return writer.error();
  auto durability = describe_durability(**writer);
  if (!durability) return durability.error();
  std::vector<std::unique_ptr<Connection>> readers;
  // At least one reader is opened, even when options.readers is 0. If any open fails, the
  // connections opened so far are closed by their unique_ptrs.
  for (size_t i = 0; i < std::max<size_t>(options.readers, 1); ++i) {
    auto r = open_connection(options, false);
    if (!r) return r.error();
    readers.push_back(std::move(r).value());
  }
  return std::unique_ptr<Database>(new SqliteDatabase(std::move(writer).value(), std::move(readers),
                                                      options.writer_queue_timeout, *durability, *options.clock));
}

}  // namespace velkor::db
