// The VAT identification number check of the company form and the expense forms: the
// number is normalised, split into the member-state prefix and the rest, matched
// against the country's structure and, where a check-digit procedure is known, checked.
// A valid check digit proves only that the number could exist — never that it does.

export type VatVerdict =
  | 'leer'
  | 'land_unbekannt'
  | 'format_falsch'
  | 'pruefziffer_falsch'
  | 'format_ok_pruefziffer_unbekannt'
  | 'gueltig';

export interface VatCheck {
  verdict: VatVerdict;
  /** German explanation shown under the field (also for `leer`, where the field shows nothing). */
  text: string;
  /** Upper case, only A–Z, 0–9, "+" and "*". */
  normalized: string;
  /** The first two characters ("EL" for Greece). */
  prefix: string;
  /** Everything after the prefix. */
  rest: string;
  /** The two-letter country: GR for the prefix EL; the prefix itself otherwise. */
  country: string;
  /** Whether that country is a member of the EU (Northern Ireland is not). */
  euMember: boolean;
}

const EU_MEMBERS = new Set([
  'AT', 'BE', 'BG', 'CY', 'CZ', 'DE', 'DK', 'EE', 'ES', 'FI', 'FR', 'GR', 'HR', 'HU',
  'IE', 'IT', 'LT', 'LU', 'LV', 'MT', 'NL', 'PL', 'PT', 'RO', 'SE', 'SI', 'SK',
]);

interface CountryRule {
  pattern: RegExp;
  aufbau: string;
  /** Absent: no procedure known. Returns null where the procedure does not cover this form. */
  check?: (rest: string) => boolean | null;
}

/** The digit at position i (0-based) of a text already matched as digits. */
const dig = (s: string, i: number): number => Number(s.charAt(i));
const digitSum = (n: number): number => (n > 9 ? n - 9 : n);
const weighted = (s: string, weights: number[]): number =>
  weights.reduce((sum, w, i) => sum + w * dig(s, i), 0);

function checkDe(rest: string): boolean {
  let p = 10;
  for (let i = 0; i < 8; i++) {
    let s = (dig(rest, i) + p) % 10;
    if (s === 0) s = 10;
    p = (2 * s) % 11;
  }
  const c = 11 - p === 10 ? 0 : 11 - p;
  return c === dig(rest, 8);
}

function checkAt(rest: string): boolean {
  const d = rest.slice(1);
  let sum = 0;
  for (let i = 0; i < 7; i++) sum += i % 2 === 0 ? dig(d, i) : digitSum(2 * dig(d, i));
  return (((96 - sum) % 10) + 10) % 10 === dig(d, 7);
}

function checkBe(rest: string): boolean {
  return 97 - (Number(rest.slice(0, 8)) % 97) === Number(rest.slice(8));
}

function checkDk(rest: string): boolean {
  return weighted(rest, [2, 7, 6, 5, 4, 3, 2, 1]) % 11 === 0;
}

const NIF_LETTERS = 'TRWAGMYFPDXBNJZSQVHLCKE';

function checkEs(rest: string): boolean {
  const nifLetter = (digits: string) => NIF_LETTERS.charAt(Number(digits) % 23);
  const first = rest.charAt(0);
  const control = rest.charAt(8);
  if (/^\d{8}[A-Z]$/.test(rest)) return control === nifLetter(rest.slice(0, 8));
  if (/^[XYZ]\d{7}[A-Z]$/.test(rest)) return control === nifLetter('XYZ'.indexOf(first) + rest.slice(1, 8));
  // K, L and M numbers are personal numbers with the DNI letter over their seven digits.
  if (/^[KLM]\d{7}[A-Z]$/.test(rest)) return control === nifLetter(rest.slice(1, 8));
  if (/^[A-Z]\d{7}[0-9A-J]$/.test(rest)) {
    let sum = 0;
    for (let i = 0; i < 7; i++) sum += i % 2 === 0 ? digitSum(2 * dig(rest, i + 1)) : dig(rest, i + 1);
    const c = (10 - (sum % 10)) % 10;
    const letter = 'JABCDEFGHI'.charAt(c);
    if ('KPQRSNW'.includes(first)) return control === letter;
    if ('ABEH'.includes(first)) return control === String(c);
    return control === letter || control === String(c);
  }
  return false;
}

function checkFi(rest: string): boolean {
  const r = weighted(rest, [7, 9, 10, 5, 8, 4, 2]) % 11;
  if (r === 1) return false;
  return (r === 0 ? 0 : 11 - r) === dig(rest, 7);
}

function checkFr(rest: string): boolean | null {
  if (!/^\d{11}$/.test(rest)) return null;
  return Number(rest.slice(0, 2)) === (12 + 3 * (Number(rest.slice(2)) % 97)) % 97;
}

function checkIt(rest: string): boolean {
  if (/^0{7}/.test(rest)) return false;
  let sum = 0;
  for (let i = 0; i < 10; i++) sum += i % 2 === 0 ? dig(rest, i) : digitSum(2 * dig(rest, i));
  return (10 - (sum % 10)) % 10 === dig(rest, 10);
}

