-- PostgreSQL twin of 0012_books_expenses.sql (keep both in step; the rest is what the
-- server's rewrite makes of that file): the same tables,
-- view, chart and triggers, except the two triggers that complete or clear a value of
-- the row being written, which run before the write here, so that the row a client
-- gets back (found by its physical locator) is the row as stored.
-- The intake side of the bookkeeping: the chart of accounts (shared by the areas of a
-- company), incoming receipts and the contracts that make them every month. A
-- confirmed expense never changes and never leaves: the triggers below refuse it for
-- every route; only the payment date, the due date and the note stay open.

CREATE TABLE accounts (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid REFERENCES workspaces (id),
  unternehmen_id vk_uuid REFERENCES unternehmen (id),
  code text NOT NULL CHECK (length(trim(code)) BETWEEN 1 AND 20),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  kind text NOT NULL DEFAULT 'expense' CHECK (length(kind) BETWEEN 1 AND 40),
  tax_category text,
  euer_line text,
  ustva_key text,
  active vk_boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE UNIQUE INDEX accounts_code ON accounts (coalesce(unternehmen_id, workspace_id), code);

CREATE TABLE recurring_expenses (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  supplier text,
  description text,
  gross_cents bigint NOT NULL DEFAULT 0,
  tax_category text NOT NULL DEFAULT 'standard',
  account_id vk_uuid REFERENCES accounts (id),
  interval_months integer NOT NULL DEFAULT 1 CHECK (interval_months BETWEEN 1 AND 120),
  next_due vk_date NOT NULL,
  -- The day of month of the first due date, kept by the job so that 31 January is
  -- followed by 28 February and then 31 March again; cleared when a person moves next_due.
  due_day integer CHECK (due_day IS NULL OR due_day BETWEEN 1 AND 31),
  contract_end vk_date,
  notice_days integer CHECK (notice_days IS NULL OR notice_days >= 0),
  active vk_boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  last_error text,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE INDEX recurring_expenses_due ON recurring_expenses (active, next_due);

CREATE TABLE expenses (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  supplier text,
  supplier_id vk_uuid REFERENCES companies (id),
  supplier_vat_id text,
  supplier_country text CHECK (supplier_country IS NULL OR (length(supplier_country) = 2
                               AND supplier_country  !~ '^.*[^A-Z].*$')),
  invoice_number text,
  description text,
  expense_date vk_date NOT NULL,
  paid_on vk_date,
  faellig_am vk_date,
  gross_cents bigint NOT NULL DEFAULT 0,
  tax_cents bigint NOT NULL DEFAULT 0,
  net_cents bigint NOT NULL DEFAULT 0,
  tax_category text NOT NULL DEFAULT 'standard' CHECK (tax_category IN
    ('standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business',
     'intra_community_acquisition')),
  -- The German rate owed by the buyer on a §13b purchase or an acquisition (0: § 4b).
  steuersatz integer CHECK (steuersatz IS NULL OR steuersatz IN (0, 7, 19)),
  account_id vk_uuid REFERENCES accounts (id),
  file_id vk_uuid REFERENCES files (id),
  deductible_percent integer NOT NULL DEFAULT 100 CHECK (deductible_percent BETWEEN 0 AND 100),
  is_private vk_boolean NOT NULL DEFAULT 0 CHECK (is_private IN (0, 1)),
  ist_werbekosten vk_boolean NOT NULL DEFAULT 0 CHECK (ist_werbekosten IN (0, 1)),
  notes text,
  status text NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'review', 'confirmed', 'exported')),
  ai_extraction vk_json,
  ai_confidence numeric CHECK (ai_confidence IS NULL OR (ai_confidence >= 0 AND ai_confidence <= 1)),
  confirmed_at vk_timestamptz,
  reverses_id vk_uuid REFERENCES expenses (id),
  reversal_reason text,
  hash text,
  prev_hash text,
  chain_seq bigint,
  task_id vk_uuid,
  event_id vk_uuid,
  reminders vk_json,
  recurring_id vk_uuid,
  recurring_due vk_date,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz,
  deleted_at vk_timestamptz
);
CREATE INDEX expenses_list ON expenses (workspace_id, expense_date);
CREATE UNIQUE INDEX expenses_chain ON expenses (workspace_id, chain_seq) WHERE chain_seq IS NOT NULL;
-- A row is reversed once: a second counter-entry would double the correction.
CREATE UNIQUE INDEX expenses_reverses ON expenses (reverses_id) WHERE reverses_id IS NOT NULL;
-- A contract makes at most one expense per due date, however often its job restarts.
CREATE UNIQUE INDEX expenses_recurring ON expenses (recurring_id, recurring_due) WHERE recurring_id IS NOT NULL;

-- The head of an area's expense chain, locked by each confirmation.
CREATE TABLE expense_chains (
  workspace_id vk_uuid PRIMARY KEY REFERENCES workspaces (id),
  last_seq bigint NOT NULL DEFAULT 0,
  last_hash text
);

-- Confirmed means fixed: only the payment date, the due date, the note, the export
-- mark and updated_at change afterwards.
CREATE OR REPLACE FUNCTION "expenses_frozen_fn"() RETURNS trigger LANGUAGE plpgsql AS $velkor$
BEGIN
IF ( old.confirmed_at IS NOT NULL AND (
  new.id IS DISTINCT FROM  old.id OR new.workspace_id IS DISTINCT FROM  old.workspace_id OR new.supplier IS DISTINCT FROM  old.supplier
  OR new.supplier_id IS DISTINCT FROM  old.supplier_id OR new.supplier_vat_id IS DISTINCT FROM  old.supplier_vat_id
  OR new.supplier_country IS DISTINCT FROM  old.supplier_country OR new.invoice_number IS DISTINCT FROM  old.invoice_number
  OR new.description IS DISTINCT FROM  old.description OR new.expense_date IS DISTINCT FROM  old.expense_date
  OR new.gross_cents IS DISTINCT FROM  old.gross_cents OR new.tax_cents IS DISTINCT FROM  old.tax_cents
  OR new.net_cents IS DISTINCT FROM  old.net_cents OR new.tax_category IS DISTINCT FROM  old.tax_category
  OR new.steuersatz IS DISTINCT FROM  old.steuersatz OR new.account_id IS DISTINCT FROM  old.account_id
  OR new.file_id IS DISTINCT FROM  old.file_id OR new.deductible_percent IS DISTINCT FROM  old.deductible_percent
  OR new.is_private IS DISTINCT FROM  old.is_private OR new.ist_werbekosten IS DISTINCT FROM  old.ist_werbekosten
  OR new.ai_extraction IS DISTINCT FROM  old.ai_extraction OR new.ai_confidence IS DISTINCT FROM  old.ai_confidence
  OR new.confirmed_at IS DISTINCT FROM  old.confirmed_at OR new.reverses_id IS DISTINCT FROM  old.reverses_id
  OR new.reversal_reason IS DISTINCT FROM  old.reversal_reason OR new.hash IS DISTINCT FROM  old.hash
  OR new.prev_hash IS DISTINCT FROM  old.prev_hash OR new.chain_seq IS DISTINCT FROM  old.chain_seq
  OR new.task_id IS DISTINCT FROM  old.task_id OR new.event_id IS DISTINCT FROM  old.event_id
  OR new.recurring_id IS DISTINCT FROM  old.recurring_id OR new.recurring_due IS DISTINCT FROM  old.recurring_due
  OR new.created_at IS DISTINCT FROM  old.created_at OR new.deleted_at IS DISTINCT FROM  old.deleted_at
  OR (new.status IS DISTINCT FROM  old.status AND NOT (old.status = 'confirmed' AND new.status = 'exported')))
) THEN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Diese Ausgabe ist bestätigt und festgeschrieben (GoBD) — änderbar sind nur Zahldatum, Fälligkeit und Notiz. Korrektur per Gegenbuchung.';

END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $velkor$;
CREATE OR REPLACE TRIGGER "expenses_frozen"  BEFORE UPDATE ON expenses
 FOR EACH ROW EXECUTE FUNCTION "expenses_frozen_fn"();
CREATE OR REPLACE FUNCTION "expenses_keep_fn"() RETURNS trigger LANGUAGE plpgsql AS $velkor$
BEGIN
IF ( old.confirmed_at IS NOT NULL
) THEN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Bestätigte Ausgaben werden nie gelöscht (GoBD) — Korrektur per Gegenbuchung.';

END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $velkor$;
CREATE OR REPLACE TRIGGER "expenses_keep"  BEFORE DELETE ON expenses  FOR EACH ROW EXECUTE FUNCTION "expenses_keep_fn"();
-- Confirmation happens only with its fingerprint, i.e. through confirm_expense.
CREATE OR REPLACE FUNCTION "expenses_confirm_only_chained_fn"() RETURNS trigger LANGUAGE plpgsql AS $velkor$
BEGIN
IF ( old.confirmed_at IS NULL AND (new.status IN ('confirmed', 'exported') OR new.confirmed_at IS NOT NULL)
  AND (new.hash IS NULL OR new.confirmed_at IS NULL OR new.chain_seq IS NULL)
) THEN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Bestätigt wird eine Ausgabe nur über „Bestätigen und buchen“.';

END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $velkor$;
CREATE OR REPLACE TRIGGER "expenses_confirm_only_chained"  BEFORE UPDATE ON expenses
 FOR EACH ROW EXECUTE FUNCTION "expenses_confirm_only_chained_fn"();
CREATE OR REPLACE FUNCTION "expenses_insert_only_chained_fn"() RETURNS trigger LANGUAGE plpgsql AS $velkor$
BEGIN
IF ( (new.status IN ('confirmed', 'exported') OR new.confirmed_at IS NOT NULL)
  AND (new.hash IS NULL OR new.confirmed_at IS NULL OR new.chain_seq IS NULL)
) THEN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Bestätigt wird eine Ausgabe nur über „Bestätigen und buchen“.';

END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $velkor$;
CREATE OR REPLACE TRIGGER "expenses_insert_only_chained"  BEFORE INSERT ON expenses
 FOR EACH ROW EXECUTE FUNCTION "expenses_insert_only_chained_fn"();

-- A quick capture sends the gross amount only: net and tax follow from the rate of
-- the category on the invoice date (the company's dated rates, so late 2020 gives
-- 16 %), tax = gross × rate / (100 + rate) rounded half away from zero, in integers
-- (rate in hundredths) so that both engines round alike. Filled before the insert, so
-- that the written row is the one the client gets back.
CREATE FUNCTION velkor_expenses_complete_gross() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  h bigint;
BEGIN
  IF NEW.gross_cents <> 0 AND NEW.net_cents = 0 AND NEW.tax_cents = 0 AND NEW.confirmed_at IS NULL
     AND abs(NEW.gross_cents) < 1000000000000 THEN
    h := coalesce(
      (SELECT CAST(round(t.rate * 100) AS bigint) FROM tax_rates t JOIN workspaces w ON w.unternehmen_id = t.unternehmen_id
       WHERE w.id = NEW.workspace_id AND t.category = NEW.tax_category
         AND t.valid_from <= NEW.expense_date AND (t.valid_to IS NULL OR t.valid_to >= NEW.expense_date)
       ORDER BY t.valid_from DESC LIMIT 1),
      CASE NEW.tax_category WHEN 'standard' THEN 1900 WHEN 'reduced' THEN 700 ELSE 0 END);
    NEW.tax_cents := CASE WHEN NEW.gross_cents < 0 THEN -1 ELSE 1 END
                     * ((2 * abs(NEW.gross_cents) * h + 10000 + h) / (2 * (10000 + h)));
    NEW.net_cents := NEW.gross_cents - NEW.tax_cents;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER expenses_complete_gross BEFORE INSERT ON expenses
  FOR EACH ROW EXECUTE FUNCTION velkor_expenses_complete_gross();

-- A person who moves the next due date starts a new day of month.
CREATE FUNCTION velkor_recurring_expenses_moved() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.next_due IS DISTINCT FROM OLD.next_due AND NOT (NEW.due_day IS DISTINCT FROM OLD.due_day)
     AND OLD.due_day IS NOT NULL THEN
    NEW.due_day := NULL;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER recurring_expenses_moved BEFORE UPDATE ON recurring_expenses
  FOR EACH ROW EXECUTE FUNCTION velkor_recurring_expenses_moved();

-- Unpaid expenses with a due date, by the server's day. tage_bis counts days with a
-- day number computed from the date's digits (days since year 0 of the proleptic
-- calendar), which both engines evaluate alike.
CREATE VIEW ausgaben_offen AS
SELECT z.*,
       CASE WHEN z.tage_bis < 0 THEN 'ueberfaellig' WHEN z.tage_bis = 0 THEN 'heute' ELSE 'offen' END AS faelligkeit
