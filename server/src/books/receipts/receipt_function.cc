/*
 * Implements the beleg-lesen function and the reading path it shares. After the sign-in and rights
 * checks, a single database read loads the file row, the area's own VAT ID and its tax rates; the
 * stored bytes are then read from under the area's storage folder and dispatched by type. XML goes
 * to the in-process e-invoice reader. PDFs go through the reading child in up to three jobs:
 * embedded e-invoice, then the text layer, then OCR, and finally the scan path. Images are
 * sniffed, OCR'd in the child and passed to read_scan, which tries the AI when a vault and options
 * exist and otherwise falls back to the rule-based ocr_extraction. Each path builds the same JSON
 * shape keyed by art, and failure maps error codes to HTTP statuses.
 */
#include "books/receipts/receipt_function.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/ai_service.h"
#include "ai/key_store.h"
#include "books/receipts/ai_receipt.h"
#include "books/receipts/einvoice_values.h"
#include "books/receipts/receipt_json.h"
#include "books/receipts/receipt_rules.h"
#include "books/receipts/split_by_rate.h"
#include "common/dates.h"
#include "common/encoding.h"
#include "platform/db/values.h"
#include "platform/kit/caller.h"

namespace velkor::books::receipts {
namespace {

using rpc::FunctionAnswer;

// Shown when sniffing finds no supported image type, and for HEIC.
const char* const kImageTypesText =
    "Diese Datei kann die Beleg-Erkennung nicht lesen. Sie versteht Fotos und Screenshots (JPG, PNG, GIF, WEBP). Bei "
    "einem PDF: aufmachen, Bildschirmfoto davon machen — oder die Werte einfach von Hand eintragen, das dauert keine "
    "Minute.";

struct StoredFile {
  std::string name, key, mime;
};

struct AreaContext {
  AreaFacts facts;
  std::string area_name;
};

// A missing key or a non-string value gives an empty string, which beleg_lesen treats as absent.
std::string field(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The image type from the first bytes: what the file is, whatever its name says.
std::string sniff_image(std::string_view b) {
  // Compares the leading bytes with fixed signatures. A box tag at offset 4 is labelled image/heic
  // only so that read_image can refuse it.
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "image/png";
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return "image/gif";
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp") return "image/heic";
  return {};
}

// The key must begin with the area plus "/" and contain neither ".." nor a NUL. For area "w1",
// "w1/a.pdf" passes while "w10/a.pdf" fails because the slash is required. The size is checked
// before any byte is read.
Result<std::string> load_bytes(const ReceiptServices& services, const std::string& area, const StoredFile& f) {
  // Keys were checked when stored; a key outside the area's folder is never opened.
  if (f.key.rfind(area + "/", 0) != 0 || f.key.find("..") != std::string::npos || f.key.find('\0') != std::string::npos)
    return make_error("P0001", "Diese Datei gibt es in diesem Bereich nicht.", "key outside area");
  const std::string path = services.storage_root + "/" + f.key;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return make_error("P0001", "Der Beleg ist in der Ablage nicht zu finden.", path);
  // The flag is true for every file that is not XML, so XML and other files can be held to
  // different size rules.
  if (auto st = check_receipt_size(size, !is_xml_file(f.name, f.mime)); !st) return st.error();
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Everything is read inside one database read session. The file must belong to the area and must
// not be deleted. If the workspace row is missing, the context keeps an empty name and no own VAT
// ID, and the default rate table is used.
Result<std::pair<StoredFile, AreaContext>> load_context(rpc::FunctionContext& ctx, const std::string& area,
                                                        const std::string& file_id) {
  StoredFile file;
  AreaContext context;
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto row = s.query(
        "SELECT name, storage_key, mime_type FROM files WHERE id = ?1 AND workspace_id = ?2 AND deleted_at IS NULL",
        {file_id, area});
    if (!row) return row.error();
    if (row->rows.empty()) return make_error("P0001", "Diese Datei gibt es in diesem Bereich nicht.");
    file = StoredFile{db::text_of(row->rows[0][0]), db::text_of(row->rows[0][1]), db::text_of(row->rows[0][2])};
    auto ws = s.query(
        "SELECT w.name, u.company, w.unternehmen_id FROM workspaces w LEFT JOIN unternehmen u ON u.id = "
        "w.unternehmen_id WHERE w.id = ?1",
        {area});
    if (!ws) return ws.error();
    std::string company_id;
    if (!ws->rows.empty()) {
      context.area_name = db::text_of(ws->rows[0][0]);
      const Json company = db::json_of(ws->rows[0][1]);
      if (company.is_object() && company.contains("vat_id") && company["vat_id"].is_string())
        context.facts.own_vat_id = trimmed(company["vat_id"].get<std::string>());
      company_id = db::text_of(ws->rows[0][2]);
    }
    // The company's own rates are used when the workspace has a company, otherwise the defaults.
    auto rates = company_id.empty()
                     ? s.query("SELECT category, rate, valid_from, valid_to FROM tax_rate_defaults")
                     : s.query("SELECT category, rate, valid_from, valid_to FROM tax_rates WHERE unternehmen_id = ?1",
                               {company_id});
    if (!rates) return rates.error();
    // substr(0, 10) keeps only the date part of a timestamp text. strtod gives 0 for a rate text
    // that is not a number.
    for (const auto& r : rates->rows)
      context.facts.german_rates.push_back(RateSpan{db::text_of(r[0]), std::strtod(db::text_of(r[1]).c_str(), nullptr),
                                                    db::text_of(r[2]).substr(0, 10), db::text_of(r[3]).substr(0, 10)});
    return ok_status();
  });
  if (!st) return st.error();
  return std::make_pair(file, context);
}

// anhang is null when the reading has no attachment name, as for a plain XML file. kosten is null
// because no AI call was made.
Json einvoice_answer(const EInvoiceReading& r) {
  return Json{{"art", "erechnung"},
              {"anhang", r.anhang.empty() ? Json(nullptr) : Json(r.anhang)},
              {"erechnung", einvoice_json(r.rechnung)},
              {"extraktion", extraction_json(r.extraktion, &r.rechnung)},
              {"steuerkategorie", r.steuerkategorie},
              {"auffaelligkeiten", r.auffaelligkeiten},
              {"kosten", nullptr}};
}

// 7 maps to "reduced" and 0 to "exempt", each within 0.005; any other rate, or none, maps to
// "standard". For example 7.004 is reduced and 19 is standard.
std::string category_from_rate(const std::optional<double>& rate) {
  if (rate && std::fabs(*rate - 7) < 0.005) return "reduced";
  if (rate && std::fabs(*rate) < 0.005) return "exempt";
  return "standard";
}

// A scan or photo: OCR text (may be empty), then the AI when a key answers, else rules.
Result<Json> read_scan(const ReceiptServices& services, rpc::FunctionContext& ctx, const std::string& area,
                       const std::string& mime, std::string_view image, const std::string& ocr_text) {
  // Today's date is the upper bound for plausible receipt dates.
  const std::string today = format_iso(civil_date_at(ctx.clock.now()));
  Json hint;
  if (services.vault && services.ai_options) {
    ai::AiService service(ctx.database, ctx.clock, *services.vault, *services.ai_options);
    // The PDF path passes an empty image, so the AI gets only the OCR text.
    const std::string b64 = image.empty() ? std::string() : base64_encode(image);
    ai::AiAnswer a = service.call(ctx.access, ai_receipt_request(area, mime, b64, ocr_text));
    // A key set up for text only refuses images; it still reads the OCR text.
    if (a.status == 400 && !b64.empty() && !ocr_text.empty())
      a = service.call(ctx.access, ai_receipt_request(area, mime, "", ocr_text));
    auto read = ai_receipt_extraction(a.status, a.body);
    if (read) {
      Extraction e = *read;
      e.auffaelligkeiten = plausibility_findings(e, today);
      Json ex = extraction_json(e);
      // Set here explicitly because extraction_json writes the findings only for the sources
      // erechnung and ocr.
      ex["auffaelligkeiten"] = e.auffaelligkeiten;
      return Json{{"art", "ki"},
                  {"anhang", nullptr},
                  {"erechnung", nullptr},
                  {"extraktion", ex},
                  {"steuerkategorie", category_from_rate(e.steuersatz)},
                  {"auffaelligkeiten", e.auffaelligkeiten},
                  {"kosten", ex["kosten"]}};
    }
    // Keeps the AI's failure so the OCR answer can carry it as ki_hinweis.
    hint = Json{{"code", read.error().code}, {"meldung", read.error().message}, {"hinweis", read.error().detail}};
    // With no usable OCR text the AI's own error is returned, so the person sees why the AI failed
    // rather than ocr_leer.
    if (ocr_text.find_first_not_of(" \t\r\n\f") == std::string::npos) return read.error();
  } else {
    hint = Json{{"code", "no_key"}, {"meldung", "Die KI ist auf diesem Server nicht eingerichtet."}, {"hinweis", ""}};
  }
  // Text made only of spaces, tabs, line and form feeds counts as empty.
  if (ocr_text.find_first_not_of(" \t\r\n\f") == std::string::npos)
    return make_error("ocr_leer", "Auf dem Beleg war kein Text zu erkennen. Bitte die Werte von Hand eintragen.");
  const Extraction e = ocr_extraction(ocr_text, today);
  return Json{{"art", "ocr"},
              {"anhang", nullptr},
              {"erechnung", nullptr},
              {"extraktion", extraction_json(e)},
              {"steuerkategorie", category_from_rate(e.steuersatz)},
              {"auffaelligkeiten", e.auffaelligkeiten},
              {"kosten", nullptr},
              {"ki_hinweis", hint}};
}

// Non-string entries are skipped and each page ends with a newline; anything other than an array
// gives an empty string.
std::string joined_pages(const Json& pages) {
  std::string text;
  if (!pages.is_array()) return text;
  for (const auto& p : pages)
    if (p.is_string()) text += p.get<std::string>() + "\n";
  return text;
}

size_t visible_chars(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) ++n;
  return n;
}

Result<Json> read_pdf(const ReceiptServices& services, rpc::FunctionContext& ctx, const std::string& area,
                      const AreaContext& context, const std::string& bytes) {
  auto attached = services.reader->run(Json{{"aufgabe", "anhaenge"}}, bytes);
  if (!attached) return attached.error();
  std::vector<EmbeddedFile> files;
  // Attachments whose base64 does not decode are dropped without an error.
  for (const auto& a : (*attached)["anhaenge"]) {
    auto data = base64_decode(a.value("daten", ""));
    if (data) files.push_back(EmbeddedFile{a.value("name", ""), *data, ""});
  }
  auto read = read_embedded_einvoice(files, context.facts);
  if (read) return einvoice_answer(*read);
  // Only keine_erechnung moves on to the text path; any other error from the e-invoice reader is
  // returned as it is.
  if (read.error().code != "keine_erechnung") return read.error();
  // No e-invoice inside: the text layer, else the pages through OCR.
  auto pages = services.reader->run(Json{{"aufgabe", "seitentext"}}, bytes);
  if (!pages) return pages.error();
  std::string text = joined_pages((*pages)["seiten"]);
  // Fewer than 20 non-space characters counts as no usable text layer, so the pages go to OCR with
  // "pdf": true.
  if (visible_chars(text) < 20) {
    auto ocr = services.reader->run(Json{{"aufgabe", "ocr"}, {"pdf", true}}, bytes);
    if (!ocr) return ocr.error();
    text = ocr->value("text", "");
  }
  // Under 5 visible characters even after OCR, the PDF is reported as having no embedded
  // e-invoice.
  if (visible_chars(text) < 5) return make_error("keine_erechnung", kNoEmbeddedInvoice);
  return read_scan(services, ctx, area, "application/pdf", {}, text);
}

Result<Json> read_image(const ReceiptServices& services, rpc::FunctionContext& ctx, const std::string& area,
                        const StoredFile& file, const std::string& bytes) {
  const std::string sniffed = sniff_image(bytes);
  // The type is checked before the size, so an unsupported file gets the type message whatever its
  // size.
  if (sniffed.empty() || sniffed == "image/heic") return make_error("bildtyp", kImageTypesText, file.mime);
  if (bytes.size() > kMaxReceiptBytes)
    return make_error("beleg_zu_gross", "Der Beleg ist größer als 8 MB. Bitte ein kleineres Foto verwenden.");
  std::string ocr_text;
  auto ocr = services.reader->run(Json{{"aufgabe", "ocr"}}, bytes);
  if (ocr) {
    ocr_text = ocr->value("text", "");
  } else if (ocr.error().code == "bild_zu_gross" || ocr.error().code == "bild_unlesbar") {
    return ocr.error();
  }
  auto scan = read_scan(services, ctx, area, sniffed, bytes, ocr_text);
  // When OCR failed and the scan path then ends in ocr_leer, the OCR error says more, so it is
  // returned instead.
  if (!scan && !ocr && ocr_text.empty() && scan.error().code == "ocr_leer") return ocr.error();
  return scan;
}

// 42501 gives 403. Any other five-character code except P0001 gives 500. Everything else gives
// 422: P0001 itself, and longer codes such as "ocr_leer" or "bildtyp".
FunctionAnswer failure(const Error& e) {
  const int status = e.code == "42501" ? 403 : e.code.size() == 5 && e.code != "P0001" ? 500 : 422;
  return {status, Json{{"error", e.message}, {"code", e.code}}};
}

}  // namespace

