/*
 * Builds the request sent to the AI service for reading a receipt and turns its answer into an
 * Extraction. The request combines a fixed system text, a user message with the instruction, an
 * optional image and optional OCR text, and a JSON schema that limits the fields and requires only
 * konfidenz. The answer path first separates service failures from a missing result. It then
 * validates each field on its own, so one bad value drops only that field.
 */
#include "books/receipts/ai_receipt.h"

#include <cmath>

#include "books/receipts/einvoice_values.h"

namespace velkor::books::receipts {

// Tells the model, in German, to return only what is actually on the receipt, to give null and low
// confidence for unreadable values, and to give amounts as whole cents.
const char* const kReceiptSystemText =
    "Du liest deutsche Belege und Rechnungen aus. Gib ausschließlich zurück, was WIRKLICH auf dem Beleg steht. Rate "
    "nichts. Wenn ein Wert nicht lesbar ist, gib null zurück und setze die Konfidenz niedrig. Beträge immer in Cent "
    "als ganze Zahl.";

namespace {

constexpr double kMaxCents = 1e9;  // 10 million euros

// Pairs the type with "null", so the schema lets the model answer null for the field.
Json nullable(const char* type, const char* description) {
  return Json{{"type", Json::array({type, "null"})}, {"description", description}};
}

Json receipt_schema() {
  // additionalProperties is false and only konfidenz is required, so the model may omit or null
  // every other field but may not add new ones.
  return Json{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", Json::array({"konfidenz"})},
      {"properties",
       {{"lieferant", nullable("string", "Name des Lieferanten / Händlers")},
        {"rechnungsnummer", nullable("string", "Rechnungs- oder Belegnummer")},
        {"datum", nullable("string", "Rechnungsdatum im Format YYYY-MM-DD")},
        {"brutto_cent", nullable("integer", "Gesamtbetrag inkl. Umsatzsteuer in CENT, z. B. 11900 für 119,00 €")},
        {"steuer_cent", nullable("integer", "Ausgewiesene Umsatzsteuer in CENT, z. B. 1900 für 19,00 €")},
        {"steuersatz", nullable("number", "Steuersatz in Prozent, z. B. 19 oder 7. Bei mehreren Sätzen der höchste.")},
        {"kategorie_vorschlag",
         nullable("string",
                  "Kurze Kategorie, z. B. \"Bürobedarf\", \"Software\", \"Reisekosten\", \"Bewirtung\", \"Miete\"")},
        {"konfidenz",
         {{"type", "number"},
          {"description",
           "Wie sicher bist du dir insgesamt? 0 = geraten, 1 = eindeutig lesbar. Bei schlechter Bildqualität oder "
           "unklaren Beträgen niedrig ansetzen."}}}}}};
}

OptText text_field(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  // Surrounding whitespace is removed, and a text that is empty after trimming counts as absent.
  std::string t = trimmed(it->get<std::string>());
  if (t.empty()) return std::nullopt;
  return t;
}

OptCents cents_field(const Json& j, const char* key) {
  auto it = j.find(key);
  // Any JSON number is accepted and rounded to the nearest cent, so 1190.6 becomes 1191. NaN,
  // infinity and magnitudes above kMaxCents drop the field instead of clamping it.
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kMaxCents) return std::nullopt;
  return static_cast<int64_t>(std::llround(v));
}

int64_t int_field(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return 0;
  const double v = it->get<double>();
  // Used for cost and token counts; a missing, non-numeric, non-finite or out-of-range value gives
  // 0 rather than an error.
  return std::isfinite(v) && std::fabs(v) < 9e15 ? static_cast<int64_t>(std::llround(v)) : 0;
}

}  // namespace

