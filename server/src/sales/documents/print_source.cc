/*
 * Assembles what the renderers need from the tables. load_print_source reads the document, its
 * items, the area and the letterhead; for a draft it recomputes the figures and takes the current
 * recipient. It then adds the own fields, the layered design through fill_common, a payment code
 * and, for cancellations, the cancelled document's number and date. load_sample_source builds a
 * fixed two-line document and goes through the same fill_common, so samples and documents share
 * label, logo, design and accent resolution. design_to_keep merges the kind's layers with a
 * draft's own design for finalisation.
 */
#include "sales/documents/print_source.h"

#include <set>

#include "common/encoding.h"
#include "common/iban.h"
#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"
#include "sales/documents/engine/totals.h"
#include "sales/documents/rows.h"
#include "sales/pdf/girocode.h"

namespace velkor::sales::documents {
namespace {

// Gives an empty string when o is no object, lacks the key, or holds a non-string there.
std::string text_at(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// The company and area columns the letterhead and the design come from.
struct Letterhead {
  // Null when the area has no company; kind_layers then yields no layers at all.
  std::optional<std::string> company_id;
  Json company = Json::object();  // the company's data object
  bool own = false;               // the area has its own letterhead
  Json area_sender = Json::object();
  Json area_design = Json::object();
  std::string area_logo;
  // Stays JSON null when the area's accent_color column is null.
  Json area_colour;
};

Result<Letterhead> load_letterhead(db::Session& s, const std::string& area_id) {
  // The LEFT JOIN lets an area without a company still load; its company data is then null and is
  // normalised to an empty object below.
  auto r = s.query(
      "SELECT w.unternehmen_id, u.company, w.beleg_ebene, w.beleg_absender, w.beleg_design, w.bereich_logo, "
      "w.accent_color FROM workspaces w LEFT JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = ?1",
      {area_id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  const auto& c = r->rows[0];
  Letterhead l;
  l.company_id = optional_text(c[0]);
  l.company = json_of(c[1]);
  if (!l.company.is_object()) l.company = Json::object();
  l.own = text_of(c[2]) == "bereich";
  l.area_sender = json_of(c[3]);
  l.area_design = json_of(c[4]);
  l.area_logo = text_of(c[5]);
  if (auto colour = optional_text(c[6])) l.area_colour = *colour;
  return l;
}

// The bytes of a PNG data URL; anything else prints the monogram.
std::string png_of(const std::string& data_url) {
  static const std::string kPrefix = "data:image/png;base64,";
  // Only strings starting with exactly this prefix are taken; other image types and invalid base64
  // give an empty string.
  if (data_url.rfind(kPrefix, 0) != 0) return {};
  return base64_decode(std::string_view(data_url).substr(kPrefix.size())).value_or(std::string());
}

std::string logo_of(const Letterhead& l) {
  // With an own letterhead, the sender's logo comes first, then the area logo. A non-empty own
  // logo that is no PNG data URL yields no logo instead of falling back to the company's logo.
  if (l.own) {
    if (auto own = text_at(l.area_sender, "logo"); !own.empty()) return png_of(own);
    if (!l.area_logo.empty()) return png_of(l.area_logo);
  }
  return png_of(text_at(l.company, "logo"));
}

// The kind's layout: the company's row, and with an own letterhead the area's design
// and the area's row. Rows of other areas never count.
Result<std::vector<Json>> kind_layers(db::Session& s, const Letterhead& l, const std::string& area_id,
                                      const std::string& doc_type) {
  // Collects the layers in the order they are stacked: the company's kind row, then, with an own
  // letterhead, the area's design and the area's kind row.
  std::vector<Json> layers;
  // Without a company no layers are returned, not even the area's.
  if (!l.company_id) return layers;
  auto company_row = s.query(
      "SELECT design FROM document_layouts WHERE ebene = 'unternehmen' AND unternehmen_id = ?1 AND doc_type = ?2",
      {*l.company_id, doc_type});
  if (!company_row) return company_row.error();
  if (!company_row->rows.empty()) layers.push_back(json_of(company_row->rows[0][0]));
  if (l.own) {
    layers.push_back(l.area_design);
    auto area_row =
        s.query("SELECT design FROM document_layouts WHERE ebene = 'bereich' AND workspace_id = ?1 AND doc_type = ?2",
                {area_id, doc_type});
    if (!area_row) return area_row.error();
    if (!area_row->rows.empty()) layers.push_back(json_of(area_row->rows[0][0]));
  }
  return layers;
}

Result<std::string> label_of(db::Session& s, const std::string& area_id, const std::string& doc_type) {
  // The area's own label for the kind wins when non-empty, then a built-in kind's label, else
  // "Beleg".
  auto r = s.query("SELECT label FROM document_types WHERE workspace_id = ?1 AND key = ?2", {area_id, doc_type});
  if (!r) return r.error();
  if (!r->rows.empty() && !text_of(r->rows[0][0]).empty()) return text_of(r->rows[0][0]);
  if (const auto* kind = engine::find_built_in_kind(doc_type)) return std::string(kind->label);
  return std::string("Beleg");
}

// A value as printed: dates (values starting YYYY-MM-DD) in German form, numbers with
// a decimal comma, lists joined by ", ".
std::string field_text(const Json& v) {
  // Examples: "1.5" prints as "1,5", true as "ja", and an array like [1, "", true] as "1, ja",
  // because empty parts are skipped; objects and null print as empty text.
  if (v.is_string()) {
    const std::string t = v.get<std::string>();
    // A string is read as a date only when its first ten characters parse as one; shorter or
    // unparsable strings print unchanged.
    if (t.size() >= 10)
      if (auto d = parse_date(std::string_view(t).substr(0, 10))) return format_german(*d);
    return t;
  }
  if (v.is_number()) {
    std::string t = v.dump();
    for (char& c : t)
      if (c == '.') c = ',';
    return t;
  }
  if (v.is_boolean()) return v.get<bool>() ? "ja" : "nein";
  if (v.is_array()) {
    std::string out;
    for (const Json& e : v) {
      std::string part = field_text(e);
      if (part.empty()) continue;
      out += (out.empty() ? "" : ", ") + part;
    }
    return out;
  }
  return {};
}

// The document's own field values for print: the kind's defined fields in their order
// (inactive ones too, so that a reprint never loses what was issued), then values
// whose definition was deleted, with their key as label.
Result<std::vector<pdf::OwnField>> own_fields(db::Session& s, const std::string& area_id, const std::string& doc_type,
                                              const Json& values) {
  std::vector<pdf::OwnField> fields;
  // A document without values prints no fields and needs no query.
  if (!values.is_object() || values.empty()) return fields;
  auto r = s.query(
      "SELECT key, label FROM document_fields WHERE workspace_id = ?1 AND doc_type = ?2 "
      "ORDER BY sort, label",
      {area_id, doc_type});
  if (!r) return r.error();
  std::set<std::string> defined;
  const auto add = [&](const std::string& label, const Json& value) {
    std::string text = field_text(value);
    // Values whose text is empty or only whitespace are left out.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    fields.push_back({label, std::move(text)});
  };
  // Rows come ordered by sort, then label; every defined key is recorded, even those without a
  // value, so the second loop catches only keys that have no definition.
  for (const auto& c : r->rows) {
    const std::string key = text_of(c[0]);
    defined.insert(key);
    if (values.contains(key)) add(text_of(c[1]), values[key]);
  }
  // Leftover keys are printed under their raw key as label, in the JSON object's iteration order.
  for (const auto& [key, value] : values.items())
    if (!defined.count(key)) add(key, value);
  return fields;
}

// Kind flags, label, letterhead, logo, design and accent shared by documents and the sample.
Status fill_common(db::Session& s, PrintSource& out, const Letterhead& l, const AreaContext& area,
                   const std::string& doc_type, const std::vector<Json>& lower_layers, const Json& own_design) {
  pdf::PrintDocument& p = out.print;
  auto label = label_of(s, area.area_id, doc_type);
  if (!label) return label.error();
  p.kind_label = *label;
  p.tax_document = engine::is_tax_document(doc_type);
  p.quote = doc_type == "quote";
  // Quotes, delivery notes and cancellations are not payable; every other kind is.
  p.payable = doc_type != "quote" && doc_type != "delivery_note" && doc_type != "cancellation";
  p.small_business = area.company.small_business;
  p.logo_png = logo_of(l);

  out.vorlage = text_at(l.company, "doc_template");
  // Without a doc_template in the company data, the template is "modern".
  if (out.vorlage.empty()) out.vorlage = "modern";
  const bool klassik = out.vorlage == "klassik";
  std::vector<Json> layers = lower_layers;
  out.basis = pdf::merged_design(layers);
  layers.push_back(own_design);
  out.design = pdf::merged_design(layers);
  p.design = pdf::resolve_design(layers, klassik);
  // The accent is chosen from the resolved design, the area's colour and the company's
  // "doc_accent" (null when absent).
  p.accent = pdf::resolve_accent(p.design, l.area_colour, l.company.value("doc_accent", Json()));
  return ok_status();
}

// The credit-transfer code of an open invoice in euro whose issuer has a valid IBAN,
// for the amount still open (a draft: its gross). None for other kinds, paid or zero
// documents, or without a usable account.
Result<std::string> payment_code_of(db::Session& s, const pdf::PrintDocument& p) {
  // Needs p.issuer and the figures already set on p, so it runs after the recipient, issuer and
  // totals are filled.
  const auto& d = p.document;
  if (d.doc_type != "invoice" || d.currency != "EUR") return std::string();
  const std::string iban = text_at(p.issuer, "iban");
  // An empty IBAN, or any IBAN with a problem reported, gives no code.
  if (!iban_problem(iban).empty() || iban.empty()) return std::string();
  // A draft uses its gross total; a finalised invoice uses open_cents from documents_view, and a
  // missing row counts as 0, so no code is made.
  int64_t amount = d.total_gross_cents.value();
  if (d.status == "finalized") {
    auto r = s.query("SELECT open_cents FROM documents_view WHERE id = ?1", {d.id});
    if (!r) return r.error();
    amount = r->rows.empty() ? 0 : int_of(r->rows[0][0]);
  }
  if (amount <= 0) return std::string();
  auto payload =
      pdf::girocode_payload({text_at(p.issuer, "name"), iban, text_at(p.issuer, "bic"), amount, d.number.value_or("")});
  // A payload the girocode builder refuses leaves the document without a code rather than failing
  // the print.
  return payload ? *payload : std::string();
}

}  // namespace

// Loads in a fixed order and returns the first error; the document, items, area and letterhead
// must all exist.
Result<PrintSource> load_print_source(db::Session& s, const std::string& document_id,
                                      const std::optional<Json>& unsaved_design) {
  auto d = load_document(s, document_id);
  if (!d) return d.error();
  auto items = load_items(s, document_id);
  if (!items) return items.error();
  auto area = load_area(s, d->workspace_id);
  if (!area) return area.error();
  auto l = load_letterhead(s, d->workspace_id);
  if (!l) return l.error();

  PrintSource out;
  pdf::PrintDocument& p = out.print;
  p.document = *d;
  const bool draft = d->status == "draft";
  if (draft) {
    // A draft prints with the figures finalising would give it now, and its current
    // recipient; when the figures cannot be computed the stored ones stand.
    auto rates = load_tax_rates(s, *area);
    if (!rates) return rates.error();
    // Each item's line net is replaced by the computed line with the same item id; items without a
    // matching line keep their stored net.
    if (auto totals = engine::calculate_totals(*d, *items, *rates, area->company)) {
      for (auto& item : items.value())
        for (const auto& line : totals->lines)
          if (line.item_id == item.id) item.line_net_cents = line.line_net_cents;
      p.document.total_net_cents = totals->total_net_cents;
      p.document.total_tax_cents = totals->total_tax_cents;
      p.document.total_gross_cents = totals->total_gross_cents;
      p.document.tax_groups = totals->tax_groups;
      p.document.legal_notes = totals->legal_notes;
    }
    auto recipient = current_recipient(s, *d);
    if (!recipient) return recipient.error();
    p.recipient = *recipient;
    // Only drafts show the recipient's email; finalised documents leave the flag at its default.
    p.show_recipient_email = true;
    p.issuer = area->issuer;
  } else {
    p.recipient = d->recipient;
    // A finalised document prints its frozen issuer when that is a non-empty object, else the
    // area's current issuer.
    p.issuer = d->issuer.is_object() && !d->issuer.empty() ? d->issuer : area->issuer;
  }
  // Runs after the draft recalculation, so the printed notes follow the freshly computed tax
  // groups.
  p.document.legal_notes = engine::printed_notes(p.document.legal_notes, p.document.tax_groups);
  p.items = std::move(items.value());
  auto fields = own_fields(s, d->workspace_id, d->doc_type, d->custom_fields);
  if (!fields) return fields.error();
  p.fields = std::move(*fields);

  // A finalised document keeps the look it was issued with: only the company's default
  // design and its own design count, never a kind's layout changed later.
  std::vector<Json> lower{l->company.value("doc_design", Json::object())};
  if (draft) {
    auto kind = kind_layers(s, *l, d->workspace_id, d->doc_type);
    if (!kind) return kind.error();
    lower.insert(lower.end(), kind->begin(), kind->end());
  }
  // An unsaved design replaces the stored one only for drafts and only when it is a JSON object.
  const Json own = draft && unsaved_design && unsaved_design->is_object() ? *unsaved_design : d->design;
  if (auto st = fill_common(s, out, *l, *area, d->doc_type, lower, own); !st) return st.error();

  auto code = payment_code_of(s, p);
  if (!code) return code.error();
  p.payment_code = *code;

  // Looks up the cancelled document through cancels_id; without a row both fields stay unset, and
  // the date is set only when its first ten characters parse.
  if (d->doc_type == "cancellation") {
    auto original = s.query(
        "SELECT o.number, o.issue_date FROM documents_fin c JOIN documents_fin o ON o.id = c.cancels_id "
        "WHERE c.id = ?1",
        {document_id});
    if (!original) return original.error();
    if (!original->rows.empty()) {
      p.cancelled_number = text_of(original->rows[0][0]);
      if (auto t = optional_text(original->rows[0][1]); t && t->size() >= 10)
        if (auto date = parse_date(std::string_view(*t).substr(0, 10))) p.cancelled_issue_date = *date;
    }
  }
  return out;
}

// Stacks the kind's layers and the document's own design, leaving out the company's default;
// load_print_source puts that default under a finalised document's design anyway.
Result<Json> design_to_keep(db::Session& s, const DocumentRow& d) {
  auto l = load_letterhead(s, d.workspace_id);
  if (!l) return l.error();
  auto layers = kind_layers(s, *l, d.workspace_id, d.doc_type);
  if (!layers) return layers.error();
  layers.value().push_back(d.design);
  return pdf::merged_design(*layers);
}

// Builds the document in memory without touching document tables; only the area, letterhead, label
// and layout rows are read.
Result<PrintSource> load_sample_source(db::Session& s, const std::string& area_id, const std::string& doc_type,
                                       const std::optional<Json>& design, CivilDate today) {
  auto area = load_area(s, area_id);
  if (!area) return area.error();
  auto l = load_letterhead(s, area_id);
  if (!l) return l.error();
  PrintSource out;
  pdf::PrintDocument& p = out.print;
  DocumentRow& d = p.document;
  d.workspace_id = area_id;
  d.doc_type = doc_type;
  d.issue_date = today;
  // The sample is due 14 days after today.
  d.due_date = add_days(today, 14);
  d.payment_terms = area->company.default_payment_terms;
  p.recipient = {{"company", "Muster GmbH"},
                 {"name", "Erika Musterfrau"},
                 {"address", {{"street", "Beispielstraße 1"}, {"zip", "10115"}, {"city", "Berlin"}}}};
  p.issuer = area->issuer;
  const std::string category = area->company.small_business ? "small_business" : "standard";
  // Worked figures: 40 000 + 60 000 cents = 100 000 cents net; standard tax at 19 is 19 000 cents,
  // gross 119 000; for a small business tax is 0 and gross 100 000.
  const std::pair<const char*, int64_t> lines[] = {{"Beratung & Konzept", 40000}, {"Umsetzung", 60000}};
  int position = 0;
  for (const auto& [text, cents] : lines) {
    engine::ItemRow item;
    // Item ids run "muster-0" and "muster-1", with positions 0 and 1.
    item.id = "muster-" + std::to_string(position);
    item.position = position++;
    item.description = text;
    item.unit = "pauschal";
    item.unit_price_net_cents = Cents(cents);
    item.line_net_cents = Cents(cents);
    item.tax_category = category;
    p.items.push_back(item);
  }
  d.total_net_cents = Cents(100000);
  engine::TaxGroup group{category, area->company.small_business ? "0" : "19", Cents(100000),
                         Cents(area->company.small_business ? 0 : 19000), std::nullopt};
  d.total_tax_cents = group.tax;
  d.total_gross_cents = Cents(100000 + group.tax.value());
  d.tax_groups = {group};
  // The legal note is printed only when the company is a small business and has a note set.
  if (area->company.small_business && area->company.small_business_note)
    d.legal_notes = {*area->company.small_business_note};

  auto kind = kind_layers(s, *l, area_id, doc_type);
  if (!kind) return kind.error();
  // The sample stacks the company's default design and the kind's layers like a draft, with the
  // passed design, or an empty one, on top.
  std::vector<Json> lower{l->company.value("doc_design", Json::object())};
  lower.insert(lower.end(), kind->begin(), kind->end());
  if (auto st = fill_common(s, out, *l, *area, doc_type, lower, design.value_or(Json::object())); !st)
    return st.error();
  return out;
}

}  // namespace velkor::sales::documents
