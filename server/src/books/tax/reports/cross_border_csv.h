// The files of the cross-border blocks: the §13b rows, the acquisitions, the input-tax
// breakdown, the OSS return of a quarter and the ZM — the upload file in the portal's
// import format and, apart from it, the report of sales that lack a usable VAT id.
// Each answers the file name and its bytes. Thread-safe per call.
#pragma once

#include <string>

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

struct CsvFile {
  std::string name;
  std::string content;
  std::string type;
};

// p_workspace_id, p_von, p_bis.
Result<CsvFile> reverse_charge_csv(rpc::CallContext& ctx, const Json& args);
Result<CsvFile> ig_erwerb_csv(rpc::CallContext& ctx, const Json& args);
Result<CsvFile> vorsteuer_csv(rpc::CallContext& ctx, const Json& args);
// p_workspace, p_von, p_bis. The upload file: "#v3.0", field names, VAT id with its
// country code, whole euros, kind L/S/D, UTF-8.
Result<CsvFile> zm_upload_csv(rpc::CallContext& ctx, const Json& args);
// p_workspace, p_von, p_bis: the ZM sales without a usable VAT id (report CSV).
Result<CsvFile> zm_missing_csv(rpc::CallContext& ctx, const Json& args);
// p_workspace, p_jahr, p_quartal.
Result<CsvFile> oss_csv(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::books::tax
