-- Dunning: the reminder levels of a company, the runs made from them with the figures
-- the server computed, the statutory base interest rate, mail drafts of reminders
-- (until mail accounts exist a draft has no account) and the record of invoices that
-- fell overdue, written once per invoice and due date by the daily job.

CREATE TABLE dunning_levels (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  level integer NOT NULL CHECK (level BETWEEN 1 AND 5),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  days_after_due integer NOT NULL DEFAULT 14 CHECK (days_after_due BETWEEN 0 AND 3650),
  fee_cents bigint NOT NULL DEFAULT 0 CHECK (fee_cents BETWEEN 0 AND 100000000),
  interest_percent numeric NOT NULL DEFAULT 0 CHECK (interest_percent BETWEEN 0 AND 100),
  -- fest: the level's own yearly rate; gesetzlich: base rate + 9 points for firms, + 5 else.
  zins_art text NOT NULL DEFAULT 'fest' CHECK (zins_art IN ('fest', 'gesetzlich')),
  subject text NOT NULL DEFAULT '',
  body text NOT NULL DEFAULT '',
  active boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at timestamptz NOT NULL,
  updated_at timestamptz
);
CREATE UNIQUE INDEX dunning_levels_company_level ON dunning_levels (unternehmen_id, level);
CREATE INDEX dunning_levels_workspace ON dunning_levels (workspace_id);

