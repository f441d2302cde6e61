// How SQL for PostgreSQL differs from the embedded SQLite file, as plain text work
// with no connection: the dialect, the rewrite of statements written with SQLite's
// numbered placeholders, and the rewrite of migrations. Pure functions; thread-safe.
//
// Storage is the same on both engines, so that rows, answers and copies agree:
// booleans are integers 0/1, JSON, ids and timestamps are texts. On PostgreSQL the
// declared types `boolean`, `jsonb`/`json`, `uuid`, `timestamptz` and `date` of a
// column are the domains vk_boolean (integer), vk_json, vk_uuid, vk_timestamptz and
// vk_date (text), which the catalog reads back under their declared names.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/database.h"

namespace velkor::db {

const Dialect& postgres_dialect();

// "?7" → "$7" outside string literals, quoted identifiers and comments. Every other
// byte is kept. A bare "?" (no number) is left alone: PostgreSQL will refuse it.
std::string rewrite_placeholders(std::string_view sql);

// A migration written for SQLite made fit for PostgreSQL: column types of CREATE
// TABLE and ALTER TABLE become the domains above (only in type position: a column
// named "date" stays). Nothing else changes; what needs more has a twin file.
std::string rewrite_migration(std::string_view sql);

// Run once per database before the migrations (idempotent): domains, the German
// collation and the functions that SQLite has built in here (velkor_fold,
// velkor_json_contains), and the trigger function that publishes changes.
std::string_view postgres_bootstrap_sql();

// The NOTIFY channel of committed row changes.
inline constexpr std::string_view kChangeChannel = "velkor_changes";

}  // namespace velkor::db
