// The records the company-folder commands of the desktop program answer with.

export interface GateRecord {
  offen: boolean;
  kennung: string | null;
  gueltig_bis: string | null;
  rest_minuten: number | null;
  sitzung_vorhanden: boolean;
  schluessel_vorhanden: boolean;
  grund: string;
}

export interface FolderCandidate {
  pfad: string;
  erkannt_ueber: string;
}

export interface MachineSettings {
  tam_wurzel: string | null;
  gesetzt_am: number | null;
  rechner: string | null;
  fassung: number;
}

export interface ReadyState {
  zustand: 'Bereit';
  wurzel: string;
  rechner: string;
  gebaut_am: number;
  dauer_ms: number;
  dateien: number;
  ordner: number;
  bytes: number;
  gesperrt: number;
  uebersprungen: number;
  verknuepfungen: number;
  gedeckelt: boolean;
  wurzel_eintraege_damals: number;
  wurzel_eintraege_jetzt: number | null;
}

export type IndexState =
  | { zustand: 'NichtEingerichtet' }
  | { zustand: 'WurzelUnerreichbar'; zuletzt_hier: string }
  | { zustand: 'Laeuft'; bisher: number }
  | ReadyState;

export interface IndexEntry {
  schluessel: string;
  name: string;
  ordner: boolean;
  bytes: number;
  geaendert: number | null;
  bereich: string;
  endung: string;
}

export interface SearchHit {
  schluessel: string;
  name: string;
  bereich: string;
  zeile: number;
  vorher: string;
  treffer: string;
  nachher: string;
}
