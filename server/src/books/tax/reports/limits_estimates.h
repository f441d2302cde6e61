// The Kleinunternehmer status of a company (over all its areas) and the estimates of
// profit tax, tied capital and import costs. Thread-safe per call.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

// kleinunternehmer_status(p_workspace_id).
Result<Json> kleinunternehmer_status(rpc::CallContext& ctx, const Json& args);
// ertragsteuer_schaetzung(p_gewinn_cents, p_rechtsform, p_hebesatz_prozent[, p_monat]).
Result<Json> ertragsteuer_schaetzung(rpc::CallContext& ctx, const Json& args);
// kapitalbindung(p_produktionstage, p_zins_prozent, p_ziel_kunde_tage, p_ziel_lieferant_tage,
// p_wareneinsatz_cents, p_menge).
Result<Json> kapitalbindung(rpc::CallContext& ctx, const Json& args);
// einfuhr(p_warenwert_cents, p_fracht_cents, p_zollsatz_prozent, p_ust_satz_prozent, p_kleinunternehmer).
Result<Json> einfuhr(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::books::tax