FROM (
  SELECT e.*,
    ((CAST(substr(e.faellig_am, 1, 4) AS integer) - CASE WHEN CAST(substr(e.faellig_am, 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) * 365
     + (CAST(substr(e.faellig_am, 1, 4) AS integer) - CASE WHEN CAST(substr(e.faellig_am, 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 4
     - (CAST(substr(e.faellig_am, 1, 4) AS integer) - CASE WHEN CAST(substr(e.faellig_am, 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 100
     + (CAST(substr(e.faellig_am, 1, 4) AS integer) - CASE WHEN CAST(substr(e.faellig_am, 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 400
     + (153 * (CASE WHEN CAST(substr(e.faellig_am, 6, 2) AS integer) > 2 THEN CAST(substr(e.faellig_am, 6, 2) AS integer) - 3
                    ELSE CAST(substr(e.faellig_am, 6, 2) AS integer) + 9 END) + 2) / 5
     + CAST(substr(e.faellig_am, 9, 2) AS integer))
    - ((CAST(substr(vk_today(), 1, 4) AS integer) - CASE WHEN CAST(substr(vk_today(), 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) * 365
     + (CAST(substr(vk_today(), 1, 4) AS integer) - CASE WHEN CAST(substr(vk_today(), 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 4
     - (CAST(substr(vk_today(), 1, 4) AS integer) - CASE WHEN CAST(substr(vk_today(), 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 100
     + (CAST(substr(vk_today(), 1, 4) AS integer) - CASE WHEN CAST(substr(vk_today(), 6, 2) AS integer) <= 2 THEN 1 ELSE 0 END) / 400
     + (153 * (CASE WHEN CAST(substr(vk_today(), 6, 2) AS integer) > 2 THEN CAST(substr(vk_today(), 6, 2) AS integer) - 3
                    ELSE CAST(substr(vk_today(), 6, 2) AS integer) + 9 END) + 2) / 5
     + CAST(substr(vk_today(), 9, 2) AS integer)) AS tage_bis
  FROM expenses e
  WHERE e.paid_on IS NULL AND e.faellig_am IS NOT NULL AND e.deleted_at IS NULL AND e.reverses_id IS NULL
    AND NOT EXISTS (SELECT 1 FROM expenses r WHERE r.reverses_id = e.id)
) z;

-- The starter chart every company gets (SKR03 numbers): debtors and creditors, the
-- §13b purchase account, the revenue accounts the DATEV export looks up by category
-- and the common expense accounts with their line of the EÜR form and the UStVA
-- figure of their input tax. The tax adviser adjusts it; nothing depends on a name
-- except entertainment, which is recognised by "bewirtung".
CREATE TABLE account_defaults (
  code text NOT NULL,
  name text NOT NULL,
  kind text NOT NULL,
  tax_category text,
  euer_line text,
  ustva_key text
);
INSERT INTO account_defaults (code, name, kind, tax_category, euer_line, ustva_key) VALUES
  ('1400', 'Forderungen aus Lieferungen und Leistungen', 'asset', NULL, NULL, NULL),
  ('1600', 'Verbindlichkeiten aus Lieferungen und Leistungen', 'liability', NULL, NULL, NULL),
  ('3123', 'Sonstige Leistungen eines im anderen EU-Land ansässigen Unternehmers 19 % VSt/USt', 'expense', 'reverse_charge', '29', '46'),
  ('3400', 'Wareneingang 19 % Vorsteuer', 'expense', 'standard', '27', '66'),
  ('3300', 'Wareneingang 7 % Vorsteuer', 'expense', 'reduced', '27', '66'),
  ('3425', 'Innergemeinschaftlicher Erwerb 19 % VSt/USt', 'expense', 'intra_community_acquisition', '27', '89'),
  ('4210', 'Miete', 'expense', NULL, '53', '66'),
  ('4360', 'Versicherungen', 'expense', 'exempt', '59', NULL),
  ('4500', 'Fahrzeugkosten', 'expense', 'standard', '68', '66'),
  ('4600', 'Werbekosten', 'expense', 'standard', '62', '66'),
  ('4650', 'Bewirtungskosten', 'expense', 'standard', '63', '66'),
  ('4670', 'Reisekosten Unternehmer', 'expense', 'standard', '44', '66'),
  ('4806', 'Wartungskosten für Hard- und Software', 'expense', 'standard', '60', '66'),
  ('4910', 'Porto', 'expense', 'exempt', '66', NULL),
  ('4920', 'Telefon und Internet', 'expense', 'standard', '43', '66'),
  ('4930', 'Bürobedarf', 'expense', 'standard', '61', '66'),
  ('4940', 'Zeitschriften, Bücher', 'expense', 'reduced', '61', '66'),
  ('4950', 'Rechts- und Beratungskosten', 'expense', 'standard', '47', '66'),
  ('4970', 'Nebenkosten des Geldverkehrs', 'expense', 'exempt', '66', NULL),
  ('4980', 'Sonstiger Betriebsbedarf', 'expense', 'standard', '66', '66'),
  ('8400', 'Erlöse 19 % USt', 'income', 'standard', '15', '81'),
  ('8300', 'Erlöse 7 % USt', 'income', 'reduced', '15', '86'),
  ('8120', 'Steuerfreie Umsätze § 4 Nr. 1a UStG (Ausfuhr)', 'income', 'zero', '14', '43'),
  ('8125', 'Steuerfreie innergemeinschaftliche Lieferungen § 4 Nr. 1b UStG', 'income', 'intra_community', '14', '41'),
  ('8195', 'Erlöse als Kleinunternehmer § 19 UStG', 'income', 'small_business', '12', NULL),
  ('8200', 'Erlöse steuerfrei (§ 4 Nr. 8 ff. UStG)', 'income', 'exempt', '14', '48'),
  ('8337', 'Erlöse aus Leistungen nach § 13b UStG', 'income', 'reverse_charge', '14', '60');

CREATE OR REPLACE FUNCTION "unternehmen_accounts_fn"() RETURNS trigger LANGUAGE plpgsql AS $velkor$
BEGIN
  INSERT INTO accounts (id, unternehmen_id, code, name, kind, tax_category, euer_line, ustva_key, active, created_at)
  SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
               substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
         new.id, code, name, kind, tax_category, euer_line, ustva_key, 1, new.created_at
  FROM account_defaults;

  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $velkor$;
CREATE OR REPLACE TRIGGER "unternehmen_accounts"  AFTER INSERT ON unternehmen
 FOR EACH ROW EXECUTE FUNCTION "unternehmen_accounts_fn"();
INSERT INTO accounts (id, unternehmen_id, code, name, kind, tax_category, euer_line, ustva_key, active, created_at)
SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
             substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
       u.id, d.code, d.name, d.kind, d.tax_category, d.euer_line, d.ustva_key, 1, u.created_at
FROM unternehmen u, account_defaults d;