Json ai_receipt_request(const std::string& workspace_id, const std::string& mime, const std::string& image_base64,
                        const std::string& ocr_text) {
  Json content = Json::array();
  content.push_back(Json{{"type", "text"},
                         {"text",
                          "Lies diesen Beleg aus: Lieferant, Rechnungsnummer, Datum, Bruttobetrag, ausgewiesene "
                          "Umsatzsteuer, Steuersatz und eine passende Ausgabenkategorie."}});
  // The image and the OCR text are each added only when non-empty, and the image part carries the
  // same mime under both mimeType and media_type.
  if (!image_base64.empty())
    content.push_back(Json{{"type", "image"}, {"mimeType", mime}, {"media_type", mime}, {"data", image_base64}});
  if (!ocr_text.empty())
    content.push_back(
        Json{{"type", "text"}, {"text", "Erkannter Text des Belegs (OCR, kann Fehler enthalten):\n" + ocr_text}});
  // Names the module, task and tier for the service, fixes temperature at 0 and caps the answer at
  // 1024 tokens.
  return Json{{"workspace_id", workspace_id},
              {"module", "expenses"},
              {"task", "extract"},
              {"tier", "smart"},
              {"temperature", 0},
              {"system", kReceiptSystemText},
              {"messages", Json::array({Json{{"role", "user"}, {"content", content}}})},
              {"schema", receipt_schema()},
              {"maxTokens", 1024}};
}

Result<Extraction> ai_receipt_extraction(int status, const Json& body) {
  // A non-200 status, a non-object body or a body with an error key counts as failure. The body's
  // message and code replace the defaults only when they are non-empty texts, the status goes into
  // the error, and any hint becomes its detail.
  if (status != 200 || !body.is_object() || body.contains("error")) {
    std::string message = "Die Beleg-Erkennung hat nicht geantwortet.";
    std::string code = "ki_fehler";
    if (body.is_object()) {
      if (auto e = text_field(body, "error")) message = *e;
      if (auto c = text_field(body, "code")) code = *c;
    }
    Error err = make_error(code, message, "status " + std::to_string(status));
    if (body.is_object())
      if (auto hint = text_field(body, "hint")) err.detail = *hint;
    return err;
  }
  auto it = body.find("json");
  if (it == body.end() || !it->is_object())
    return make_error("ki_nichts",
                      "Die KI konnte auf diesem Beleg nichts erkennen. Bitte die Werte von Hand eintragen.");
  const Json& j = *it;
  Extraction e;
  e.lieferant = text_field(j, "lieferant");
  e.rechnungsnummer = text_field(j, "rechnungsnummer");
  // Only a ten-character date text is passed to date_value, and rechnungsdatum is copied from
  // datum because the schema asks for a single date.
  if (auto d = text_field(j, "datum"); d && d->size() == 10) e.datum = date_value(*d);
  e.rechnungsdatum = e.datum;
  e.brutto_cent = cents_field(j, "brutto_cent");
  e.steuer_cent = cents_field(j, "steuer_cent");
  // The rate keeps its fraction and is dropped outside 0 to 100, so 19 and 7 pass and 119 does
  // not.
  if (auto r = j.find("steuersatz"); r != j.end() && r->is_number()) {
    const double rate = r->get<double>();
    if (std::isfinite(rate) && rate >= 0 && rate <= 100) e.steuersatz = rate;
  }
  e.kategorie_vorschlag = text_field(j, "kategorie_vorschlag");
  double k = 0;
  if (auto c = j.find("konfidenz"); c != j.end() && c->is_number()) k = c->get<double>();
  // 1.4 becomes 1.0 and a negative value 0; a missing or non-finite konfidenz becomes 0.
  e.konfidenz = std::isfinite(k) ? std::clamp(k, 0.0, 1.0) : 0.0;
  // The cost figures come from the outer body, not from json, and preis_geschaetzt defaults to
  // false.
  AiCost cost;
  if (auto m = text_field(body, "model")) cost.model = *m;
  cost.cost_micro = int_field(body, "cost_micro");
  cost.tokens_in = int_field(body, "tokens_in");
  cost.tokens_out = int_field(body, "tokens_out");
  cost.preis_geschaetzt = body.value("preis_geschaetzt", false);
  e.kosten = cost;
  return e;
}

}  // namespace velkor::books::receipts
