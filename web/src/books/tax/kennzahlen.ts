// The Kennzahlen of the VAT return with the wording of the official form (USt 1 A) and
// the compact table of the reports view: its six rows, then every further Kennzahl of
// the answer, so nothing the server delivers is left out.
import { cents, type Cents } from '@/shared/money';

export interface KennzahlRow {
  kz: string;
  label: string;
  cents: Cents;
  known: boolean;
}

const kCompact: readonly [string, string][] = [
  ['81', 'Steuerpflichtige Umsätze zum Regelsteuersatz (19 %) — Bemessungsgrundlage'],
  ['86', 'Steuerpflichtige Umsätze zum ermäßigten Satz (7 %) — Bemessungsgrundlage'],
  ['41', 'Innergemeinschaftliche Lieferungen (steuerfrei)'],
  ['60', 'Umsätze, für die der Leistungsempfänger die Steuer schuldet (§13b)'],
  ['48', 'Übrige steuerfreie Umsätze'],
  ['66', 'Abziehbare Vorsteuer'],
];

/** Official wording (USt 1 A), in the order of the form. */
export const kKennzahlen: readonly [string, string][] = [
  ['81', 'Steuerpflichtige Umsätze zum Steuersatz von 19 % — Bemessungsgrundlage'],
  ['86', 'Steuerpflichtige Umsätze zum Steuersatz von 7 % — Bemessungsgrundlage'],
  ['35', 'Umsätze, die anderen Steuersätzen unterliegen — Bemessungsgrundlage'],
  ['36', 'Umsätze, die anderen Steuersätzen unterliegen — Steuer'],
  ['41', 'Innergemeinschaftliche Lieferungen an Abnehmer mit USt-IdNr.'],
  ['43', 'Weitere steuerfreie Umsätze mit Vorsteuerabzug (z. B. Ausfuhrlieferungen)'],
  ['48', 'Steuerfreie Umsätze ohne Vorsteuerabzug'],
  ['21', 'Nicht steuerbare sonstige Leistungen gem. § 18b Satz 1 Nr. 2 UStG'],
  ['45', 'Übrige nicht steuerbare Umsätze (Leistungsort nicht im Inland)'],
  ['60', 'Steuerpflichtige Umsätze, für die der Leistungsempfänger die Steuer schuldet (§ 13b Abs. 5 UStG)'],
  ['89', 'Innergemeinschaftliche Erwerbe zum Steuersatz von 19 % — Bemessungsgrundlage'],
  ['93', 'Innergemeinschaftliche Erwerbe zum Steuersatz von 7 % — Bemessungsgrundlage'],
  ['95', 'Innergemeinschaftliche Erwerbe zu anderen Steuersätzen — Bemessungsgrundlage'],
  ['98', 'Innergemeinschaftliche Erwerbe zu anderen Steuersätzen — Steuer'],
  ['91', 'Innergemeinschaftliche Erwerbe, steuerfrei nach § 4b UStG'],
  ['46', 'Leistungen eines im übrigen Gemeinschaftsgebiet ansässigen Unternehmers (§ 13b Abs. 1 UStG) — Bemessungsgrundlage'],
  ['47', 'Steuer auf Leistungen eines im übrigen Gemeinschaftsgebiet ansässigen Unternehmers'],
  ['84', 'Andere Leistungen (§ 13b Abs. 2 Nr. 1, 2, 4 bis 12 UStG) — Bemessungsgrundlage'],
  ['85', 'Andere Leistungen (§ 13b Abs. 2 Nr. 1, 2, 4 bis 12 UStG) — Steuer'],
  ['66', 'Vorsteuerbeträge aus Rechnungen von anderen Unternehmern (§ 15 Abs. 1 Satz 1 Nr. 1 UStG)'],
  ['61', 'Vorsteuerbeträge aus dem innergemeinschaftlichen Erwerb von Gegenständen (§ 15 Abs. 1 Satz 1 Nr. 3 UStG)'],
  ['67', 'Vorsteuerbeträge aus Leistungen im Sinne des § 13b UStG (§ 15 Abs. 1 Satz 1 Nr. 4 UStG)'],
];

const kKnown = new Map(kKennzahlen);

/** The compact table: the six fixed rows (0 when absent), then every further Kennzahl of the answer, sorted. */
export function compactRows(kennzahlen: Readonly<Record<string, Cents>>): KennzahlRow[] {
  const fixed = new Set(kCompact.map(([kz]) => kz));
  const rows: KennzahlRow[] = kCompact.map(([kz, label]) => ({ kz, label, cents: kennzahlen[kz] ?? cents(0), known: true }));
  // Known Kennzahlen in the order of the form, then those this module does not know, by key.
  const known = kKennzahlen.map(([kz]) => kz).filter((kz) => !fixed.has(kz) && kz in kennzahlen);
  const unknown = Object.keys(kennzahlen)
    .filter((kz) => !kKnown.has(kz))
    .sort();
  const rest = [...known, ...unknown];
  for (const kz of rest) {
    const label = kKnown.get(kz);
    rows.push({ kz, label: label ?? 'Ohne hinterlegte Bezeichnung', cents: kennzahlen[kz] ?? cents(0), known: label !== undefined });
  }
  return rows;
}
