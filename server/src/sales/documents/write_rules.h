// The tables of documents as /rest reaches them, with the write rules that keep a
// finalised document, its lines and its payments unchanged (the database triggers of
// the migration refuse the same for every other route), counters that only go up, and
// tax-rate periods that never overlap. Rules are plain functions; thread-safe.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"

namespace velkor::sales::documents {

std::vector<rest::TableRule> table_rules();

}  // namespace velkor::sales::documents
