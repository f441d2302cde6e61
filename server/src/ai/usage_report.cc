/*
 * Builds a usage summary for one budget key over a period, and counts or deletes a workspace's old
 * usage rows, both as SQL on ai_usage in the caller's session. usage_report picks a WHERE clause
 * and its bound from the period, then runs a totals query, two grouped breakdowns and a query for
 * recent failures, all with the same two parameters. old_usage shares one WHERE fragment between
 * its count and its delete.
 */
#include "ai/usage_report.h"

#include "ai/budget.h"
#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::ai {

Result<Json> usage_report(db::Session& s, const std::string& budget_key, const std::string& period,
                          std::chrono::system_clock::time_point now) {
  // ?1 is always the budget key; ?2 is the month label or the ISO lower bound on created_at.
  std::string where;
  std::string bound;
  if (period == "month") {
    where = "budget_key = ?1 AND monat = ?2";
    bound = berlin_month(now);
  } else if (period == "7d" || period == "30d") {
    where = "budget_key = ?1 AND created_at >= ?2";
    // E.g. "7d" puts the bound 168 hours before now.
    bound = iso_timestamp(now - std::chrono::hours(24 * (period == "7d" ? 7 : 30)));
  } else {
    // 22023 is the SQLSTATE for an invalid parameter value.
    return make_error("22023", "Zeitraum ist „month“, „7d“ oder „30d“.");
  }
  // coalesce turns the sums of an empty period into 0, so the query still gives one row of zeros;
  // a failure counts only once the call has finished (pending = 0) without success.
  auto totals = s.query(
      "SELECT count(*), CAST(coalesce(sum(cost_micro), 0) AS bigint), CAST(coalesce(sum(tokens_in), 0) AS bigint), "
      "CAST(coalesce(sum(tokens_out), 0) AS bigint), CAST(coalesce(sum(CASE WHEN success = 0 AND pending = 0 THEN 1 "
      "ELSE 0 END), 0) AS bigint), CAST(coalesce(sum(preis_geschaetzt), 0) AS bigint) FROM ai_usage WHERE " +
          where,
      {budget_key, bound});
  if (!totals) return totals.error();
  // An aggregate without GROUP BY returns exactly one row, so rows[0] exists.
  const auto& t = totals->rows[0];
  // "geschaetzt" is true as soon as any row of the period carried an estimated price.
  Json out{{"aufrufe", db::int_of(t[0])},        {"kosten_micro", db::int_of(t[1])},
           {"tokens_in", db::int_of(t[2])},      {"tokens_out", db::int_of(t[3])},
           {"fehlgeschlagen", db::int_of(t[4])}, {"geschaetzt", db::int_of(t[5]) > 0}};
  // The column name is spliced into the SQL text, and only the two fixed names in this list reach
  // it.
  for (const auto& [column, name] : {std::pair{"module", "nach_funktion"}, std::pair{"model", "nach_modell"}}) {
    // NULL and '' share the group keyed ''; groups are ordered by cost, then by call count, both
    // descending.
    auto rows = s.query(std::string("SELECT coalesce(") + column +
                            ", ''), count(*), CAST(coalesce(sum(cost_micro), 0) "
                            "AS bigint) FROM ai_usage WHERE " +
                            where + " GROUP BY coalesce(" + column + ", '') ORDER BY 3 DESC, 2 DESC",
                        {budget_key, bound});
    if (!rows) return rows.error();
    Json list = Json::array();
    for (const auto& r : rows->rows)
      list.push_back(
          {{"schluessel", db::text_of(r[0])}, {"aufrufe", db::int_of(r[1])}, {"kosten_micro", db::int_of(r[2])}});
    out[name] = list;
  }
  // Lists only the five newest finished failures, newest first.
  auto failures = s.query("SELECT created_at, module, task, model, error FROM ai_usage WHERE " + where +
                              " AND success = 0 AND pending = 0 ORDER BY created_at DESC LIMIT 5",
                          {budget_key, bound});
  if (!failures) return failures.error();
  Json last = Json::array();
  // model becomes JSON null when the column is NULL.
  for (const auto& r : failures->rows)
    last.push_back({{"created_at", db::text_of(r[0])},
                    {"module", db::text_of(r[1])},
                    {"task", db::text_of(r[2])},
                    {"model", db::optional_text(r[3]) ? Json(db::text_of(r[3])) : Json()},
                    {"error", db::text_of(r[4])}});
  out["letzte_fehler"] = last;
  return out;
}

}  // namespace velkor::ai

namespace velkor::ai {

Result<int64_t> old_usage(db::Session& s, const std::string& workspace_id, const std::string& cutoff,
                          std::chrono::system_clock::time_point now, bool remove) {
  // All three bounds must hold, so rows of the current Berlin month and running calls are never
  // matched, whatever the cutoff.
  const std::string where = " FROM ai_usage WHERE workspace_id = ?1 AND created_at < ?2 AND monat < ?3 AND pending = 0";
  std::vector<db::Value> params{workspace_id, cutoff, berlin_month(now)};
  if (!remove) {
    auto r = s.query("SELECT count(*)" + where, params);
    if (!r) return r.error();
    // count(*) always yields one row, read as a 64-bit integer.
    return std::get<int64_t>(r->rows.at(0).at(0));
  }
  auto r = s.query("DELETE" + where, params);
  if (!r) return r.error();
  // The number of deleted rows as the session reports it.
  return static_cast<int64_t>(r->changes);
}

}  // namespace velkor::ai
