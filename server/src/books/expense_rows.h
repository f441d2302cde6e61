// Reading expenses and their area for the procedures: the record the chain fixes,
// the row as clients see it, the rate of a category on a day and the area's chain
// heads. Plain functions over the caller's session; thread-safe per session.
#pragma once

#include <optional>
#include <string>

#include "books/engine/amounts.h"
#include "books/engine/expense_record.h"
#include "platform/chain/chain_head.h"
#include "platform/db/database.h"

namespace velkor::books {

// Each area's confirmed expenses form one chain, apart from its documents'.
inline constexpr chain::HeadTable kExpenseChains{"expense_chains", "workspace_id"};

struct LoadedExpense {
  engine::ExpenseRecord record;
  std::optional<std::string> deleted_at;
  std::optional<std::string> account_name;
};

// The expense, locked until commit when `lock`. Error "P0001" "Diese Ausgabe gibt es
// nicht (mehr)." when there is none.
Result<LoadedExpense> load_expense(db::Session& s, const std::string& id, bool lock = false);

// The stored row as JSON with numbers, booleans and JSON columns typed.
Result<Json> expense_json(db::Session& s, const std::string& id);

// The rate of a category on a day: the area's company's dated rate, else the default
// of the category (engine::default_rate).
Result<engine::RateHundredths> rate_on(db::Session& s, const std::string& area, const std::string& category,
                                       const std::string& day);

// Writes a confirmed record with its link (hash, prev_hash, chain_seq, confirmed_at
// and status set by the caller) as a new row.
Status insert_confirmed(db::Session& s, const engine::ExpenseRecord& e, const std::string& now);

}  // namespace velkor::books