// One ReaderProcess is shared by all calls, so reading jobs queue on its mutex. If the key vault
// does not open, vault and ai_options stay null and read_scan never calls the AI.
ReceiptServices receipt_services(const Settings& settings) {
  ReceiptServices s;
  s.storage_root = settings.data_dir + "/storage/documents";
  s.reader = std::make_shared<ReaderProcess>();
  if (auto vault = ai::KeyVault::open(settings.data_dir)) {
    s.vault = std::make_shared<ai::KeyVault>(*vault);
    s.ai_options = std::make_shared<ai::AiServiceOptions>(ai::options_from(settings));
  }
  return s;
}

Result<ReceiptAnswer> read_stored_receipt(const ReceiptServices& services, rpc::FunctionContext& ctx,
                                          const std::string& area, const std::string& file_id) {
  auto loaded = load_context(ctx, area, file_id);
  if (!loaded) return loaded.error();
  const auto& [file, context] = *loaded;
  auto bytes = load_bytes(services, area, file);
  if (!bytes) return bytes.error();
  // A placeholder error; each branch below overwrites it.
  Result<Json> answer = make_error("", "");
  if (is_xml_file(file.name, file.mime)) {
    auto read = read_einvoice_xml(*bytes, context.facts);
    if (!read) return read.error();
    answer = einvoice_answer(*read);
  } else if (is_pdf_file(file.name, file.mime) || bytes->rfind("%PDF-", 0) == 0) {
    answer = read_pdf(services, ctx, area, context, *bytes);
  } else {
    answer = read_image(services, ctx, area, file, *bytes);
  }
  if (!answer) return answer.error();
  return ReceiptAnswer{*answer, file.name};
}