function checkLu(rest: string): boolean {
  return Number(rest.slice(0, 6)) % 89 === Number(rest.slice(6));
}

// ISO 7064 MOD 97-10 over letters and digits (A = 10 … Z = 35, "+" = 36, "*" = 37).
function mod97(text: string): number {
  let r = 0;
  for (const ch of text) {
    const v = /\d/.test(ch) ? Number(ch) : ch === '+' ? 36 : ch === '*' ? 37 : ch.charCodeAt(0) - 55;
    r = (r * (v > 9 ? 100 : 10) + v) % 97;
  }
  return r;
}

function checkNl(rest: string): boolean {
  // Numbers issued since 2020 (for sole traders) carry an ISO 7064 check over "NL" + number;
  // older ones the eleven-test over the first nine digits.
  if (mod97(`NL${rest}`) === 1) return true;
  if (!/^\d{9}B\d{2}$/.test(rest)) return false;
  const r = weighted(rest, [9, 8, 7, 6, 5, 4, 3, 2]) % 11;
  return r <= 9 && r === dig(rest, 8);
}

function checkPl(rest: string): boolean {
  const r = weighted(rest, [6, 5, 7, 2, 3, 4, 5, 6, 7]) % 11;
  return r !== 10 && r === dig(rest, 9);
}

function checkSe(rest: string): boolean {
  let sum = 0;
  for (let i = 0; i < 10; i++) sum += i % 2 === 0 ? digitSum(2 * dig(rest, i)) : dig(rest, i);
  return sum % 10 === 0;
}

const RULES: Record<string, CountryRule> = {
  AT: { pattern: /^U\d{8}$/, aufbau: 'U + 8 Ziffern', check: checkAt },
  BE: { pattern: /^[01]\d{9}$/, aufbau: '10 Ziffern, beginnend mit 0 oder 1', check: checkBe },
  BG: { pattern: /^\d{9,10}$/, aufbau: '9 oder 10 Ziffern' },
  CY: { pattern: /^\d{8}[A-Z]$/, aufbau: '8 Ziffern + 1 Buchstabe' },
  CZ: { pattern: /^\d{8,10}$/, aufbau: '8 bis 10 Ziffern' },
  DE: { pattern: /^\d{9}$/, aufbau: '9 Ziffern', check: checkDe },
  DK: { pattern: /^\d{8}$/, aufbau: '8 Ziffern', check: checkDk },
  EE: { pattern: /^\d{9}$/, aufbau: '9 Ziffern' },
  ES: { pattern: /^[0-9A-Z]\d{7}[0-9A-Z]$/, aufbau: '9 Zeichen (NIF, NIE oder CIF)', check: checkEs },
  FI: { pattern: /^\d{8}$/, aufbau: '8 Ziffern', check: checkFi },
  FR: { pattern: /^[0-9A-Z]{2}\d{9}$/, aufbau: '2 Zeichen Schlüssel + 9 Ziffern SIREN', check: checkFr },
  EL: { pattern: /^\d{9}$/, aufbau: '9 Ziffern, Präfix EL (nicht GR)' },
  HR: { pattern: /^\d{11}$/, aufbau: '11 Ziffern' },
  HU: { pattern: /^\d{8}$/, aufbau: '8 Ziffern' },
  IE: {
    pattern: /^(\d{7}[A-W]|\d[A-Z+*]\d{5}[A-W]|\d{7}[A-W][A-I])$/,
    aufbau: '7 Ziffern + Buchstabe (drei zulässige Bauformen)',
  },
  IT: { pattern: /^\d{11}$/, aufbau: '11 Ziffern', check: checkIt },
  LT: { pattern: /^(\d{9}|\d{12})$/, aufbau: '9 oder 12 Ziffern' },
  LU: { pattern: /^\d{8}$/, aufbau: '8 Ziffern', check: checkLu },
  LV: { pattern: /^\d{11}$/, aufbau: '11 Ziffern' },
  MT: { pattern: /^\d{8}$/, aufbau: '8 Ziffern' },
  NL: { pattern: /^[0-9A-Z+*]{9}B\d{2}$/, aufbau: '9 Zeichen + B + 2 Ziffern', check: checkNl },
  PL: { pattern: /^\d{10}$/, aufbau: '10 Ziffern', check: checkPl },
  PT: { pattern: /^\d{9}$/, aufbau: '9 Ziffern' },
  RO: { pattern: /^[1-9]\d{1,9}$/, aufbau: '2 bis 10 Ziffern, nicht mit 0 beginnend' },
  SE: { pattern: /^\d{10}01$/, aufbau: '12 Ziffern, endend auf 01', check: checkSe },
  SI: { pattern: /^[1-9]\d{7}$/, aufbau: '8 Ziffern, nicht mit 0 beginnend' },
  SK: { pattern: /^[1-9]\d{9}$/, aufbau: '10 Ziffern, nicht mit 0 beginnend' },
  XI: { pattern: /^(\d{9}|\d{12}|(GD|HA)\d{3})$/, aufbau: '9 oder 12 Ziffern (Nordirland)' },
};

