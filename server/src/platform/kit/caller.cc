/*
 * Sorts a rest::Access into person or service caller. require_signed_in turns signed_in into a
 * Status.
 */
#include "platform/kit/caller.h"

namespace velkor::kit {

bool person_signed_in(const rest::Access& access) {
  // Both parts count: an Authenticated role with an empty user_id is not signed in.
  return access.caller().role == rest::Caller::Role::Authenticated && !access.caller().user_id.empty();
}

bool signed_in(const rest::Access& access) { return access.is_service() || person_signed_in(access); }

Status require_signed_in(const rest::Access& access) {
  if (!signed_in(access)) return make_error("42501", "Bitte zuerst anmelden.");
  return ok_status();
}

}  // namespace velkor::kit
