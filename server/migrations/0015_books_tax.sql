-- The tax reading of every booking, written by the transaction that finalises or
-- cancels a document or confirms or reverses an expense: one row per tax group of a
-- document and one per expense. The sources never change, so neither do these rows;
-- a new rules version rebuilds them all (velkor-server steuerbuchungen-neu).

ALTER TABLE unternehmen ADD COLUMN oss_aktiv boolean NOT NULL DEFAULT 0 CHECK (oss_aktiv IN (0, 1));
-- The year the business started: in it the Kleinunternehmer limit has no previous year.
ALTER TABLE unternehmen ADD COLUMN gruendungsjahr integer CHECK (gruendungsjahr IS NULL OR gruendungsjahr BETWEEN 1900 AND 2999);

-- The trade-tax multiplier of a municipality is at least 200 % (§ 16 Abs. 4 GewStG);
-- no municipality asks for more than 1000 %.
CREATE TRIGGER unternehmen_hebesatz_insert BEFORE INSERT ON unternehmen
WHEN new.gewerbesteuer_hebesatz IS NOT NULL AND (new.gewerbesteuer_hebesatz < 200 OR new.gewerbesteuer_hebesatz > 1000)
BEGIN
  SELECT RAISE(ABORT, 'check violation: Der Hebesatz muss zwischen 200 % und 1000 % liegen.');
END;
CREATE TRIGGER unternehmen_hebesatz_update BEFORE UPDATE ON unternehmen
WHEN new.gewerbesteuer_hebesatz IS NOT NULL AND (new.gewerbesteuer_hebesatz < 200 OR new.gewerbesteuer_hebesatz > 1000)
  AND new.gewerbesteuer_hebesatz IS NOT old.gewerbesteuer_hebesatz
BEGIN
  SELECT RAISE(ABORT, 'check violation: Der Hebesatz muss zwischen 200 % und 1000 % liegen.');
END;

CREATE TABLE steuer_buchungen (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  quelle text NOT NULL CHECK (quelle IN ('dokument', 'ausgabe')),
  quelle_id uuid NOT NULL,
  gruppe integer NOT NULL DEFAULT 0,
  beleg_typ text NOT NULL,
  -- A cancellation names the invoice it reverses (its cash counts at most what that got).
  bezug_id uuid,
  beleg text,
  gegenpartei text,
  seite text NOT NULL CHECK (seite IN ('ausgang', 'eingang')),
  kategorie text NOT NULL,
  satz text NOT NULL DEFAULT '0',
  land text,
  land_roh text,
  land_klasse text NOT NULL CHECK (land_klasse IN ('DE', 'EU', 'DRITTLAND', 'UNBEKANNT')),
  ustid text,
  kleinunternehmer boolean NOT NULL DEFAULT 0 CHECK (kleinunternehmer IN (0, 1)),
  -- Accrual day: delivery date, else issue date; input tax and acquisitions by invoice date.
  tag date NOT NULL,
  rechnungstag date NOT NULL,
  netto_cents bigint NOT NULL,
  steuer_cents bigint NOT NULL,
  brutto_cents bigint NOT NULL,
  kz_basis text,
  basis_cents bigint NOT NULL DEFAULT 0,
  kz_steuer text,
  kz_vorsteuer text,
  geschuldet_cents bigint NOT NULL DEFAULT 0,
  vorsteuer_cents bigint NOT NULL DEFAULT 0,
  nicht_abziehbar_cents bigint NOT NULL DEFAULT 0,
  euer_zeile text,
  euer_cents bigint NOT NULL DEFAULT 0,
  zm_art text CHECK (zm_art IS NULL OR zm_art IN ('L', 'S', 'D')),
  oss_klasse text,
  vorsteuer_gruppe text,
  herkunft text,
  hinweis text,
  regelstand integer NOT NULL,
  created_at timestamptz NOT NULL
);
CREATE UNIQUE INDEX steuer_buchungen_quelle ON steuer_buchungen (quelle, quelle_id, gruppe);
CREATE INDEX steuer_buchungen_tag ON steuer_buchungen (workspace_id, tag);
CREATE INDEX steuer_buchungen_rechnungstag ON steuer_buchungen (workspace_id, rechnungstag);
CREATE INDEX steuer_buchungen_unternehmen ON steuer_buchungen (unternehmen_id, rechnungstag);

-- Purchases with reverse charge (§ 13b UStG), one row per receipt.
CREATE VIEW reverse_charge_posten AS
SELECT b.id, b.workspace_id, b.rechnungstag AS tag, 'beleg' AS quelle, b.quelle_id, b.gegenpartei, b.beleg,
       b.netto_cents, b.satz, b.geschuldet_cents AS steuer_cents, b.vorsteuer_cents, b.ustid, b.land,
       0 AS steuer_als_kosten_gebucht, b.kz_basis AS kennzahl
FROM steuer_buchungen b
WHERE b.seite = 'eingang' AND b.kategorie = 'reverse_charge';

-- Intra-community acquisitions (§ 1a UStG).
CREATE VIEW ig_erwerb_posten AS
SELECT b.id, b.workspace_id, b.rechnungstag AS tag, b.quelle_id, b.gegenpartei, b.beleg, b.netto_cents, b.satz,
       b.kz_basis AS kennzahl, b.geschuldet_cents AS steuer_cents, b.vorsteuer_cents, b.ustid, b.land
FROM steuer_buchungen b
WHERE b.seite = 'eingang' AND b.kategorie = 'intra_community_acquisition';

-- Sales for the OSS return: every tax group of an outgoing document.
CREATE VIEW oss_verkaeufe AS
SELECT b.id, b.workspace_id, 'rechnung' AS quelle, b.quelle_id AS beleg_id, b.beleg AS beleg_nummer,
       b.gruppe AS position, b.tag, b.land, b.land_roh, CASE WHEN b.land_roh IS NULL THEN 'ustid' ELSE 'adresse' END
       AS land_quelle, b.ustid AS ust_id_nr, CASE WHEN b.ustid IS NULL THEN 0 ELSE 1 END AS ist_b2b,
       b.kategorie AS leistungsart, b.netto_cents, b.steuer_cents, b.satz AS satz_prozent, 'EUR' AS waehrung,
       b.oss_klasse, b.hinweis
FROM steuer_buchungen b
WHERE b.seite = 'ausgang';
