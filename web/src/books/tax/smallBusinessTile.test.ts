import { describe, expect, it } from 'vitest';
import { isOver, tileSubtitle, tileTone, type SmallBusinessStatus } from './smallBusinessTile';

const base: SmallBusinessStatus = {
  small_business: true,
  note: null,
  jahr: 2026,
  gruendungsjahr: false,
  umsatz: 500000,
  limit: 10000000,
  rest: 9500000,
  prozent: 5,
  stufe: 'ok',
  titel: '',
  text: '',
  hinweis: '',
  vorjahr_umsatz: 0,
  limit_vorjahr: 2500000,
};

describe('Kleinunternehmer tile', () => {
  it.each([
    [{ stufe: 'prev_year_exceeded', prozent: 20 }, 'schlecht'],
    [{ prozent: 91 }, 'schlecht'],
    [{ prozent: 70 }, 'warnung'],
    [{ prozent: 69 }, 'gut'],
    [{ small_business: false }, 'gut'],
  ])('%j → %s', (change, tone) => {
    expect(tileTone({ ...base, ...change })).toBe(tone);
  });

  it('is over when exceeded or above 100 %, and names the founding year', () => {
    expect(isOver({ ...base, stufe: 'exceeded' })).toBe(true);
    expect(isOver({ ...base, prozent: 100.1 })).toBe(true);
    expect(isOver(base)).toBe(false);
    expect(tileSubtitle({ ...base, gruendungsjahr: true }, 'Nordlicht', false, 2026)).toBe('Jahr 2026 · Gründungsjahr');
    expect(tileSubtitle(base, 'Nordlicht', true, 2026)).toBe('Nordlicht');
  });
});
