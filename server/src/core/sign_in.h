// The sign-in side of the core: the server functions "anmelden" and "einladung"
// (info, annehmen), the procedures konto_gesperrt, darf_unternehmen_anlegen and
// sitzung_beenden, company creation under that right, and the owner invitation of
// a new installation.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/auth/accounts.h"
#include "platform/auth/mailer.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::core {

struct SignInServices {
  const auth::Accounts& accounts;
  auth::Mailer& mailer;
  const Settings& settings;
  // The action "senden" of the function "einladung", when the members part offers it.
  std::function<rpc::FunctionAnswer(rpc::FunctionContext&, const Json&)> send_invitation = {};
};

void register_sign_in(rpc::Registry& registry, const SignInServices& services);

// While no account exists: a fresh one-time owner invitation (earlier open ones are
// withdrawn) and its link "⟨public url⟩/?einladung=⟨token⟩"; nullopt once an account
// exists. With `email` the invitation is bound to that address.
Result<std::optional<std::string>> owner_invitation(db::Database& database, const auth::Accounts& accounts,
                                                    const std::string& public_url,
                                                    const std::optional<std::string>& email = std::nullopt);

}  // namespace velkor::core
