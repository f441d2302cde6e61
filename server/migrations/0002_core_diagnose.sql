-- The error book: one entry per kind of error (fingerprint) and area, counted, never
-- with business data. Written only through diagnose_melden; the status is changed by
-- people who may edit an area's settings.

CREATE TABLE diagnose_fehler (
  id uuid PRIMARY KEY,
  workspace_id uuid REFERENCES workspaces (id) ON DELETE CASCADE,
  status text NOT NULL DEFAULT 'neu' CHECK (status IN ('neu', 'gesehen', 'behoben')),
  quelle text NOT NULL CHECK (quelle IN ('web', 'edge', 'bruecke', 'cron', 'skript', 'db')),
  ort text NOT NULL,
  meldung text NOT NULL,
  stapel text,
  kontext jsonb NOT NULL DEFAULT '{}',
  fingerabdruck text NOT NULL,
  anzahl integer NOT NULL DEFAULT 1 CHECK (anzahl >= 1),
  zuerst timestamptz NOT NULL,
  zuletzt timestamptz NOT NULL,
  fassung text,
  gemeldet_von uuid
);
-- Reports without an area (before one is chosen) merge among themselves.
CREATE UNIQUE INDEX diagnose_fehler_art ON diagnose_fehler (coalesce(workspace_id, ''), fingerabdruck);
CREATE INDEX diagnose_fehler_zuletzt ON diagnose_fehler (workspace_id, zuletzt);
