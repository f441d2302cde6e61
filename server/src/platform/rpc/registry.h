// Procedures (/rest/v1/rpc/<name>) and server functions (/functions/v1/<name>):
// C++ functions registered by name at start, and the kinds of records the area's trash
// restores. A procedure runs inside one database
// transaction with the caller's rights; a function gets the same context and answers
// JSON with a status. Registries are filled before serving and read-only afterwards.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/db/database.h"
#include "platform/rest/access.h"

namespace velkor::rpc {

struct CallContext {
  db::Session& session;
  const rest::Access& access;
  const Clock& clock;
  std::string remote_address = {};  // the caller's network address, for per-address limits
  // A refusal whose bookkeeping must stay (a counted failed password): the procedure
  // sets it and returns normally; the transaction commits and the caller gets this error.
  std::optional<Error> refusal_after_commit = {};
};

// Answers a scalar, a row (object) or rows (array). Errors travel with their code:
// "42501" for refused rights, "P0001" for a rule of the procedure, "22023" for bad
// parameters; the message is German and shown to the person.
using ProcedureFn = std::function<Result<Json>(CallContext&, const Json& args)>;

struct Procedure {
  std::string name;
  std::vector<std::string> params;           // every parameter the procedure knows
  std::vector<std::string> optional_params;  // the subset that may be left out
  bool writes = true;                        // false: runs in a read transaction
  ProcedureFn fn;
};

struct FunctionAnswer {
  FunctionAnswer() = default;
  FunctionAnswer(int s, Json b) : status(s), body(std::move(b)) {}

  int status = 200;
  Json body;
  // A file instead of JSON (a PDF, an XML): sent as is with this type and file name.
  std::optional<std::string> file;
  std::string content_type;
  std::string file_name;
};

// What a server function sees of its request: the caller's rights, the database (a
// function opens its own transactions), the clock and the caller's network address.
struct FunctionContext {
  const rest::Access& access;
  db::Database& database;
  const Clock& clock;
  std::string remote_address;
};

using ServerFunctionFn = std::function<FunctionAnswer(FunctionContext&, const Json& body)>;

// A failure of the server's own work, for the error book: a server function that
// answered 5xx (source "edge", place = the function) or a failed job run ("cron",
// place = the job). The subsystem that keeps the book installs the reporter; it opens
// its own transaction and never throws.
struct ServerFailure {
  std::string source;
  std::string place;
  std::string message;
};
using FailureReporter =
    std::function<void(db::Database&, std::chrono::system_clock::time_point at, const ServerFailure&)>;

// A kind of record that leaves by soft deletion (deleted_at) and comes back from the
// area's trash (papierkorb, papierkorb_wiederherstellen). Each subsystem registers its
// own kinds; a kind whose table this database lacks is skipped.
struct TrashKind {
  std::string entity_type;                    // "company"
  std::string table;                          // "companies"
  std::string module;                         // rights module that grants viewing and restoring
  std::vector<std::string> title_columns;     // the first one the table has names the row
  std::vector<std::string> subtitle_columns;  // likewise, optional
  std::string title_sql;                      // instead of title_columns: an SQL expression over the row's columns
  // Brings back more than the row (what was deleted with it); unset: deleted_at is cleared.
  std::function<Status(db::Session&, const std::string& id, const std::string& now)> restore;
};

class Registry {
 public:
  void add_procedure(Procedure p);
  void add_function(std::string name, ServerFunctionFn fn);

  const Procedure* procedure(std::string_view name) const;
  const ServerFunctionFn* function(std::string_view name) const;
  // Every registered name, sorted (for tests that walk them all).
  std::vector<std::string> procedure_names() const;
  std::vector<std::string> function_names() const;

  void add_trash_kind(TrashKind kind);
  // In the order of registration.
  const std::vector<TrashKind>& trash_kinds() const { return trash_kinds_; }
  const TrashKind* trash_kind(std::string_view entity_type) const;

  void set_failure_reporter(FailureReporter reporter) { failure_reporter_ = std::move(reporter); }
  // Unset until a subsystem installs one.
  const FailureReporter& failure_reporter() const { return failure_reporter_; }

 private:
  std::map<std::string, Procedure, std::less<>> procedures_;
  std::map<std::string, ServerFunctionFn, std::less<>> functions_;
  std::vector<TrashKind> trash_kinds_;
  FailureReporter failure_reporter_;
};

}  // namespace velkor::rpc
