import { describe, expect, it } from 'vitest';
import { foreignSummary } from './foreignBooks';
import { agoText, fullDateTime, periodStart } from './relativeTime';
import { parseDays, ruleText, type RetentionRule } from './retention';
import { sizeText, usageLevel, usageSizeText } from './sizes';
import { groupMeasurements, isStale, newestMeasurement, overallState, type Measurement } from './systemState';

const now = new Date('2026-12-15T12:00:00Z');
const before = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();

describe('relative time', () => {
  it.each([
    [0, 'gerade eben'],
    [59, 'gerade eben'],
    [60, 'vor 1 Min.'],
    [3599, 'vor 59 Min.'],
    [3600, 'vor 1 Std.'],
    [86_399, 'vor 23 Std.'],
    [86_400, 'vor 1 Tag'],
    [2 * 86_400, 'vor 2 Tagen'],
    [-30, 'gerade eben'],
  ])('%i s ago → %s', (seconds, text) => {
    expect(agoText(before(seconds), now)).toBe(text);
  });

  it('keeps an unreadable time as it is and prints the full date with "Uhr"', () => {
    expect(agoText('kaputt', now)).toBe('kaputt');
    expect(fullDateTime(new Date(2026, 11, 4, 8, 5).toISOString())).toBe('04.12.2026, 08:05 Uhr');
  });

  it('starts the periods at local midnight of today, 6 and 29 days before', () => {
    const noon = new Date(2026, 11, 15, 12, 30);
    expect(periodStart('heute', noon)).toEqual(new Date(2026, 11, 15));
    expect(periodStart('7', noon)).toEqual(new Date(2026, 11, 9));
    expect(periodStart('30', noon)).toEqual(new Date(2026, 10, 16));
    expect(periodStart('alles', noon)).toBeNull();
  });
});

describe('overall state and staleness', () => {
  it.each([
    [[], 'unbekannt'],
    [['gut', 'gut'], 'gut'],
    [['gut', 'unbekannt'], 'unbekannt'],
    [['unbekannt', 'warnung'], 'warnung'],
    [['warnung', 'fehler', 'gut'], 'fehler'],
  ])('%j → %s', (statuses, state) => {
    expect(overallState(statuses)).toBe(state);
  });

  it('calls measurements older than 30 minutes stale', () => {
    const rows = [{ gemessen_at: before(3600) }, { gemessen_at: before(31 * 60) }];
    expect(newestMeasurement(rows)).toBe(before(31 * 60));
    expect(isStale(newestMeasurement(rows), now)).toBe(true);
    expect(isStale(before(29 * 60), now)).toBe(false);
    expect(isStale(null, now)).toBe(false);
  });

  it('groups in display order, sorted by ordnung, unknown groups dropped', () => {
    const m = (bereich: string, ordnung: number): Measurement => ({
      id: `${bereich}${ordnung}`, bereich, schluessel: String(ordnung), status: 'gut', titel: '', wert: null, details: null, ordnung, gemessen_at: before(0),
    });
    const groups = groupMeasurements([m('server', 2), m('fremdes', 0), m('instanz', 1), m('server', 0)]);
    expect(groups.map((g) => g.group.key)).toEqual(['instanz', 'server']);
    expect(groups[1]?.rows.map((r) => r.ordnung)).toEqual([0, 2]);
  });
});

describe('sizes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1,0 KB'],
    [1536, '1,5 KB'],
    [150 * 1024, '150 KB'],
    [99.94 * 1024 * 1024, '99,9 MB'],
    [5 * 1024 ** 4, '5,0 TB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it.each([
    [12.5 * 1024 * 1024, '12,5 MB'],
    [300 * 1024 * 1024, '300 MB'],
    [1536 * 1024 * 1024, '1,50 GB'],
  ])('usage %d bytes → %s', (bytes, text) => {
    expect(usageSizeText(bytes)).toBe(text);
  });

  it.each([
    [374, 'gut'],
    [375, 'achtung'],
    [450, 'voll'],
  ])('%i MB of 500 → %s', (mb, level) => {
    expect(usageLevel(mb * 1024 * 1024).level).toBe(level);
  });
});

describe('retention rule text', () => {
  const rule = (r: Partial<RetentionRule>): RetentionRule => ({
    id: 'r', workspace_id: 'w', kategorie: 'benachrichtigungen', tage: 90, nur_gelesene: true, aktiv: true, zuletzt_lauf: null, zuletzt_geloescht: null, ...r,
  });
  it.each([
    [undefined, 'aus'],
    [rule({ aktiv: 0 }), 'aus'],
    [rule({}), 'älter als 90 Tage, nur gelesene'],
    [rule({ nur_gelesene: 0 }), 'älter als 90 Tage, auch ungelesene'],
    [rule({ kategorie: 'ki_nutzung', tage: 1 }), 'älter als 1 Tag'],
  ])('%j → %s', (r, text) => {
    expect(ruleText(r)).toBe(text);
  });

  it('takes whole days of at least one', () => {
    expect(parseDays(' 30 ')).toBe(30);
    for (const bad of ['0', '-3', '1,5', '', 'zehn']) expect(parseDays(bad)).toBeNull();
  });
});

describe('foreign summary', () => {
  it('reads the newest run, the unreachable installations and open counts per installation', () => {
    const runs = [
      { instanz: 'Nord', gelaufen_at: before(7200), zeilen: 3, fehler: null },
      { instanz: 'Süd', gelaufen_at: before(7200), zeilen: 0, fehler: null },
      { instanz: 'Nord', gelaufen_at: before(600), zeilen: 4, fehler: null },
      { instanz: 'Süd', gelaufen_at: before(590), zeilen: 0, fehler: 'HTTP 401: Unbekannter oder widerrufener Fehlerbuch-Schlüssel.' },
    ];
    const entries = [
      { instanz: 'Nord', status: 'neu' },
      { instanz: 'Süd', status: 'neu' },
      { instanz: 'Nord', status: 'neu' },
      { instanz: 'Nord', status: 'behoben' },
    ];
    const s = foreignSummary(runs, entries);
    expect(s.lastRun).toBe(before(590));
    expect(s.installations).toBe(2);
    expect(s.unreachable).toEqual([{ instanz: 'Süd', fehler: 'HTTP 401: Unbekannter oder widerrufener Fehlerbuch-Schlüssel.' }]);
    expect(s.open).toEqual([
      { instanz: 'Nord', count: 2 },
      { instanz: 'Süd', count: 1 },
    ]);
    expect(foreignSummary([], []).lastRun).toBeNull();
  });
});
