// The server function beleg-lesen and the one path every intake shares (expenses
// view, mail attachment, quick capture): a stored file of the area is read as an
// e-invoice (XML in-process; PDFs in the reading child), else as a scan or photo
// through OCR and — with a key — the AI, falling back to rules on the OCR text.
// Nothing is booked here. Thread-safe; reading jobs queue on one child at a time.
#pragma once

#include <memory>
#include <string>

#include "books/receipts/einvoice_reader.h"
#include "books/receipts/reader_process.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::ai {
class KeyVault;
struct AiServiceOptions;
}  // namespace velkor::ai

namespace velkor::books::receipts {

struct ReceiptServices {
  std::string storage_root;  // ⟨data⟩/storage/documents
  std::shared_ptr<ReaderProcess> reader;
  std::shared_ptr<ai::KeyVault> vault;  // null: the key store is not readable, no AI
  std::shared_ptr<ai::AiServiceOptions> ai_options;
};

ReceiptServices receipt_services(const Settings& settings);

// The answer of beleg-lesen: `art` ("erechnung", "ki", "ocr"), `anhang`, `erechnung`,
// `extraktion`, `steuerkategorie`, `auffaelligkeiten`, `kosten`, and `ki_hinweis`
// ({code, meldung, hinweis}) when the AI was skipped or failed.
struct ReceiptAnswer {
  Json body;
  std::string file_name;
};

// Reads the area's file `file_id`. Errors carry the German message the person sees
// ("P0001" for a file not in the area); rights are the caller's to check first.
Result<ReceiptAnswer> read_stored_receipt(const ReceiptServices& services, rpc::FunctionContext& ctx,
                                          const std::string& area, const std::string& file_id);

// Body {workspace_id, file_id}; 200 with the answer above; 401 without sign-in, 403
// without the right to view files or to create expenses in the area, 422 with
// {error, code} when the file cannot be read.
rpc::FunctionAnswer beleg_lesen(const ReceiptServices& services, rpc::FunctionContext& ctx, const Json& body);

// beleg-lesen and the procedure ausgabe_je_steuersatz (split_by_rate.h).
void register_receipt_functions(rpc::Registry& registry, std::shared_ptr<const ReceiptServices> services);

}  // namespace velkor::books::receipts
