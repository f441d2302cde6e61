/*
 * Exposes the expense procedures through the RPC registry: confirming and reversing an expense,
 * header figures for the expense list, and an extended chain check. Each write procedure first
 * resolves the expense's area through area_of, which checks rights and hides expenses the caller
 * cannot view, and then hands over to the lifecycle functions. The list figures build a filtered
 * query with numbered placeholders, then apply the free-text search and the sums row by row in
 * code. register_procedures adds the procedures and then wraps a chain check that must already be
 * registered.
 */
#include "books/procedures.h"

#include "books/engine/amounts.h"
#include "books/engine/expense_search.h"
#include "books/expense_lifecycle.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::books {
namespace {

using rest::Action;

// The expense's area, when the caller may act there; an expense of an area the caller
// cannot see does not exist for them.
Result<std::string> area_of(rpc::CallContext& ctx, const std::string& id, Action action, const char* refused) {
  auto r = ctx.session.query("SELECT workspace_id FROM expenses WHERE id = ?1", {id});
  if (!r) return r.error();
  const Error missing = make_error("P0001", "Diese Ausgabe gibt es nicht (mehr).");
  if (r->rows.empty()) return missing;
  std::string area = db::text_of(r->rows[0][0]);
  // Without the view right the caller gets the same "missing" error as for an unknown id, so the
  // answer does not reveal that the expense exists. Only a caller who may view but not perform
  // action gets "42501" with the refused text.
  if (!ctx.access.area_permits(area, "expenses", Action::View)) return missing;
  if (!ctx.access.area_permits(area, "expenses", action)) return make_error("42501", refused);
  return area;
}

Result<Json> confirm_expense_proc(rpc::CallContext& ctx, const Json& args) {
  auto id = kit::text_param(args, "p_expense_id", "p_expense_id muss die ID einer Ausgabe sein.");
  if (!id) return id.error();
  auto area = area_of(ctx, *id, Action::Finalize, "Ausgaben bestätigen darfst du in diesem Bereich nicht.");
  if (!area) return area.error();
  // The area result only gates the call; confirm_expense looks the expense up again by id.
  return confirm_expense(ctx.session, ctx.clock, *id);
}

Result<Json> reverse_expense_proc(rpc::CallContext& ctx, const Json& args) {
  auto id = kit::text_param(args, "p_expense_id", "p_expense_id muss die ID einer Ausgabe sein.");
  if (!id) return id.error();
  auto area = area_of(ctx, *id, Action::Finalize, "Gegenbuchungen darfst du in diesem Bereich nicht erstellen.");
  if (!area) return area.error();
  std::optional<std::string> reason;
  auto it = args.find("p_grund");
  // p_grund may be absent or null. A non-string or a text over 2000 bytes is refused with 22023,
  // and an empty string leaves reason unset, the same as leaving it out.
  if (it != args.end() && !it->is_null()) {
    if (!it->is_string()) return make_error("22023", "p_grund muss ein Text sein.");
    if (it->get_ref<const std::string&>().size() > 2000) return make_error("22023", "Der Grund ist zu lang.");
    if (!it->get_ref<const std::string&>().empty()) reason = it->get<std::string>();
  }
  return reverse_expense(ctx.session, ctx.clock, *id, reason);
}

// Absent, non-text and empty values all count as not given, so an empty filter field from a client
// does not narrow the list.
std::optional<std::string> optional_text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// The list header over the same filter the list shows: count, gross, deductible input
// tax of confirmed rows, and how many wait for review.
Result<Json> ausgaben_kennzahlen(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  if (!ctx.access.area_permits(*area, "expenses", Action::View))
    return make_error("42501", "Die Ausgaben dieses Bereichs darfst du nicht sehen.");
  std::string sql =
      "SELECT e.supplier, e.description, e.invoice_number, e.gross_cents, e.tax_cents, e.deductible_percent, "
      "e.is_private, e.status, a.name FROM expenses e LEFT JOIN accounts a ON a.id = e.account_id "
      "WHERE e.workspace_id = ?1 AND e.deleted_at IS NULL";
  std::vector<db::Value> params{*area};
  // Each call first appends the value to params, then replaces every '$' in the condition with the
  // new placeholder number. With the area at ?1, p_von becomes ?2 and p_bis ?3. The confirmed
  // status adds a literal condition and no parameter, so the numbering stays contiguous.
  auto bind = [&](const std::string& condition, const std::string& value) {
    params.push_back(value);
    std::string p = "?" + std::to_string(params.size());
    std::string c = condition;
    for (size_t pos = c.find('$'); pos != std::string::npos; pos = c.find('$')) c.replace(pos, 1, p);
    sql += " AND " + c;
  };
  if (auto from = optional_text_arg(args, "p_von")) bind("e.expense_date >= $", *from);
  if (auto to = optional_text_arg(args, "p_bis")) bind("e.expense_date <= $", *to);
  // Any other status is compared for equality, so filtering on exported alone is still possible.
  if (auto status = optional_text_arg(args, "p_status")) {
    // Exported rows count as confirmed everywhere.
    if (*status == "confirmed")
      sql += " AND e.status IN ('confirmed', 'exported')";
    else
      bind("e.status = $", *status);
  }
  if (auto account = optional_text_arg(args, "p_konto")) bind("e.account_id = $", *account);
  auto r = ctx.session.query(sql, params);
  if (!r) return r.error();
  // The search runs here in code, not in SQL, over supplier, description, invoice number and gross
  // cents. Count and sums therefore cover only matching rows.
  const std::string search = kit::text_arg(args, "p_suche");
  int64_t count = 0, gross = 0, input_tax = 0, to_review = 0;
  for (const auto& c : r->rows) {
    engine::SearchableExpense row{db::optional_text(c[0]), db::optional_text(c[1]), db::optional_text(c[2]),
                                  db::int_of(c[3])};
    if (!engine::matches_search(row, search)) continue;
    ++count;
    gross += row.gross_cents;
    const std::string status = db::text_of(c[7]);
    // Input tax is summed only for confirmed or exported rows. It is computed from tax, deductible
    // percent, the private flag and whether the account name counts as entertainment. A row can
    // add to gross without adding input tax, and draft and review rows count as waiting for
    // review.
    if (status == "confirmed" || status == "exported")
      input_tax += engine::deductible_input_tax(db::int_of(c[4]), db::int_of(c[5]), db::int_of(c[6]) != 0,
                                                engine::is_entertainment_account(db::text_of(c[8])));
    if (status == "draft" || status == "review") ++to_review;
  }
  return Json{{"anzahl", count}, {"brutto_cents", gross}, {"vorsteuer_cents", input_tax}, {"zu_pruefen", to_review}};
}

// beleg_kette_pruefen as the documents register it, with the area's expense chain
// beside it: intakt only when both chains are.
void extend_chain_check(rpc::Registry& registry) {
  // If beleg_kette_pruefen is not registered, nothing is extended, which is why the documents'
  // procedures must be registered first.
  const rpc::Procedure* documents = registry.procedure("beleg_kette_pruefen");
  if (!documents) return;
  rpc::Procedure extended = *documents;
  rpc::ProcedureFn inner = documents->fn;
  // The copy keeps the documents' name, parameters and flags and swaps only the function. The
  // original fn is captured by value, so the wrapper does not depend on the registry's stored
  // entry. A failure of the documents' check is returned unchanged.
  extended.fn = [inner](rpc::CallContext& ctx, const Json& args) -> Result<Json> {
    auto out = inner(ctx, args);
    if (!out) return out;
    const std::string area = args.at("p_workspace_id").get<std::string>();
    // Without the view right on expenses, the documents' answer is returned as it is, with no
    // ausgaben_kette part.
    if (!ctx.access.area_permits(area, "expenses", Action::View)) return out;
    auto expenses = check_expense_chain(ctx.session, area);
    if (!expenses) return expenses.error();
    Json result = *out;
    // A missing intakt on either side counts as false, so the combined value is true only when
    // both answers say true.
    result["intakt"] = result.value("intakt", false) && expenses->value("intakt", false);
    result["ausgaben_kette"] = *expenses;
    return result;
  };
  registry.add_procedure(std::move(extended));
}

}  // namespace

