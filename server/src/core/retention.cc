#include "core/retention.h"

#include <algorithm>

#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::core {
namespace {

constexpr const char* kNoTable =
    "Diese Kategorie hat in dieser Fassung noch keine Tabelle (Migration fehlt) — es gibt nichts zu löschen.";

bool known_category(const std::string& c) {
  return std::any_of(std::begin(kRetentionCategories), std::end(kRetentionCategories),
                     [&](const char* k) { return c == k; });
}

const RetentionDeleter* deleter_for(const std::vector<RetentionDeleter>& deleters, const std::string& category) {
  for (const auto& d : deleters)
    if (d.category == category) return &d;
  return nullptr;
}

std::string cutoff_for(std::chrono::system_clock::time_point now, int64_t days) {
  return iso_timestamp(now - std::chrono::hours(24) * days);
}

Result<Json> preview(const std::vector<RetentionDeleter>& deleters, rpc::CallContext& ctx, const Json& args) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  if (!ctx.access.area_permits(*area, "settings", rest::Action::View))
    return make_error("42501", "Die Aufbewahrung dieses Bereichs darfst du nicht ansehen.");
  std::string category = kit::text_arg(args, "p_kategorie");
  if (!known_category(category)) return make_error("22023", "Unbekannte Kategorie: " + category);
  auto days = args.find("p_tage");
  if (days == args.end() || !days->is_number_integer() || days->get<int64_t>() < 1 || days->get<int64_t>() > 36500)
    return make_error("22023", "Die Frist muss mindestens 1 Tag betragen.");
  auto only_read = args.find("p_nur_gelesene");
  const RetentionDeleter* d = deleter_for(deleters, category);
  if (!d) return Json{{"anzahl", 0}, {"hinweis", kNoTable}};
  RetentionScope scope{*area, cutoff_for(ctx.clock.now(), days->get<int64_t>()),
                       only_read == args.end() || !only_read->is_boolean() || only_read->get<bool>(), ctx.clock.now()};
  auto n = d->run(ctx.session, scope, false);
  if (!n) return n.error();
  return Json{{"anzahl", *n}, {"hinweis", nullptr}};
}

}  // namespace

void register_retention(rpc::Registry& registry, std::vector<RetentionDeleter> deleters) {
  registry.add_procedure(
      rpc::Procedure{.name = "aufbewahrung_vorschau",
                     .params = {"p_workspace_id", "p_kategorie", "p_tage", "p_nur_gelesene"},
                     .optional_params = {"p_nur_gelesene"},
                     .writes = false,
                     .fn = [deleters = std::move(deleters)](rpc::CallContext& ctx, const Json& args) {
                       return preview(deleters, ctx, args);
                     }});
}

Result<int64_t> run_retention(db::Database& database, const std::vector<RetentionDeleter>& deleters,
                              std::chrono::system_clock::time_point now) {
  int64_t total = 0;
  Status st = database.write([&](db::Session& s) -> Status {
    auto rules =
        s.query("SELECT id, workspace_id, kategorie, tage, nur_gelesene FROM aufbewahrung_regeln WHERE aktiv = 1");
    if (!rules) return rules.error();
    for (const auto& row : rules->rows) {
      const RetentionDeleter* d = deleter_for(deleters, db::text_of(row[2]));
      int64_t removed = 0;
      if (d) {
        RetentionScope scope{db::text_of(row[1]), cutoff_for(now, db::int_of(row[3])), db::int_of(row[4]) == 1, now};
        auto n = d->run(s, scope, true);
        if (!n) return n.error();
        removed = *n;
      }
      total += removed;
      auto upd = s.query("UPDATE aufbewahrung_regeln SET zuletzt_lauf = ?2, zuletzt_geloescht = ?3 WHERE id = ?1",
                         {db::text_of(row[0]), iso_timestamp(now), removed});
      if (!upd) return upd.error();
    }
    return ok_status();
  });
  if (!st) return st.error();
  return total;
}

void register_retention_job(jobs::Scheduler& scheduler, std::vector<RetentionDeleter> deleters) {
  scheduler.add(jobs::Job{"aufbewahrung", jobs::Schedule::daily_at(3, 30),
                          [deleters = std::move(deleters)](const jobs::JobContext& ctx) -> Status {
                            if (!ctx.database) return ok_status();
                            auto n = run_retention(*ctx.database, deleters, ctx.clock.now());
                            if (!n) return n.error();
                            return ok_status();
                          }});
}

}  // namespace velkor::core
