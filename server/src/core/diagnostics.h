// The error book's write path. Interfaces, server functions and jobs report errors
// with diagnose_melden; one entry per kind of error (fingerprint) and area counts the
// repeats. Runs inside the caller's write transaction; no state of its own.
#pragma once

#include <memory>

#include "core/report_guard.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

// diagnose_melden(p_quelle, p_fingerabdruck, p_meldung, p_stapel, p_ort, p_kontext,
// p_fassung, p_workspace_id): adds the entry or, for a known fingerprint in the same
// area, raises `anzahl`, sets `zuletzt` and the latest texts, and turns a `behoben`
// entry back to `neu` (`gesehen` stays). Answers {id, anzahl, status}.
// Texts are cut to their limits (fingerprint 160, message 2000, stack 4000 characters)
// and cleaned of secrets (mask_secrets) before they are stored.
// Without a signed-in caller only the pages before sign-in report: source `web`, a
// public place, no area, tighter limits (message 500, stack 2000, context 1000
// characters) and at most as many reports per address as `gate` admits.
// Errors: 42501 without a signed-in person outside those places or with an area, for
// an area the person is not a member of, and for a person reporting any source but
// `web` (only the service reports others); P0001 beyond the address's limit; 22023
// for an unknown source, an empty fingerprint, message or place, or a context that is
// not an object.
Result<Json> diagnose_melden(rpc::CallContext& ctx, const Json& args, AnonymousReportGate& gate);

// One report as the book stores it; texts already cut and masked.
struct BookEntry {
  db::Value area;  // null: no area
  std::string source, place, message;
  db::Value stack;
  std::string context;  // JSON object text
  std::string fingerprint;
  std::string at;  // ISO time
  db::Value version, reporter;
};
// Adds the entry or merges it into the one with the same area and fingerprint (count
// up, latest texts, `behoben` open again). The entry's id.
Result<std::string> merge_entry(db::Session& s, const BookEntry& entry);

// The server's own failures (a function's 5xx, a failed job) into the area-less book,
// in a transaction of their own; masked like every report. Never throws.
void report_server_failure(db::Database& database, std::chrono::system_clock::time_point at,
                           const rpc::ServerFailure& failure, const std::string& version);

}  // namespace velkor::core