void register_procedures(rpc::Registry& registry) {
  // params lists every accepted parameter, and optional repeats those that may be left out. For
  // ausgaben_kennzahlen only p_workspace_id is required, and for reverse_expense p_grund is
  // optional.
  auto add = [&](std::string name, std::vector<std::string> params, std::vector<std::string> optional, bool writes,
                 rpc::ProcedureFn fn) {
    registry.add_procedure(rpc::Procedure{.name = std::move(name),
                                          .params = std::move(params),
                                          .optional_params = std::move(optional),
                                          .writes = writes,
                                          .fn = std::move(fn)});
  };
  add("confirm_expense", {"p_expense_id"}, {}, true, confirm_expense_proc);
  add("reverse_expense", {"p_expense_id", "p_grund"}, {"p_grund"}, true, reverse_expense_proc);
  add("ausgaben_kennzahlen", {"p_workspace_id", "p_von", "p_bis", "p_status", "p_konto", "p_suche"},
      {"p_von", "p_bis", "p_status", "p_konto", "p_suche"}, false, ausgaben_kennzahlen);
  extend_chain_check(registry);
  // Deleted expenses show in the trash titled by supplier, else description, else "Ausgabe", with
  // the invoice number as the subtitle.
  registry.add_trash_kind(rpc::TrashKind{.entity_type = "expense",
                                         .table = "expenses",
                                         .module = "expenses",
                                         .title_columns = {},
                                         .subtitle_columns = {"invoice_number"},
                                         .title_sql = "coalesce(supplier, description, 'Ausgabe')",
                                         .restore = {}});
}

}  // namespace velkor::books
