/*
 * Turns receipt records into JSON objects with the keys the callers read, using opt to map each
 * absent optional to null. einvoice_json nests party and line objects together with the tax-group
 * and charge arrays. extraction_json can embed that whole e-invoice object under "erechnung".
 * einvoice_groups_from_json reads back only the date and the tax groups.
 */
#include "books/receipts/receipt_json.h"

namespace velkor::books::receipts {
namespace {

// An empty optional becomes JSON null, so the key is present either way.
template <typename T>
Json opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// All seven keys are always present, with null for any unknown value.
Json party_json(const Party& p) {
  return Json{{"name", opt(p.name)},       {"ustId", opt(p.ust_id)}, {"steuernummer", opt(p.steuernummer)},
              {"strasse", opt(p.strasse)}, {"plz", opt(p.plz)},      {"ort", opt(p.ort)},
              {"land", opt(p.land)}};
}

// The eight fixed keys are always written, even when null. id, einzelpreis, basismenge and art are
// added only when set, so their absence shows as a missing key rather than null.
Json line_json(const Line& l) {
  Json j{{"position", l.position},
         {"bezeichnung", opt(l.bezeichnung)},
         {"menge", opt(l.menge)},
         {"einheit", opt(l.einheit)},
         {"einzelpreisCent", opt(l.einzelpreis_cent)},
         {"zeilensummeCent", opt(l.zeilensumme_cent)},
         {"steuerkategorie", opt(l.steuerkategorie)},
         {"steuersatzProzent", opt(l.steuersatz_prozent)}};
  if (l.id) j["id"] = *l.id;
  if (l.einzelpreis_exakt) j["einzelpreis"] = *l.einzelpreis_exakt;
  if (l.basismenge) j["basismenge"] = *l.basismenge;
  if (l.art) j["art"] = *l.art;
  return j;
}

}  // namespace

Json einvoice_json(const EInvoice& inv) {
  // All four arrays are written even when empty.
  Json lines = Json::array(), extra = Json::array(), groups = Json::array(), charges = Json::array();
  for (const auto& l : inv.positionen) lines.push_back(line_json(l));
  for (const auto& l : inv.nebenzeilen) extra.push_back(line_json(l));
  for (const auto& g : inv.steuergruppen)
    groups.push_back(Json{{"steuersatzProzent", opt(g.steuersatz_prozent)},
                          {"steuerkategorie", opt(g.steuerkategorie)},
                          {"nettoCent", g.netto_cent},
                          {"steuerCent", g.steuer_cent},
                          {"befreiungsgrund", opt(g.befreiungsgrund)},
                          {"befreiungscode", opt(g.befreiungscode)}});
  for (const auto& a : inv.zu_und_abschlaege)
    charges.push_back(Json{{"art", a.zuschlag ? "zuschlag" : "abschlag"},
                           {"betragCent", opt(a.betrag_cent)},
                           {"grund", opt(a.grund)},
                           {"grundcode", opt(a.grundcode)},
                           {"steuerkategorie", opt(a.steuerkategorie)},
                           {"steuersatzProzent", opt(a.steuersatz_prozent)}});
  // format and waehrung are written directly and are never null; the other scalar fields go
  // through opt.
  return Json{{"format", inv.format},
              {"profil", opt(inv.profil)},
              {"nummer", opt(inv.nummer)},
              {"datum", opt(inv.datum)},
              {"faelligAm", opt(inv.faellig_am)},
              {"leistungsdatum", opt(inv.leistungsdatum)},
              {"typcode", opt(inv.typcode)},
              {"waehrung", inv.waehrung},
              {"verkaeufer", party_json(inv.verkaeufer)},
              {"kaeufer", party_json(inv.kaeufer)},
              {"positionen", lines},
              {"nebenzeilen", extra},
              {"steuergruppen", groups},
              {"zuUndAbschlaege", charges},
              {"positionenCent", opt(inv.positionen_cent)},
              {"abschlaegeCent", opt(inv.abschlaege_cent)},
              {"zuschlaegeCent", opt(inv.zuschlaege_cent)},
              {"nettoCent", opt(inv.netto_cent)},
              {"steuerCent", opt(inv.steuer_cent)},
              {"bruttoCent", opt(inv.brutto_cent)},
              {"gezahltCent", opt(inv.gezahlt_cent)},
              {"rundungCent", opt(inv.rundung_cent)},
              {"offenCent", opt(inv.offen_cent)},
              {"drittzahlungenCent", opt(inv.drittzahlungen_cent)},
              {"iban", opt(inv.iban)},
              {"verwendungszweck", opt(inv.verwendungszweck)},
              {"auffaelligkeiten", inv.auffaelligkeiten}};
}

// A non-object gives an empty record. datum is taken only when it is a string.
EInvoice einvoice_groups_from_json(const Json& j) {
  EInvoice inv;
  if (!j.is_object()) return inv;
  if (j.contains("datum") && j["datum"].is_string()) inv.datum = j["datum"].get<std::string>();
  // A missing steuergruppen key defaults to an empty array; a non-array value returns the record
  // with only the date.
  const Json groups = j.value("steuergruppen", Json::array());
  if (!groups.is_array()) return inv;
  for (const auto& g : groups) {
    // A group is skipped unless it is an object with an integer nettoCent, so {"nettoCent":
    // 1000.5} is dropped. The other fields are copied only when their JSON type fits and otherwise
    // keep their defaults.
    if (!g.is_object() || !g.value("nettoCent", Json()).is_number_integer()) continue;
    TaxGroup t;
    t.netto_cent = g["nettoCent"].get<int64_t>();
    if (g.value("steuerCent", Json()).is_number_integer()) t.steuer_cent = g["steuerCent"].get<int64_t>();
    if (g.value("steuersatzProzent", Json()).is_number()) t.steuersatz_prozent = g["steuersatzProzent"].get<double>();
    if (g.value("steuerkategorie", Json()).is_string()) t.steuerkategorie = g["steuerkategorie"].get<std::string>();
    inv.steuergruppen.push_back(std::move(t));
  }
  return inv;
}

Json extraction_json(const Extraction& e, const EInvoice* erechnung) {
  // These keys are snake_case, unlike the camelCase keys of the e-invoice object.
  Json j{{"lieferant", opt(e.lieferant)},
         {"rechnungsnummer", opt(e.rechnungsnummer)},
         {"datum", opt(e.datum)},
         {"rechnungsdatum", opt(e.rechnungsdatum)},
         {"brutto_cent", opt(e.brutto_cent)},
         {"steuer_cent", opt(e.steuer_cent)},
         {"steuersatz", opt(e.steuersatz)},
         {"faellig_am", opt(e.faellig_am)},
         {"kategorie_vorschlag", opt(e.kategorie_vorschlag)},
         {"konfidenz", e.konfidenz},
         {"iban", opt(e.iban)},
         {"lieferant_ust_id", opt(e.lieferant_ust_id)},
         {"lieferant_land", opt(e.lieferant_land)},
         {"steuernummer", opt(e.steuernummer)}};
  // quelle is written only when it is non-empty.
  if (!e.quelle.empty()) j["quelle"] = e.quelle;
  // Findings go in only for the erechnung and ocr sources; read_scan adds them to the AI answer
  // itself.
  if (e.quelle == "erechnung" || e.quelle == "ocr") j["auffaelligkeiten"] = e.auffaelligkeiten;
  // The cost object appears only when the extraction carries AI costs.
  if (e.kosten)
    j["kosten"] = Json{{"model", e.kosten->model},
                       {"cost_micro", e.kosten->cost_micro},
                       {"tokens_in", e.kosten->tokens_in},
                       {"tokens_out", e.kosten->tokens_out},
                       {"preis_geschaetzt", e.kosten->preis_geschaetzt}};
  if (erechnung) j["erechnung"] = einvoice_json(*erechnung);
  return j;
}

}  // namespace velkor::books::receipts
