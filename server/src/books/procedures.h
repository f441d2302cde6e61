// The expense procedures (/rest/v1/rpc/…): confirm_expense, reverse_expense and
// ausgaben_kennzahlen (the list header over a filter), and the expense chain added to
// beleg_kette_pruefen. Each checks the caller's rights in the expense's area (module
// `expenses`: finalize confirms and reverses) and runs in the procedure's
// transaction. Errors: "42501" refused rights, "P0001" a rule of the expense's life,
// "22023" a bad parameter.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books {

// Registers the procedures and the expenses' trash kind. Call after the documents'
// procedures: the chain check registered there is extended by the expense chain.
void register_procedures(rpc::Registry& registry);

}  // namespace velkor::books