// The checks run in a fixed order: sign-in (401), the two ids (400), viewing documents (403), then
// creating expenses (403).
FunctionAnswer beleg_lesen(const ReceiptServices& services, rpc::FunctionContext& ctx, const Json& body) {
  if (!kit::signed_in(ctx.access)) return {401, Json{{"error", "Nicht angemeldet."}}};
  const std::string area = field(body, "workspace_id");
  const std::string file_id = field(body, "file_id");
  if (area.empty() || file_id.empty()) return {400, Json{{"error", "workspace_id und file_id sind nötig."}}};
  if (!ctx.access.area_permits(area, "documents", rest::Action::View))
    return {403, Json{{"error", "Dateien dieses Bereichs darfst du nicht ansehen."}}};
  if (!ctx.access.area_permits(area, "expenses", rest::Action::Create))
    return {403, Json{{"error", "Ausgaben anlegen darfst du in diesem Bereich nicht."}}};
  auto read = read_stored_receipt(services, ctx, area, file_id);
  if (!read) return failure(read.error());
  return {200, read->body};
}

void register_receipt_functions(rpc::Registry& registry, std::shared_ptr<const ReceiptServices> services) {
  // The lambda holds a copy of the shared pointer, which keeps the services alive as long as the
  // registered function.
  registry.add_function("beleg-lesen", [services](rpc::FunctionContext& ctx, const Json& body) {
    return beleg_lesen(*services, ctx, body);
  });
  registry.add_procedure(rpc::Procedure{.name = "ausgabe_je_steuersatz",
                                        .params = {"p_expense_id"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = ausgabe_je_steuersatz});
}

}  // namespace velkor::books::receipts
