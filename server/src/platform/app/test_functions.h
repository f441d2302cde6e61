// What a test installation (setting test_faults) offers beyond injected faults: the
// server function "test-auftrag-starten" {"auftrag": name} runs one of the server's
// jobs now, on the day of the server's clock (setting test_clock), and answers
// {auftrag, ergebnis: "ok" | "fehlgeschlagen", fehler}. Signed-in callers only. Never
// registered without test_faults. Thread-safe.
#pragma once

#include "platform/jobs/scheduler.h"
#include "platform/rpc/registry.h"

namespace velkor::app {

void register_test_functions(rpc::Registry& registry, jobs::Scheduler& jobs);

}  // namespace velkor::app
