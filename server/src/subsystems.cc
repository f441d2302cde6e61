/*
 * Gathers every subsystem's /rest table rules into one list and returns two callbacks: one
 * registers all procedures and functions, the other registers the scheduled jobs. The table rules
 * are collected right away, while the callbacks run later, when the instance hands in its
 * registry, services and scheduler. Both callbacks share a heap slot that holds the mailer
 * pointer. register_all fills it and the jobs read it only when they run, so the jobs get the
 * mailer only after register_all has run.
 */
#include "subsystems.h"

#include "ai/ai_functions.h"
#include "ai/usage_report.h"
#include "books/books_tables.h"
#include "books/procedures.h"
#include "books/receipt_intake.h"
#include "books/recurring_expenses.h"
#include "books/tax/tax_procedures.h"
#include "commerce/formula_function.h"
#include "core/company_settings.h"
#include "core/core_tables.h"
#include "core/diagnostics_setup.h"
#include "core/frame.h"
#include "core/members.h"
#include "core/sign_in.h"
#include "platform/kit/caller.h"
#include "sales/documents/output_functions.h"
#include "sales/documents/procedures.h"
#include "sales/documents/recurring.h"
#include "sales/documents/write_rules.h"
#include "sales/dunning/procedures.h"
#include "sales/dunning/tables.h"
#include "sales/sales_tables.h"
#include "vault/vault.h"

namespace velkor {
namespace {

void register_commerce(rpc::Registry& registry) {
  // A caller who is not signed in gets 401. Everyone else gets 200 with whatever formel_auswerten
  // returns for the body.
  registry.add_function("formel-auswerten", [](rpc::FunctionContext& ctx, const Json& body) {
    if (!kit::signed_in(ctx.access))
      return rpc::FunctionAnswer{401, Json{{"error", "Keine Berechtigung für diese Aktion."}}};
    return rpc::FunctionAnswer{200, commerce::formel_auswerten(body)};
  });
}

}  // namespace

// Retention deleters of the categories whose tables exist.
std::vector<core::RetentionDeleter> retention_deleters() {
  // One category, "ki_nutzung"; apply is passed through, and ai::old_usage decides whether
  // anything is deleted. Each call builds a new list.
  return {core::RetentionDeleter{"ki_nutzung", [](db::Session& s, const core::RetentionScope& scope, bool apply) {
                                   return ai::old_usage(s, scope.workspace_id, scope.cutoff, scope.now, apply);
                                 }}};
}

app::Subsystems all_subsystems() {
  app::Subsystems s;
  // The core rules come first, and each subsystem's rules are appended in the order below.
  s.tables = core::table_rules();
  for (auto& rule : sales::table_rules()) s.tables.push_back(std::move(rule));
  for (auto& rule : sales::documents::table_rules()) s.tables.push_back(std::move(rule));
  for (auto& rule : sales::dunning::table_rules()) s.tables.push_back(std::move(rule));
  for (auto& rule : books::table_rules()) s.tables.push_back(std::move(rule));
  for (auto& rule : books::tax::table_rules()) s.tables.push_back(std::move(rule));
  for (auto& rule : ai::table_rules()) s.tables.push_back(std::move(rule));
  // The jobs are registered after the procedures; they reach the system mail through this slot.
  auto mailer = std::make_shared<auth::Mailer*>(nullptr);
  // rules copies the complete table list gathered above, for the diagnostics.
  s.register_all = [mailer, rules = s.tables](rpc::Registry& registry, const app::Services& services) {
    *mailer = &services.mailer;
    core::register_procedures(registry);
    core::register_diagnostics(registry, core::DiagnosticsServices{services.settings, services.version,
                                                                   services.database, rules, retention_deleters()});
    core::register_frame_procedures(registry);
    core::MemberServices members{services.accounts, services.mailer, services.public_url};
    core::register_members(registry, members);
    core::register_company_settings(registry);
    vault::register_procedures(registry,
                               vault::VaultServices{services.accounts, services.settings.tresor == "pflicht"});
    core::register_sign_in(registry, core::SignInServices{services.accounts, services.mailer, services.settings,
                                                          [members](rpc::FunctionContext& ctx, const Json& body) {
                                                            return core::send_invitation(members, ctx, body);
                                                          }});
    sales::register_procedures(registry);
    register_commerce(registry);
    sales::documents::register_procedures(registry);
    sales::documents::register_output(registry);
    sales::dunning::register_procedures(registry,
                                        {[m = &services.mailer] { return m; }, !services.settings.smtp_host.empty()});
    books::register_procedures(registry);  // after the documents: extends their chain check
    books::register_functions(registry, services.settings);
    books::tax::register_procedures(registry);
    ai::register_ai(registry, services.settings);
  };
  s.register_jobs = [mailer](jobs::Scheduler& scheduler) {
    // The getter reads the slot each time it is called and yields nullptr until register_all has
    // run.
    sales::documents::register_jobs(scheduler, [mailer] { return *mailer; });
    sales::dunning::register_jobs(scheduler);
    books::register_jobs(scheduler);
    ai::register_jobs(scheduler);
    // The diagnostics jobs get their own list of the same deleters.
    core::register_diagnostics_jobs(scheduler, retention_deleters());
  };
  return s;
}

}  // namespace velkor
