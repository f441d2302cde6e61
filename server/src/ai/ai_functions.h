// The AI subsystem's edge: the server functions `ai` and `ai-keys`, the procedures of
// budget and usage (ki_budget_setzen, ki_budget, ai_spend_this_month, ki_verbrauch),
// the clean-up job ki.aufraeumen and the table rules. Registered once at start.
#pragma once

#include <vector>

#include "platform/jobs/scheduler.h"
#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::ai {

std::vector<rest::TableRule> table_rules();
void register_ai(rpc::Registry& registry, const Settings& settings);
void register_jobs(jobs::Scheduler& scheduler);

}  // namespace velkor::ai
