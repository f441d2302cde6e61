// The vault's procedures, one function each, registered in vault.cc. Internal.
#pragma once

#include "platform/rpc/registry.h"
#include "vault/vault.h"
#include "vault/way_input.h"

namespace velkor::vault {

// Opening: state, set-up, unlock, the ways and a new master password (open_procedures.cc).
Result<Json> tresor_vorbereitung(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_einrichten(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_entsperren(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_wege(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_weg_hinzufuegen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_passwort_neu(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);

// Closing, heartbeat, codes, reset (lock_procedures.cc).
Result<Json> tresor_sperren(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_alles_sperren(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_lebt(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_offen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_codes_ersetzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> tresor_zuruecksetzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);

// The policy of closing by itself (policy_procedures.cc).
Result<Json> sitzungspolitik(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);
Result<Json> sitzungspolitik_setzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args);

// Stores ten emergency-code ways, numbered in the given order.
Status insert_codes(db::Session& s, const std::string& user, const std::vector<WayRecord>& codes,
                    const std::string& now);

// Shared by the procedures: is this sign-in's vault open now?
Result<bool> session_open(const VaultServices& svc, rpc::CallContext& ctx, const std::string& user_id,
                          const std::string& session_id);

}  // namespace velkor::vault
