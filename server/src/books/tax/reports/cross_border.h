// The cross-border details behind the VAT return: reverse-charge purchases, intra-
// community acquisitions, the input-tax breakdown, the ZM with its missing VAT ids and
// its reporting period, and the OSS delivery threshold. Each sums the stored tax
// bookings of its period. Thread-safe per call.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

void register_cross_border(rpc::Registry& registry);

// The procedures themselves, for the CSV files that list what they sum.
Result<Json> reverse_charge_summe(rpc::CallContext& ctx, const Json& args);  // p_workspace_id, p_von, p_bis
Result<Json> ig_erwerb_summe(rpc::CallContext& ctx, const Json& args);       // p_workspace_ids, p_von, p_bis
Result<Json> vorsteuer_kopf(rpc::CallContext& ctx, const Json& args);        // p_workspace_ids, p_von, p_bis
Result<Json> vorsteuer_aufgliederung(rpc::CallContext& ctx, const Json& args);
Result<Json> zm_meldung(rpc::CallContext& ctx, const Json& args);         // p_workspace, p_von, p_bis
Result<Json> zm_fehlende_ustid(rpc::CallContext& ctx, const Json& args);  // p_workspace, p_von, p_bis
Result<Json> zm_meldezeitraum(rpc::CallContext& ctx, const Json& args);   // p_workspace, p_stichtag
Result<Json> oss_schwelle(rpc::CallContext& ctx, const Json& args);       // p_workspace, p_jahr

}  // namespace velkor::books::tax
