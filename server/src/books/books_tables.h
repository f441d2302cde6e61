// The bookkeeping tables as /rest reaches them: expenses of an area (soft deletion,
// confirmation only through confirm_expense), their recurring contracts, the open
// items view and the chart of accounts shared by the areas of a company. The database
// triggers refuse changes of confirmed rows on every other route as well. Rules are
// plain functions; thread-safe.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"

namespace velkor::books {

std::vector<rest::TableRule> table_rules();

}  // namespace velkor::books
