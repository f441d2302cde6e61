import { describe, expect, it } from 'vitest';
import fixture from './vatId.fixture.json';
import { checkVatId, normalizeVatId, vatIdBlockingError, vatVerdictTone, type VatVerdict } from './vatId';

// Countries whose numbers we check only for their structure: a number the reference
// refuses for its check digit is "neither confirmed nor rejected" here.
const WITHOUT_CHECK_DIGIT = new Set([
  'BG', 'CY', 'CZ', 'EE', 'EL', 'HR', 'HU', 'IE', 'LT', 'LV', 'MT', 'PT', 'RO', 'SI', 'SK', 'XI',
]);

// Numbers on which we and the reference disagree on purpose, with the reason.
const OLD_BELGIAN = 'the reference still reads the old nine-digit Belgian form; we expect the ten digits issued today';
const GREEK_SHORT = 'the reference pads a short Greek number with a leading 0; we ask for all nine digits';
const ITALIAN_OFFICE = 'the reference also checks the tax-office code in digits 8 to 10; our rule is the check digit only';
const KNOWN_DIFFERENCES: Record<string, string> = {
  'BE 428759497': OLD_BELGIAN,
  BE403019261: OLD_BELGIAN,
  BE431150351: OLD_BELGIAN,
  BE065325560: OLD_BELGIAN,
  BE102163884: OLD_BELGIAN,
  EL00255283: GREEK_SHORT,
  EL70979226: GREEK_SHORT,
  ESS39062005:
    'the reference takes a digit or a letter as control of every CIF; for entities of type K, P, Q, R, S, N, W only the letter is issued',
  FRIO334175221:
    'the reference refuses the letters I and O in the key; our structure admits any two characters and leaves letter keys unjudged',
  IT14427691118: ITALIAN_OFFICE,
  IT98908442681: ITALIAN_OFFICE,
  IT92585913530: ITALIAN_OFFICE,
  NL4495445B01: 'the reference pads eight digits to nine; we ask for the nine characters as issued',
  RO1630615123457: 'the reference also accepts the 13-digit personal number; a Romanian VAT id has 2 to 10 digits',
};

type Reference = 'valid' | 'checksum' | 'format';

/** Whether our verdict is consistent with the reference's. */
function agrees(land: string, ours: VatVerdict, reference: Reference): boolean {
  if (ours === 'gueltig') return reference === 'valid';
  if (ours === 'format_ok_pruefziffer_unbekannt') return WITHOUT_CHECK_DIGIT.has(land) || reference !== 'format';
  if (ours === 'pruefziffer_falsch') return reference === 'checksum';
  if (ours === 'format_falsch') return reference === 'format';
  return false;
}

describe('VAT id against the reference numbers', () => {
  it.each(fixture.faelle)('$land $eingabe ($quelle): reference $stdnum', ({ land, eingabe, stdnum }) => {
    const ours = checkVatId(eingabe).verdict;
    const known = KNOWN_DIFFERENCES[eingabe];
    if (known) {
      expect(agrees(land, ours, stdnum as Reference), `listed as a known difference: ${known}`).toBe(false);
    } else {
      expect({ ours, agrees: agrees(land, ours, stdnum as Reference) }).toEqual({ ours, agrees: true });
    }
  });

  it('covers every country with accepted and refused numbers', () => {
    const lands = new Set(fixture.faelle.map((f) => f.land));
    expect(lands.size).toBe(28);
    for (const land of lands) {
      const verdicts = new Set(fixture.faelle.filter((f) => f.land === land).map((f) => f.stdnum));
      expect(verdicts.has('valid') && verdicts.size > 1, land).toBe(true);
    }
  });
});