-- The formal texts every company starts with; the area setup may swap in a personal tone.
CREATE TABLE dunning_level_defaults (
  level integer NOT NULL,
  name text NOT NULL,
  days_after_due integer NOT NULL,
  subject text NOT NULL,
  body text NOT NULL
);
INSERT INTO dunning_level_defaults (level, name, days_after_due, subject, body) VALUES
  (1, 'Zahlungserinnerung', 14, 'Zahlungserinnerung zu Rechnung {{nummer}}', 'Sehr geehrte Damen und Herren,

sicher ist es Ihrer Aufmerksamkeit entgangen: Meine Rechnung {{nummer}} vom {{datum}} über {{betrag}} ist seit dem {{faellig}} offen.

Sollten Sie die Zahlung bereits veranlasst haben, betrachten Sie dieses Schreiben bitte als gegenstandslos.

Mit freundlichen Grüßen'),
  (2, '1. Mahnung', 28, '1. Mahnung zu Rechnung {{nummer}}', 'Sehr geehrte Damen und Herren,

die Rechnung {{nummer}} vom {{datum}} über {{betrag}} ist trotz Zahlungserinnerung weiterhin offen.

Ich bitte Sie, {{gesamt}} (inkl. {{gebuehr}} Mahngebühr) bis zum {{frist}} zu überweisen.

Mit freundlichen Grüßen'),
  (3, 'Letzte Mahnung', 42, 'Letzte Mahnung zu Rechnung {{nummer}}', 'Sehr geehrte Damen und Herren,

die Rechnung {{nummer}} vom {{datum}} über {{betrag}} ist trotz Erinnerung und Mahnung weiterhin offen.

Ich fordere Sie auf, den Gesamtbetrag von {{gesamt}} (inkl. Mahngebühr und Verzugszinsen) bis zum {{frist}} zu überweisen.

Nach fruchtlosem Fristablauf werde ich ohne weitere Ankündigung ein gerichtliches Mahnverfahren einleiten.

Mit freundlichen Grüßen');

CREATE TRIGGER workspaces_dunning_levels AFTER INSERT ON workspaces
WHEN new.unternehmen_id IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM dunning_levels WHERE unternehmen_id = new.unternehmen_id)
BEGIN
  INSERT INTO dunning_levels (id, workspace_id, unternehmen_id, level, name, days_after_due, subject, body, created_at)
  SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
               substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
         new.id, new.unternehmen_id, level, name, days_after_due, subject, body, new.created_at
  FROM dunning_level_defaults;
END;
INSERT INTO dunning_levels (id, workspace_id, unternehmen_id, level, name, days_after_due, subject, body, created_at)
SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
             substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
       w.id, w.unternehmen_id, d.level, d.name, d.days_after_due, d.subject, d.body, w.created_at
FROM workspaces w, dunning_level_defaults d
WHERE w.unternehmen_id IS NOT NULL
  AND w.id = (SELECT min(w2.id) FROM workspaces w2 WHERE w2.unternehmen_id = w.unternehmen_id);

-- A run is the record that a reminder was made: the server's figures, the texts as
-- filled in, and when it was sent. It is never changed afterwards but for sent_at.
CREATE TABLE dunning_runs (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  document_id uuid NOT NULL REFERENCES documents_fin (id),
  level integer NOT NULL CHECK (level BETWEEN 1 AND 5),
  level_name text NOT NULL,
  number text,
  recipient_name text,
  recipient_email text,
  open_cents bigint NOT NULL,
  fee_cents bigint NOT NULL,
  interest_cents bigint NOT NULL,
  total_cents bigint NOT NULL,
  interest_segments jsonb NOT NULL DEFAULT '[]',
  due_by date NOT NULL,
  subject text NOT NULL,
  body text NOT NULL,
  user_id uuid,
  created_at timestamptz NOT NULL,
  sent_at timestamptz
);
-- A level is run once per invoice.
CREATE UNIQUE INDEX dunning_runs_document_level ON dunning_runs (document_id, level);
CREATE INDEX dunning_runs_workspace ON dunning_runs (workspace_id, created_at);
CREATE TRIGGER dunning_runs_frozen BEFORE UPDATE ON dunning_runs
WHEN new.id IS NOT old.id OR new.document_id IS NOT old.document_id OR new.level IS NOT old.level
  OR new.total_cents IS NOT old.total_cents OR new.fee_cents IS NOT old.fee_cents
  OR new.interest_cents IS NOT old.interest_cents OR new.due_by IS NOT old.due_by
  OR new.created_at IS NOT old.created_at OR (old.sent_at IS NOT NULL AND new.sent_at IS NOT old.sent_at)
BEGIN
  SELECT RAISE(ABORT, 'Ein Mahnlauf lässt sich nicht mehr ändern.');
END;
CREATE TRIGGER dunning_runs_keep BEFORE DELETE ON dunning_runs
BEGIN
  SELECT RAISE(ABORT, 'Ein Mahnlauf wird nie gelöscht.');
END;

-- A mail waiting to be sent. account_id stays empty until mail accounts exist.
CREATE TABLE mail_drafts (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  account_id uuid,
  user_id uuid,
  to_emails jsonb NOT NULL DEFAULT '[]',
  subject text NOT NULL DEFAULT '',
  body_text text NOT NULL DEFAULT '',
  blocks jsonb NOT NULL DEFAULT '[]',
  dunning_run_id uuid REFERENCES dunning_runs (id),
  sent_at timestamptz,
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL
);
CREATE INDEX mail_drafts_workspace ON mail_drafts (workspace_id);
CREATE UNIQUE INDEX mail_drafts_dunning_run ON mail_drafts (dunning_run_id) WHERE dunning_run_id IS NOT NULL;

-- The base rate of § 247 BGB, for every company. Values as published by the Deutsche
-- Bundesbank (Bundesanzeiger), each checked against its series; later values are
-- entered in the settings by the installation owner.
CREATE TABLE base_interest_rates (
  valid_from date PRIMARY KEY,
  rate_percent numeric NOT NULL CHECK (rate_percent BETWEEN -100 AND 100),
  note text
);
INSERT INTO base_interest_rates (valid_from, rate_percent, note) VALUES
  ('2002-01-01', 2.57, 'Deutsche Bundesbank'),
  ('2002-07-01', 2.47, 'Deutsche Bundesbank'),
  ('2003-01-01', 1.97, 'Deutsche Bundesbank'),
  ('2003-07-01', 1.22, 'Deutsche Bundesbank'),
  ('2004-01-01', 1.14, 'Deutsche Bundesbank'),
  ('2004-07-01', 1.13, 'Deutsche Bundesbank'),
  ('2005-01-01', 1.21, 'Deutsche Bundesbank'),
  ('2005-07-01', 1.17, 'Deutsche Bundesbank'),
  ('2006-01-01', 1.37, 'Deutsche Bundesbank'),
  ('2006-07-01', 1.95, 'Deutsche Bundesbank'),
  ('2007-01-01', 2.70, 'Deutsche Bundesbank'),
  ('2007-07-01', 3.19, 'Deutsche Bundesbank'),
  ('2008-01-01', 3.32, 'Deutsche Bundesbank'),
  ('2008-07-01', 3.19, 'Deutsche Bundesbank'),
  ('2009-01-01', 1.62, 'Deutsche Bundesbank'),
  ('2009-07-01', 0.12, 'Deutsche Bundesbank'),
  ('2011-07-01', 0.37, 'Deutsche Bundesbank'),
  ('2012-01-01', 0.12, 'Deutsche Bundesbank'),
  ('2013-01-01', -0.13, 'Deutsche Bundesbank'),
  ('2013-07-01', -0.38, 'Deutsche Bundesbank'),
  ('2014-01-01', -0.63, 'Deutsche Bundesbank'),
  ('2014-07-01', -0.73, 'Deutsche Bundesbank'),
  ('2015-01-01', -0.83, 'Deutsche Bundesbank'),
  ('2016-07-01', -0.88, 'Deutsche Bundesbank'),
  ('2023-01-01', 1.62, 'Deutsche Bundesbank'),
  ('2023-07-01', 3.12, 'Deutsche Bundesbank'),
  ('2024-01-01', 3.62, 'Deutsche Bundesbank');

-- An invoice that fell overdue, once per invoice and due date (for notifications).
CREATE TABLE rechnung_ueberfaellig (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  document_id uuid NOT NULL REFERENCES documents_fin (id),
  due_date date NOT NULL,
  open_cents bigint NOT NULL,
  created_at timestamptz NOT NULL
);
CREATE UNIQUE INDEX rechnung_ueberfaellig_once ON rechnung_ueberfaellig (document_id, due_date);
CREATE INDEX rechnung_ueberfaellig_workspace ON rechnung_ueberfaellig (workspace_id, created_at);
