// The error book's write path. Interfaces, server functions and jobs report errors
// with diagnose_melden; one entry per kind of error (fingerprint) and area counts the
// repeats. Runs inside the caller's write transaction; no state of its own.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::core {

// diagnose_melden(p_quelle, p_fingerabdruck, p_meldung, p_stapel, p_ort, p_kontext,
// p_fassung, p_workspace_id): adds the entry or, for a known fingerprint in the same
// area, raises `anzahl`, sets `zuletzt` and the latest texts, and turns a `behoben`
// entry back to `neu` (`gesehen` stays). Answers {id, anzahl, status}.
// Texts are cut to their limits (fingerprint 160, message 2000, stack 4000 characters).
// Errors: 42501 without a signed-in person, for an area the person is not a member of,
// and for a person reporting any source but `web` (only the service reports others);
// 22023 for an unknown source, an empty fingerprint, message or place, or a context
// that is not an object.
Result<Json> diagnose_melden(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::core
