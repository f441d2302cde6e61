/*
 * Registers the test server function that runs a scheduler job at once, refusing callers who are
 * not signed in or who send no string auftrag.
 */
#include "platform/app/test_functions.h"

#include "platform/kit/caller.h"

namespace velkor::app {

void register_test_functions(rpc::Registry& registry, jobs::Scheduler& jobs) {
  registry.add_function("test-auftrag-starten", [&jobs](rpc::FunctionContext& ctx, const Json& body) {
    if (!kit::signed_in(ctx.access))
      return rpc::FunctionAnswer{401, Json{{"error", "Keine Berechtigung für diese Aktion."}}};
    auto name = body.find("auftrag");
    if (name == body.end() || !name->is_string())
      return rpc::FunctionAnswer{400, Json{{"error", "„auftrag“ muss der Name eines Auftrags sein."}}};
    auto run = jobs.run_now(name->get<std::string>());
    if (!run)
      return rpc::FunctionAnswer{run.error().code == "job_unknown" ? 404 : 409, Json{{"error", run.error().message}}};
    const bool ok = run->result == jobs::JobRun::Result::Ok;
    // fehler is null when the run succeeded, else the run's error.
    return rpc::FunctionAnswer{200, Json{{"auftrag", run->job},
                                         {"ergebnis", ok ? "ok" : "fehlgeschlagen"},
                                         {"fehler", ok ? Json() : Json(run->error)}}};
  });
}

}  // namespace velkor::app
