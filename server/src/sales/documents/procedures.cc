/*
 * Registers the document procedures that the RPC layer calls. Each resolves the document's area
 * through area_of, which hides documents of areas the caller cannot see and checks the needed
 * invoices right. It then calls the lifecycle functions in the caller's session and answers with
 * the document's view row. check_area_chain, also public, loads every finalised document of an
 * area with its items in chain order and has the engine verify the hash chain.
 */
#include "sales/documents/procedures.h"

#include "platform/kit/args.h"
#include "sales/documents/engine/finalization_hash.h"
#include "sales/documents/lifecycle.h"

namespace velkor::sales::documents {
namespace {

using rest::Action;

Result<std::string> id_param(const Json& args, const char* name) {
  return kit::text_param(args, name, std::string(name) + " muss die ID eines Belegs sein.");
}

// The document's area, when the caller may act there; a document of an area the
// caller cannot see does not exist for them.
Result<std::string> area_of(rpc::CallContext& ctx, const std::string& id, Action action, const char* refused) {
  auto r = ctx.session.query("SELECT workspace_id FROM documents_fin WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Beleg gibt es nicht mehr.");
  std::string area = text_of(r->rows[0][0]);
  if (!ctx.access.area_permits(area, "invoices", Action::View))
    return make_error("P0001", "Diesen Beleg gibt es nicht mehr.");
  if (!ctx.access.area_permits(area, "invoices", action)) return make_error("42501", refused);
  return area;
}

// Rights are checked before the document is loaded; the computed totals are discarded and the
// answer is the view row as stored after recalculation.
Result<Json> recalc_document(rpc::CallContext& ctx, const Json& args) {
  auto id = id_param(args, "p_document_id");
  if (!id) return id.error();
  auto area_id = area_of(ctx, *id, Action::Edit, "Belege darfst du in diesem Bereich nicht bearbeiten.");
  if (!area_id) return area_id.error();
  auto d = load_document(ctx.session, *id);
  if (!d) return d.error();
  auto area = load_area(ctx.session, *area_id);
  if (!area) return area.error();
  auto totals = recalculate(ctx.session, ctx.clock, *d, *area);
  if (!totals) return totals.error();
  return view_row(ctx.session, *id);
}

Result<Json> check_invoice_ready(rpc::CallContext& ctx, const Json& args) {
  auto id = id_param(args, "p_document_id");
  if (!id) return id.error();
  // The refused message is empty because the action is View, which has already passed the first
  // check when the second runs.
  auto area_id = area_of(ctx, *id, Action::View, "");
  if (!area_id) return area_id.error();
  auto d = load_document(ctx.session, *id);
  if (!d) return d.error();
  auto area = load_area(ctx.session, *area_id);
  if (!area) return area.error();
  auto r = readiness(ctx.session, *d, *area);
  if (!r) return r.error();
  return Json{{"ready", r->ready}, {"problems", r->problems}, {"hints", r->hints}, {"warnings", r->warnings}};
}

Result<Json> finalize_document(rpc::CallContext& ctx, const Json& args) {
  auto id = id_param(args, "p_document_id");
  if (!id) return id.error();
  auto area_id = area_of(ctx, *id, Action::Finalize, "Belege finalisieren darfst du in diesem Bereich nicht.");
  if (!area_id) return area_id.error();
  // Default options freeze the contact's data and the current letterhead and check readiness.
  auto done = finalize(ctx.session, ctx.clock, *id);
  if (!done) return done.error();
  return view_row(ctx.session, *id);
}

Result<Json> cancel_document(rpc::CallContext& ctx, const Json& args) {
  auto id = id_param(args, "p_document_id");
  if (!id) return id.error();
  auto area_id = area_of(ctx, *id, Action::Finalize, "Belege stornieren darfst du in diesem Bereich nicht.");
  if (!area_id) return area_id.error();
  auto done = cancel(ctx.session, ctx.clock, *id);
  if (!done) return done.error();
  // Answers with the new cancellation document's row, not the original's.
  return view_row(ctx.session, done->id);
}

Result<Json> quote_to_invoice_proc(rpc::CallContext& ctx, const Json& args) {
  auto id = id_param(args, "p_quote_id");
  if (!id) return id.error();
  auto area_id = area_of(ctx, *id, Action::Create, "Rechnungen anlegen darfst du in diesem Bereich nicht.");
  if (!area_id) return area_id.error();
  auto made = quote_to_invoice(ctx.session, ctx.clock, *id);
  if (!made) return made.error();
  // The new draft is the converter's own: they may discard it again.
  if (const auto& user = ctx.access.caller().user_id; !user.empty())
    if (auto r = ctx.session.query("UPDATE documents_fin SET user_id = ?1 WHERE id = ?2", {user, *made}); !r)
      return r.error();
  return view_row(ctx.session, *made);
}

// Recomputes the area's chain in its order and names the first broken link.
Result<Json> beleg_kette_pruefen(rpc::CallContext& ctx, const Json& args) {
  auto it = args.find("p_workspace_id");
  // A non-string value gives 22023; an empty string is not refused here and goes on to the right
  // check.
  if (it == args.end() || !it->is_string()) return make_error("22023", "p_workspace_id muss eine Bereichs-ID sein.");
  const std::string area = it->get<std::string>();
  if (!ctx.access.area_permits(area, "invoices", Action::View))
    return make_error("42501", "Die Belege dieses Bereichs darfst du nicht sehen.");
  return check_area_chain(ctx.session, area);
}

}  // namespace

// Recomputes an area's chain in its order and names the first broken link.
Result<Json> check_area_chain(db::Session& session, const std::string& area) {
  // Ties in chain_seq are ordered by finalized_at, then id, so the order is the same on each run.
  auto ids = session.query(
      "SELECT id FROM documents_fin WHERE workspace_id = ?1 AND status = 'finalized' ORDER BY chain_seq, finalized_at, "
      "id",
      {area});
  if (!ids) return ids.error();
  std::vector<engine::ChainLink> links;
  links.reserve(ids->rows.size());
  for (const auto& row : ids->rows) {
    auto d = load_document(session, text_of(row[0]));
    if (!d) return d.error();
    auto items = load_items(session, d->id);
    if (!items) return items.error();
    links.push_back(engine::ChainLink{*d, *items});
  }
  engine::ChainReport report = engine::check_chain(links);
  // "bruch" stays null when the chain is intact; "geprueft" is the engine's checked count and
  // "belege" the number of documents loaded.
  Json out{{"intakt", report.intact()}, {"geprueft", report.checked}, {"belege", links.size()}, {"bruch", nullptr}};
  if (report.first_break) {
    const auto& b = *report.first_break;
    out["bruch"] = Json{{"document_id", b.document_id},
                        {"number", links[b.index].document.number ? Json(*links[b.index].document.number) : Json()},
                        {"code", b.code},
                        {"message", b.message}};
  }
  return out;
}

void register_procedures(rpc::Registry& registry) {
  // Every procedure is registered without optional parameters; only the name, the required
  // parameters, the write flag and the function vary.
  auto add = [&](std::string name, std::vector<std::string> params, bool writes, rpc::ProcedureFn fn) {
    registry.add_procedure(rpc::Procedure{.name = std::move(name),
                                          .params = std::move(params),
                                          .optional_params = {},
                                          .writes = writes,
                                          .fn = std::move(fn)});
  };
  add("recalc_document", {"p_document_id"}, true, recalc_document);
  // The readiness check and the chain check are registered as not writing; the other four write.
  add("check_invoice_ready", {"p_document_id"}, false, check_invoice_ready);
  add("finalize_document", {"p_document_id"}, true, finalize_document);
  add("cancel_document", {"p_document_id"}, true, cancel_document);
  add("quote_to_invoice", {"p_quote_id"}, true, quote_to_invoice_proc);
  add("beleg_kette_pruefen", {"p_workspace_id"}, false, beleg_kette_pruefen);
}

}  // namespace velkor::sales::documents
