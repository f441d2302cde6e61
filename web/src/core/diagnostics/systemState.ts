// The status view's rules: the overall state of all measurements, its headline, when
// the measurements are stale, and the groups in their order. Pure.

export type MeasureStatus = 'gut' | 'warnung' | 'fehler' | 'unbekannt';

export interface Measurement {
  id: string;
  bereich: string;
  schluessel: string;
  status: MeasureStatus;
  titel: string;
  wert: string | null;
  details: unknown;
  ordnung: number;
  gemessen_at: string;
}

/** fehler, else warnung, else unbekannt, else gut; no rows: unbekannt. */
export function overallState(statuses: readonly string[]): MeasureStatus {
  if (statuses.length === 0) return 'unbekannt';
  for (const s of ['fehler', 'warnung', 'unbekannt'] as const) if (statuses.includes(s)) return s;
  return 'gut';
}

export const kHeadline: Readonly<Record<MeasureStatus, string>> = {
  gut: 'Alles in Ordnung.',
  fehler: 'Etwas ist kaputt.',
  warnung: 'Etwas will angesehen werden.',
  unbekannt: 'Teile lassen sich gerade nicht messen.',
};

export const kStatusSign: Readonly<Record<MeasureStatus, string>> = {
  gut: 'in Ordnung',
  warnung: 'ansehen',
  fehler: 'kaputt',
  unbekannt: 'nicht messbar',
};

/** The newest measurement time, or null without rows. */
export function newestMeasurement(rows: readonly Pick<Measurement, 'gemessen_at'>[]): string | null {
  let best: string | null = null;
  let bestTime = -Infinity;
  for (const r of rows) {
    const t = Date.parse(r.gemessen_at);
    if (!Number.isNaN(t) && t > bestTime) {
      bestTime = t;
      best = r.gemessen_at;
    }
  }
  return best;
}

/** Older than 30 minutes: the collector may have stopped. */
export function isStale(newest: string | null, now: Date): boolean {
  if (!newest) return false;
  return now.getTime() - Date.parse(newest) > 30 * 60_000;
}

export interface MeasureGroup {
  key: string;
  label: string;
  hint: string;
}

export const kMeasureGroups: readonly MeasureGroup[] = [
  { key: 'instanz', label: 'Fassung je Velkor', hint: 'Welche Fassung und welcher Datenstand wo laufen.' },
  { key: 'fehler', label: 'Offene Fehler', hint: 'Unbearbeitete Einträge in den Fehlerbüchern.' },
  { key: 'betrieb', label: 'Laufender Betrieb', hint: 'Der letzte Lauf jeder Hintergrundarbeit.' },
  { key: 'bruecke', label: 'WhatsApp-Anschlüsse', hint: 'Ob die Brücken zu WhatsApp verbunden sind.' },
  { key: 'server', label: 'Server', hint: 'Platte, Speicher, Last und Laufzeit des Rechners.' },
  { key: 'dienst', label: 'Dienste & Zeitpläne', hint: 'Systemmail und die Sammler mit ihren Zeitplänen.' },
  { key: 'sicherung', label: 'Datensicherung', hint: 'Wie alt die neueste Sicherung ist.' },
  { key: 'auslieferung', label: 'Auslieferung', hint: 'Die ausgelieferte Oberfläche und der Programmkanal.' },
];

/** Rows per known group in display order, each sorted by `ordnung`; other groups are dropped. */
export function groupMeasurements(rows: readonly Measurement[]): { group: MeasureGroup; rows: Measurement[] }[] {
  return kMeasureGroups
    .map((group) => ({ group, rows: rows.filter((r) => r.bereich === group.key).sort((a, b) => a.ordnung - b.ordnung) }))
    .filter((g) => g.rows.length > 0);
}