/** Upper case, every character other than A–Z, 0–9, "+" and "*" removed. */
export function normalizeVatId(input: string): string {
  return input.toUpperCase().replace(/[^A-Z0-9+*]/g, '');
}

function verdictText(verdict: VatVerdict, prefix: string, rest: string, country: string, aufbau: string): string {
  switch (verdict) {
    case 'leer':
      return 'Keine USt-IdNr. eingetragen. Das ist nur dann ein Fehler, wenn steuerfrei an ein Unternehmen im EU-Ausland geliefert wird (§ 6a UStG) oder die Nummer auf dem eigenen Beleg stehen muss.';
    case 'land_unbekannt':
      if (prefix === 'GR') {
        return `Griechenland verwendet in der USt-IdNr. das Präfix "EL", nicht "GR". Richtig wäre "EL${rest}" — bitte so eintragen.`;
      }
      return `"${prefix}" ist kein bekanntes Länderkürzel einer USt-IdNr. Eine USt-IdNr. beginnt immer mit dem Kürzel des Mitgliedstaats, z. B. "DE" für Deutschland. Ohne Kürzel lässt sich die Nummer keinem Land zuordnen und damit auch nicht prüfen.`;
    case 'format_falsch':
      return `Die Nummer passt nicht zum Aufbau von ${country}: erwartet wird ${aufbau} nach dem Präfix "${prefix}". Eingetragen sind ${rest.length} Zeichen ("${rest}"). Bitte gegen den Beleg des Geschäftspartners prüfen — das ist fast immer ein Tippfehler.`;
    case 'pruefziffer_falsch':
      return `Der Aufbau passt zu ${country}, die Prüfziffer stimmt aber nicht. Eine solche Nummer wird nicht vergeben — es liegt fast immer ein Zahlendreher oder eine vertauschte Ziffer vor. Bitte gegen den Beleg des Geschäftspartners prüfen und neu eintragen.`;
    case 'gueltig':
      return `Aufbau und Prüfziffer passen zu ${country}. ⚠️ Das beweist nicht, dass es die Nummer gibt oder dass sie diesem Geschäftspartner gehört. Für die Steuerfreiheit einer innergemeinschaftlichen Lieferung ist die qualifizierte Bestätigungsabfrage beim BZSt erforderlich (§ 18e UStG) — samt Nachweis, der aufbewahrt wird.`;
    case 'format_ok_pruefziffer_unbekannt':
      return `Der Aufbau passt zu ${country} (${aufbau}). Ein Prüfziffernverfahren ist für diese Form hier nicht hinterlegt — die Nummer ist also weder bestätigt noch beanstandet. Für eine steuerfreie innergemeinschaftliche Lieferung ist ohnehin die qualifizierte Bestätigungsabfrage beim BZSt nötig (§ 18e UStG).`;
  }
}

/** The verdict on a typed VAT identification number, with its text and the EU flag. */
export function checkVatId(input: string): VatCheck {
  const normalized = normalizeVatId(input);
  const prefix = normalized.slice(0, 2);
  const rest = normalized.slice(2);
  const country = prefix === 'EL' ? 'GR' : prefix;
  const rule = prefix === 'GR' ? undefined : RULES[prefix];
  const result = (verdict: VatVerdict): VatCheck => ({
    verdict,
    text: verdictText(verdict, prefix, rest, country, rule?.aufbau ?? ''),
    normalized,
    prefix,
    rest,
    country,
    euMember: verdict !== 'leer' && EU_MEMBERS.has(country),
  });

  if (normalized === '') return result('leer');
  if (!rule) return result('land_unbekannt');
  if (!rule.pattern.test(rest)) return result('format_falsch');
  const passes = rule.check?.(rest) ?? null;
  if (passes === null) return result('format_ok_pruefziffer_unbekannt');
  return result(passes ? 'gueltig' : 'pruefziffer_falsch');
}

const BLOCKING: ReadonlySet<VatVerdict> = new Set(['land_unbekannt', 'format_falsch', 'pruefziffer_falsch']);

/** How the field shows a verdict: red, amber, muted with a tick, or nothing. */
export function vatVerdictTone(verdict: VatVerdict): 'rot' | 'gelb' | 'gueltig' | 'keiner' {
  if (BLOCKING.has(verdict)) return 'rot';
  if (verdict === 'format_ok_pruefziffer_unbekannt') return 'gelb';
  return verdict === 'gueltig' ? 'gueltig' : 'keiner';
}

/** The text that stops saving (the three red verdicts), else null. */
export function vatIdBlockingError(input: string): string | null {
  const check = checkVatId(input);
  return BLOCKING.has(check.verdict) ? check.text : null;
}
