// The cross-border details behind the VAT return: reverse-charge purchases, intra-
// community acquisitions, the input-tax breakdown, the ZM with its missing VAT ids and
// its reporting period, and the OSS delivery threshold. Each sums the stored tax
// bookings of its period. Thread-safe per call.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

void register_cross_border(rpc::Registry& registry);

}  // namespace velkor::books::tax