describe('VAT id rules', () => {
  it.each([
    // Dutch numbers since 2020: ISO 7064 MOD 97-10 over "NL" + number, also with letters.
    ['NL100000024B01', 'gueltig'],
    ['NLB2XCDSIFVB01', 'gueltig'],
    ['NLB2XCDSIFVB02', 'pruefziffer_falsch'],
    ['NL12345678', 'format_falsch'],
    // K, L and M: the DNI letter over the seven digits (as a company number it would end in D).
    ['ESK1234567L', 'gueltig'],
    ['ESM7654321J', 'gueltig'],
    ['ESK1234567D', 'pruefziffer_falsch'],
    // Swedish numbers end in 01.
    ['SE556188840401', 'gueltig'],
    ['SE556188840402', 'format_falsch'],
    // A letter key in a French number leaves the check open.
    ['FRK7399859412', 'format_ok_pruefziffer_unbekannt'],
    ['FR40303265045', 'gueltig'],
    ['FR41303265045', 'pruefziffer_falsch'],
    ['XIGD123', 'format_ok_pruefziffer_unbekannt'],
    ['GR094259216', 'land_unbekannt'],
    ['US123456789', 'land_unbekannt'],
    [' - ', 'leer'],
  ] as const)('%s → %s', (input, verdict) => {
    expect(checkVatId(input).verdict).toBe(verdict);
  });

  it('normalises to upper case and drops everything but letters, digits, + and *', () => {
    expect(normalizeVatId('de 123 456 789')).toBe('DE123456789');
    expect(normalizeVatId('ie-1+23456.7w ')).toBe('IE1+234567W');
    expect(checkVatId('at u13.585-627')).toMatchObject({ normalized: 'ATU13585627', prefix: 'AT', rest: 'U13585627' });
  });

  it('fills the texts with country, structure and the typed rest', () => {
    expect(checkVatId('NL12345678').text).toBe(
      'Die Nummer passt nicht zum Aufbau von NL: erwartet wird 9 Zeichen + B + 2 Ziffern nach dem Präfix "NL". Eingetragen sind 8 Zeichen ("12345678"). Bitte gegen den Beleg des Geschäftspartners prüfen — das ist fast immer ein Tippfehler.',
    );
    expect(checkVatId('gr 094259216').text).toBe(
      'Griechenland verwendet in der USt-IdNr. das Präfix "EL", nicht "GR". Richtig wäre "EL094259216" — bitte so eintragen.',
    );
    expect(checkVatId('US1').text).toBe(
      '"US" ist kein bekanntes Länderkürzel einer USt-IdNr. Eine USt-IdNr. beginnt immer mit dem Kürzel des Mitgliedstaats, z. B. "DE" für Deutschland. Ohne Kürzel lässt sich die Nummer keinem Land zuordnen und damit auch nicht prüfen.',
    );
    expect(checkVatId('EL094259216').text).toBe(
      'Der Aufbau passt zu GR (9 Ziffern, Präfix EL (nicht GR)). Ein Prüfziffernverfahren ist für diese Form hier nicht hinterlegt — die Nummer ist also weder bestätigt noch beanstandet. Für eine steuerfreie innergemeinschaftliche Lieferung ist ohnehin die qualifizierte Bestätigungsabfrage beim BZSt nötig (§ 18e UStG).',
    );
    expect(checkVatId('DE136695976').text).toBe(
      'Aufbau und Prüfziffer passen zu DE. ⚠️ Das beweist nicht, dass es die Nummer gibt oder dass sie diesem Geschäftspartner gehört. Für die Steuerfreiheit einer innergemeinschaftlichen Lieferung ist die qualifizierte Bestätigungsabfrage beim BZSt erforderlich (§ 18e UStG) — samt Nachweis, der aufbewahrt wird.',
    );
    expect(checkVatId('DE136695977').text).toBe(
      'Der Aufbau passt zu DE, die Prüfziffer stimmt aber nicht. Eine solche Nummer wird nicht vergeben — es liegt fast immer ein Zahlendreher oder eine vertauschte Ziffer vor. Bitte gegen den Beleg des Geschäftspartners prüfen und neu eintragen.',
    );
    expect(checkVatId('').text).toBe(
      'Keine USt-IdNr. eingetragen. Das ist nur dann ein Fehler, wenn steuerfrei an ein Unternehmen im EU-Ausland geliefert wird (§ 6a UStG) oder die Nummer auf dem eigenen Beleg stehen muss.',
    );
  });

  it('marks EU members, with Greece under EL and Northern Ireland outside', () => {
    expect(checkVatId('EL094259216')).toMatchObject({ country: 'GR', euMember: true });
    expect(checkVatId('GR094259216')).toMatchObject({ country: 'GR', euMember: true });
    expect(checkVatId('XI123456782')).toMatchObject({ country: 'XI', euMember: false });
    expect(checkVatId('CH123')).toMatchObject({ euMember: false });
    expect(checkVatId('')).toMatchObject({ euMember: false });
  });

  it('blocks saving only on the red verdicts, with their text', () => {
    expect(vatIdBlockingError('DE136695977')).toBe(checkVatId('DE136695977').text);
    expect(vatIdBlockingError('DE13669597')).toBe(checkVatId('DE13669597').text);
    expect(vatIdBlockingError('GR094259216')).toBe(checkVatId('GR094259216').text);
    for (const fine of ['', 'DE136695976', 'EL094259216']) expect(vatIdBlockingError(fine)).toBeNull();
    expect(['leer', 'format_ok_pruefziffer_unbekannt', 'gueltig', 'format_falsch'].map((v) => vatVerdictTone(v as VatVerdict))).toEqual(
      ['keiner', 'gelb', 'gueltig', 'rot'],
    );
  });
});
