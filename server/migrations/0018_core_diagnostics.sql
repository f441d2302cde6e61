-- Operators, the error book's read view, foreign books, measurements and retention.

-- Operators run the installation: its owner, and accounts made operator on the
-- command line. Per account they decide who may create companies and who is locked
-- (`banned`: no new companies, no new shares or invitations; sign-in stays).
ALTER TABLE auth_users ADD COLUMN betreiber boolean NOT NULL DEFAULT 0 CHECK (betreiber IN (0, 1));
ALTER TABLE auth_users ADD COLUMN darf_unternehmen boolean CHECK (darf_unternehmen IN (0, 1));
ALTER TABLE auth_users ADD COLUMN betreiber_notiz text;

-- The book as people read it: with the names of area, company and reporter.
CREATE VIEW diagnose_fehler_ansicht AS
SELECT f.id, f.workspace_id, f.status, f.quelle, f.ort, f.meldung, f.stapel, f.kontext, f.fingerabdruck,
       f.anzahl, f.zuerst, f.zuletzt, f.fassung,
       w.name AS bereich, u.name AS unternehmen,
       coalesce(nullif(p.full_name, ''), p.email) AS melder
FROM diagnose_fehler f
LEFT JOIN workspaces w ON w.id = f.workspace_id
LEFT JOIN unternehmen u ON u.id = w.unternehmen_id
LEFT JOIN profiles p ON p.id = f.gemeldet_von;

-- Entries collected from the books of watched installations. `status` is ours,
-- `fremd_status` theirs; a fixed entry whose count grew there is open again here.
CREATE TABLE diagnose_fremd (
  id uuid PRIMARY KEY,
  instanz text NOT NULL,
  instanz_ref text NOT NULL,
  status text NOT NULL DEFAULT 'neu' CHECK (status IN ('neu', 'gesehen', 'behoben')),
  fremd_status text NOT NULL,
  quelle text NOT NULL,
  ort text NOT NULL,
  meldung text NOT NULL,
  stapel text,
  kontext jsonb NOT NULL DEFAULT '{}',
  fingerabdruck text NOT NULL,
  anzahl integer NOT NULL,
  zuerst timestamptz NOT NULL,
  zuletzt timestamptz NOT NULL,
  fassung text
);
CREATE UNIQUE INDEX diagnose_fremd_ref ON diagnose_fremd (instanz, instanz_ref);
CREATE INDEX diagnose_fremd_zuletzt ON diagnose_fremd (zuletzt);

-- One row per collector run and installation; `fehler` when it could not be read.
CREATE TABLE diagnose_sammler (
  id uuid PRIMARY KEY,
  instanz text NOT NULL,
  gelaufen_at timestamptz NOT NULL,
  zeilen integer NOT NULL DEFAULT 0,
  fehler text
);
CREATE INDEX diagnose_sammler_zeit ON diagnose_sammler (gelaufen_at);

-- Read-only keys this installation hands to a watcher for its book; only the hash is kept.
CREATE TABLE fehlerbuch_schluessel (
  id uuid PRIMARY KEY,
  name text NOT NULL,
  hash text NOT NULL UNIQUE,
  created_at timestamptz NOT NULL,
  widerrufen_at timestamptz
);
CREATE UNIQUE INDEX fehlerbuch_schluessel_name ON fehlerbuch_schluessel (name) WHERE widerrufen_at IS NULL;

-- The latest measurement per group and key.
CREATE TABLE system_lage (
  id uuid PRIMARY KEY,
  bereich text NOT NULL,
  schluessel text NOT NULL,
  status text NOT NULL CHECK (status IN ('gut', 'warnung', 'fehler', 'unbekannt')),
  titel text NOT NULL,
  wert text,
  details jsonb,
  ordnung integer NOT NULL DEFAULT 0,
  gemessen_at timestamptz NOT NULL
);
CREATE UNIQUE INDEX system_lage_schluessel ON system_lage (bereich, schluessel);

-- Retention rules per area; nothing is deleted before a rule is switched on.
CREATE TABLE aufbewahrung_regeln (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id) ON DELETE CASCADE,
  kategorie text NOT NULL CHECK (kategorie IN ('mail_papierkorb', 'mail_spam', 'ki_nutzung', 'benachrichtigungen')),
  tage integer NOT NULL CHECK (tage >= 1),
  nur_gelesene boolean NOT NULL DEFAULT 1 CHECK (nur_gelesene IN (0, 1)),
  aktiv boolean NOT NULL DEFAULT 1 CHECK (aktiv IN (0, 1)),
  zuletzt_lauf timestamptz,
  zuletzt_geloescht integer,
  created_at timestamptz NOT NULL
);
CREATE UNIQUE INDEX aufbewahrung_regeln_kategorie ON aufbewahrung_regeln (workspace_id, kategorie);
