// The rules of the Kleinunternehmer tile: tone, subtitle and whether the limit is over,
// from the server's status answer.
export interface SmallBusinessStatus {
  small_business: boolean;
  note: string | null;
  jahr: number | null;
  gruendungsjahr: boolean;
  umsatz: number;
  limit: number;
  rest: number;
  prozent: number;
  stufe: string;
  titel: string;
  text: string;
  hinweis: string;
  vorjahr_umsatz: number;
  limit_vorjahr: number;
}

export type Tone = 'akzent' | 'gut' | 'warnung' | 'schlecht';

export function tileTone(s: SmallBusinessStatus): Tone {
  if (!s.small_business) return 'gut';
  const p = s.prozent ?? 0;
  if (s.stufe === 'exceeded' || s.stufe === 'prev_year_exceeded' || p > 90) return 'schlecht';
  if (p >= 70) return 'warnung';
  return 'gut';
}

export function isOver(s: SmallBusinessStatus): boolean {
  return s.stufe === 'exceeded' || (s.prozent ?? 0) > 100;
}

export function tileSubtitle(s: SmallBusinessStatus, companyName: string | null, severalCompanies: boolean, thisYear: number): string {
  const head = severalCompanies && companyName ? companyName : `Jahr ${s.jahr ?? thisYear}`;
  return s.gruendungsjahr ? `${head} · Gründungsjahr` : head;
}
