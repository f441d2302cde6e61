// Who calls a procedure or server function, as the subsystems ask it: a signed-in
// person, or that person or the server's own tools. Pure functions; thread-safe.
#pragma once

#include "common/result.h"
#include "platform/rest/access.h"

namespace velkor::kit {

// A person signed in with an access token (not the installation key alone, not the
// server's own tools).
bool person_signed_in(const rest::Access& access);

// A signed-in person or the server's own tools (the service key).
bool signed_in(const rest::Access& access);

// ok for signed_in(access), else "42501" "Bitte zuerst anmelden.".
Status require_signed_in(const rest::Access& access);

}  // namespace velkor::kit
