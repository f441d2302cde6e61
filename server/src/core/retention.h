// Retention rules: per area and category, items older than a number of days are
// removed by a nightly job, and only once a rule is switched on. Each category's
// deleter comes from the subsystem that owns its table; a category without one (its
// table does not exist yet) removes nothing and says so in the preview.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/jobs/scheduler.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

inline constexpr const char* kRetentionCategories[] = {"mail_papierkorb", "mail_spam", "ki_nutzung",
                                                       "benachrichtigungen"};

struct RetentionScope {
  std::string workspace_id;
  std::string cutoff;  // ISO time: items from before it go
  bool only_read = true;
  std::chrono::system_clock::time_point now;
};

struct RetentionDeleter {
  std::string category;
  // Counts (apply false) or removes (apply true) the items the scope names; the count.
  std::function<Result<int64_t>(db::Session&, const RetentionScope&, bool apply)> run;
};

// aufbewahrung_vorschau(p_workspace_id, p_kategorie, p_tage, p_nur_gelesene): how many
// items a rule would remove now; {anzahl, hinweis}. Settings view right in the area.
void register_retention(rpc::Registry& registry, std::vector<RetentionDeleter> deleters);

// The nightly job `aufbewahrung`: every active rule removes by its deleter and records
// zuletzt_lauf and zuletzt_geloescht.
void register_retention_job(jobs::Scheduler& scheduler, std::vector<RetentionDeleter> deleters);

// Runs every active rule once at `now`; the number of items removed in all.
Result<int64_t> run_retention(db::Database& database, const std::vector<RetentionDeleter>& deleters,
                              std::chrono::system_clock::time_point now);

}  // namespace velkor::core
