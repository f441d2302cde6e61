// International bank account numbers (ISO 13616): length per country and the check
// digits (mod 97). The server checks the same, with the same messages; both are
// tested on common/cases/iban.json.

const kLengths: Record<string, number> = {
  AD: 24, AE: 23, AL: 28, AT: 20, AZ: 28, BA: 20, BE: 16, BG: 22, BH: 22, BI: 27, BR: 29, BY: 28, CH: 21, CR: 22,
  CY: 28, CZ: 24, DE: 22, DJ: 27, DK: 18, DO: 28, EE: 20, EG: 29, ES: 24, FI: 18, FK: 18, FO: 18, FR: 27, GB: 22,
  GE: 22, GI: 23, GL: 18, GR: 27, GT: 28, HR: 21, HU: 28, IE: 22, IL: 23, IQ: 23, IS: 26, IT: 27, JO: 30, KW: 30,
  KZ: 20, LB: 28, LC: 32, LI: 21, LT: 20, LU: 20, LV: 21, LY: 25, MC: 27, MD: 24, ME: 22, MK: 19, MN: 20, MR: 27,
  MT: 31, MU: 30, NI: 28, NL: 18, NO: 15, OM: 23, PK: 24, PL: 28, PS: 29, PT: 25, QA: 29, RO: 24, RS: 22, RU: 33,
  SA: 24, SC: 31, SD: 18, SE: 24, SI: 19, SK: 24, SM: 27, SO: 23, ST: 25, SV: 28, TL: 23, TN: 24, TR: 26, UA: 29,
  VA: 22, VG: 24, XK: 20, YE: 30,
};

/** Without blanks, upper case. */
export const compactIban = (text: string) => text.replace(/\s+/g, '').toUpperCase();

/** Null when the text is a valid IBAN, else the German reason. */
export function ibanProblem(text: string): string | null {
  const iban = compactIban(text);
  if (iban.length < 5) return 'Die IBAN ist zu kurz.';
  if (!/^[A-Z0-9]+$/.test(iban)) return 'Die IBAN darf nur Buchstaben und Ziffern enthalten.';
  if (!/^[A-Z]{2}[0-9]{2}/.test(iban)) return 'Eine IBAN beginnt mit dem Länderkürzel und zwei Prüfziffern, etwa „DE89…“.';
  const country = iban.slice(0, 2);
  const length = kLengths[country];
  if (!length) return `Das Länderkürzel „${country}“ gibt es bei IBANs nicht.`;
  if (iban.length !== length) return `Eine IBAN aus ${country} hat ${length} Stellen, diese hat ${iban.length}.`;
  let remainder = 0;
  for (const c of iban.slice(4) + iban.slice(0, 4)) {
    const value = c >= '0' && c <= '9' ? c.charCodeAt(0) - 48 : c.charCodeAt(0) - 55;
    remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
  }
  return remainder === 1 ? null : 'Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen.';
}
