/*
 * Serves the printed output of documents as RPC functions and stores print designs as procedures.
 * The three functions check the view right on the document's area, or on the requested area for
 * the sample, and load a PrintSource in a read transaction. They then pass its PrintDocument to
 * the PDF, XRechnung or page renderer and wrap the result as a file or a JSON answer. The two
 * procedures run in the caller's write session. They find the area's company and letterhead level
 * with company_of, check the settings right where the design lives, then insert or update a
 * document_layouts row or rewrite the company's data object.
 */
#include "sales/documents/output_functions.h"

#include <algorithm>

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "sales/documents/print_source.h"
#include "sales/documents/rows.h"
#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/document_pdf.h"

namespace velkor::sales::documents {
namespace {

using rest::Action;
using rpc::FunctionAnswer;

// Every failure answer carries only the message, under the key "error", with the given HTTP
// status.
FunctionAnswer failure(int status, const std::string& message) { return {status, Json{{"error", message}}}; }

FunctionAnswer failure(const Error& e) {
  // Maps error codes to statuses: "42501" gives 403, "P0001" and "22023" give 422, and any other
  // code, database errors included, gives 500; a missing document_id (22023) thus answers 422.
  const int status = e.code == "42501" ? 403 : e.code == "P0001" || e.code == "22023" ? 422 : 500;
  return failure(status, e.message);
}

// Only a JSON object under "design" counts as an unsaved design; an absent key or any other value
// means the stored design is used.
std::optional<Json> design_in(const Json& body) {
  auto it = body.find("design");
  if (it == body.end() || !it->is_object()) return std::nullopt;
  return *it;
}

// Loads the document's print source when the caller may read documents of its area;
// a document of an area the caller cannot see does not exist for them.
Result<PrintSource> readable_source(rpc::FunctionContext& ctx, const Json& body) {
  // An absent, non-string or empty document_id is refused before any database access.
  auto id = body.find("document_id");
  if (id == body.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
    return make_error("22023", "document_id muss die ID eines Belegs sein.");
  std::optional<PrintSource> out;
  // The area lookup and the load run in the same read transaction, so both see the same state of
  // the document.
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto area = s.query("SELECT workspace_id FROM documents_fin WHERE id = ?1", {id->get<std::string>()});
    if (!area) return area.error();
    // A missing document and a document in an area without the view right get the same P0001
    // answer, so the caller cannot tell the two apart.
    if (area->rows.empty() || !ctx.access.area_permits(text_of(area->rows[0][0]), "invoices", Action::View))
      return make_error("P0001", "Diesen Beleg gibt es nicht mehr.");
    auto source = load_print_source(s, id->get<std::string>(), design_in(body));
    if (!source) return source.error();
    out = std::move(*source);
    return ok_status();
  });
  // When st is ok, out is set, since the lambda returns ok only after assigning it.
  if (!st) return st.error();
  return std::move(*out);
}

// A draft has no number, so its files are named "Entwurf"; a finalised document's files carry its
// number, e.g. number N gives "N.pdf".
std::string file_stem(const pdf::PrintDocument& p) {
  const std::string number = p.document.number.value_or("");
  return number.empty() ? "Entwurf" : number;
}

FunctionAnswer beleg_pdf(rpc::FunctionContext& ctx, const Json& body) {
  auto source = readable_source(ctx, body);
  if (!source) return failure(source.error());
  auto file = pdf::document_pdf(source->print);
  // Any renderer error answers 500 whatever its code; the XML path below instead maps its error
  // code through failure(const Error&).
  if (!file) return failure(500, file.error().message);
  FunctionAnswer answer;
  answer.file = std::move(*file);
  answer.content_type = "application/pdf";
  answer.file_name = file_stem(source->print) + ".pdf";
  return answer;
}

FunctionAnswer beleg_xml(rpc::FunctionContext& ctx, const Json& body) {
  auto source = readable_source(ctx, body);
  if (!source) return failure(source.error());
  // The XML is always built in the XRechnung profile; its errors keep their code mapping, so a
  // P0001 from the builder reaches the caller as 422.
  auto xml = pdf::cii_invoice_xml(source->print, pdf::CiiProfile::kXRechnung);
  if (!xml) return failure(xml.error());
  FunctionAnswer answer;
  answer.file = std::move(*xml);
  answer.content_type = "application/xml; charset=utf-8";
  answer.file_name = file_stem(source->print) + ".xml";
  return answer;
}

// Pages at 1.5 px per pt: sharp on ordinary screens, about 300 KB for a page.
constexpr double kPreviewScale = 1.5;

// Renders either the layout settings' sample ("muster" true) or a stored document. Both flags are
// validated first, and a malformed "muster" or "skala" answers 400 before any right or database
// check.
FunctionAnswer beleg_vorschau(rpc::FunctionContext& ctx, const Json& body) {
  std::optional<PrintSource> source;
  auto muster = optional_flag(body, "muster");
  if (!muster) return failure(400, muster.error().message);
  auto skala = optional_number(body, "skala");
  if (!skala) return failure(400, skala.error().message);
  if (*muster) {
    auto area_field = optional_string(body, "workspace_id");
    if (!area_field) return failure(400, area_field.error().message);
    auto kind_field = optional_string(body, "doc_type");
    if (!kind_field) return failure(400, kind_field.error().message);
    const std::string& area = *area_field;
    const std::string& kind = *kind_field;
    // The sample has no document to take its area and kind from, so both must be given and
    // non-empty.
    if (area.empty() || kind.empty()) return failure(422, "Für das Muster fehlen Bereich oder Belegart.");
    // The right is checked before the read transaction opens, so a refused caller causes no query.
    if (!ctx.access.area_permits(area, "invoices", Action::View))
      return failure(403, "Belege darfst du in diesem Bereich nicht sehen.");
    Status st = ctx.database.read([&](db::Session& s) -> Status {
      // The sample is dated with today's civil date from the request clock; its due date follows
      // from that.
      auto loaded = load_sample_source(s, area, kind, design_in(body), civil_date_at(ctx.clock.now()));
      if (!loaded) return loaded.error();
      source = std::move(*loaded);
      return ok_status();
    });
    if (!st) return failure(st.error());
  } else {
    auto loaded = readable_source(ctx, body);
    if (!loaded) return failure(loaded.error());
    source = std::move(*loaded);
  }
  // "skala" asks for sharper pages (printing from the desktop program: 3 ≈ 216 dpi).
  const double scale = skala->has_value() ? std::clamp(**skala, 0.5, 3.0) : kPreviewScale;
  auto pages = pdf::document_pages(source->print, scale);
  if (!pages) return failure(500, pages.error().message);
  Json seiten = Json::array();
  // Each page PNG is base64-encoded into "seiten" in page order.
  for (const std::string& png : *pages) seiten.push_back(base64_encode(png));
  // The page size in points is fixed in the answer, not taken from the document; "entwurf" is true
  // for every status other than "finalized".
  return {200, Json{{"seiten", seiten},
                    {"breite_pt", 595.28},
                    {"hoehe_pt", 841.89},
                    {"entwurf", source->print.document.status != "finalized"},
                    {"design", source->design},
                    {"basis", source->basis},
                    {"vorlage", source->vorlage},
                    {"akzent", source->print.accent}}};
}

// Requires a non-empty string argument; otherwise 22023 with the parameter's name in the message.
Result<std::string> text_param(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    return make_error("22023", std::string(name) + " fehlt.");
  return it->get<std::string>();
}

// The design must be a JSON object whose serialised form is at most 64 × 1024 = 65 536 bytes.
Result<Json> design_param(const Json& args) {
  auto it = args.find("p_design");
  if (it == args.end() || !it->is_object() || it->dump().size() > 64 * 1024)
    return make_error("22023", "p_design muss ein Design-Objekt sein.");
  return *it;
}

// The area's company and whether the area has its own letterhead.
Result<std::pair<std::string, bool>> company_of(db::Session& s, const std::string& area) {
  // beleg_ebene "bereich" marks an own letterhead; a missing area or one with a null company both
  // give P0001.
  auto r = s.query("SELECT unternehmen_id, beleg_ebene FROM workspaces WHERE id = ?1", {area});
  if (!r) return r.error();
  if (r->rows.empty() || !optional_text(r->rows[0][0]))
    return make_error("P0001", "Dieser Bereich hängt an keinem Unternehmen.");
  return std::make_pair(text_of(r->rows[0][0]), text_of(r->rows[0][1]) == "bereich");
}

// Keeps at most one layout row per level, owner and kind: it looks the row up, then inserts or
// updates it. The right needed depends on where the letterhead lives.
Result<Json> dokument_layout_speichern(rpc::CallContext& ctx, const Json& args) {
  auto area = text_param(args, "p_workspace_id");
  if (!area) return area.error();
  auto kind = text_param(args, "p_doc_type");
  if (!kind) return kind.error();
  auto design = design_param(args);
  if (!design) return design.error();
  auto company = company_of(ctx.session, *area);
  if (!company) return company.error();
  const auto& [company_id, own] = *company;
  // An area with its own letterhead needs the settings right on the area, any other area the
  // settings right on its company.
  const bool allowed = own ? ctx.access.area_permits(*area, "settings", Action::Edit)
                           : ctx.access.company_permits(company_id, "settings", Action::Edit);
  if (!allowed) return make_error("42501", "Layouts darfst du hier nicht ändern.");

  const std::string level = own ? "bereich" : "unternehmen";
  const std::string now = iso_timestamp(ctx.clock.now());
  // At area level the row is keyed by area and kind; at company level by company and kind, so all
  // areas without their own letterhead share one row per kind.
  auto existing =
      own ? ctx.session.query(
                "SELECT id FROM document_layouts WHERE ebene = 'bereich' AND workspace_id = ?1 AND doc_type = ?2",
                {*area, *kind})
          : ctx.session.query(
                "SELECT id FROM document_layouts WHERE ebene = 'unternehmen' AND unternehmen_id = ?1 AND doc_type = ?2",
                {company_id, *kind});
  if (!existing) return existing.error();
  std::string id;
  // A new row gets a random UUID and records both the area and the company, whatever the level.
  if (existing->rows.empty()) {
    id = random_uuid();
    auto r = ctx.session.query(
        "INSERT INTO document_layouts (id, workspace_id, unternehmen_id, doc_type, design, ebene, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {id, *area, company_id, *kind, design->dump(), level, now});
    if (!r) return r.error();
  } else {
    // An existing row gets the new design, the calling area and the current timestamp; its id and
    // level stay.
    id = text_of(existing->rows[0][0]);
    auto r =
        ctx.session.query("UPDATE document_layouts SET design = ?2, workspace_id = ?3, updated_at = ?4 WHERE id = ?1",
                          {id, design->dump(), *area, now});
    if (!r) return r.error();
  }
  // Answers with the stored values, including the id whether new or reused.
  return Json{{"id", id},          {"workspace_id", *area}, {"unternehmen_id", company_id},
              {"doc_type", *kind}, {"design", *design},     {"ebene", level},
              {"updated_at", now}};
}

// Sets "doc_design" in the company's data object. The company's settings right is needed even when
// the area has its own letterhead.
Result<Json> beleg_design_als_standard(rpc::CallContext& ctx, const Json& args) {
  auto area = text_param(args, "p_workspace_id");
  if (!area) return area.error();
  auto design = design_param(args);
  if (!design) return design.error();
  auto company = company_of(ctx.session, *area);
  if (!company) return company.error();
  const std::string& company_id = company->first;
  if (!ctx.access.company_permits(company_id, "settings", Action::Edit))
    return make_error("42501", "Das Standard-Design des Unternehmens darfst du nicht ändern.");
  // The company row is locked for update so that no other write to the data object can come
  // between this read and the write below.
  auto r = ctx.session.query("SELECT company FROM unternehmen WHERE id = ?1" + ctx.session.dialect().for_update(),
                             {company_id});
  if (!r) return r.error();
  Json data = Json::object();
  if (!r->rows.empty())
    if (auto t = optional_text(r->rows[0][0])) data = read_json_or_discarded(*t);
  if (!data.is_object()) data = Json::object();
  // Only the "doc_design" key is replaced; every other key of the data object is written back as
  // read.
  data["doc_design"] = *design;
  auto w = ctx.session.query("UPDATE unternehmen SET company = ?2, updated_at = ?3 WHERE id = ?1",
                             {company_id, data.dump(), iso_timestamp(ctx.clock.now())});
  if (!w) return w.error();
  return data["doc_design"];
}

}  // namespace

// Functions receive the raw request body; both procedures are registered as writing, with no
// optional parameters.
void register_output(rpc::Registry& registry) {
  registry.add_function("beleg-pdf", beleg_pdf);
  registry.add_function("beleg-xml", beleg_xml);
  registry.add_function("beleg-vorschau", beleg_vorschau);
  registry.add_procedure(
      {"dokument_layout_speichern", {"p_workspace_id", "p_doc_type", "p_design"}, {}, true, dokument_layout_speichern});
  registry.add_procedure(
      {"beleg_design_als_standard", {"p_workspace_id", "p_design"}, {}, true, beleg_design_als_standard});
}

}  // namespace velkor::sales::documents
