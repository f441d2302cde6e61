-- Outgoing documents of an area: drafts and finalised documents with their lines,
-- payments, relations, number ranges, dated tax rates, own kinds and fields and the
-- recurring invoices. A finalised document, its lines and its payments never change:
-- the triggers below refuse it for every route, so no code path can bypass it.

ALTER TABLE workspaces ADD COLUMN eigener_nummernkreis boolean NOT NULL DEFAULT 0 CHECK (eigener_nummernkreis IN (0, 1));
ALTER TABLE workspaces ADD COLUMN nummernkreis_praefix text
  CHECK (nummernkreis_praefix IS NULL OR (length(nummernkreis_praefix) BETWEEN 1 AND 8
         AND nummernkreis_praefix NOT GLOB '*[^A-Z0-9]*'));

CREATE TABLE documents_fin (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  doc_type text NOT NULL CHECK (length(doc_type) BETWEEN 1 AND 40),
  status text NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'finalized')),
  number text,
  contact_id uuid REFERENCES contacts (id),
  company_id uuid REFERENCES companies (id),
  recipient jsonb NOT NULL DEFAULT '{}',
  issuer jsonb NOT NULL DEFAULT '{}',
  issue_date date,
  delivery_date date,
  due_date date,
  intro text,
  outro text,
  payment_terms text,
  custom_fields jsonb NOT NULL DEFAULT '{}',
  design jsonb NOT NULL DEFAULT '{}',
  currency text NOT NULL DEFAULT 'EUR' CHECK (currency = 'EUR'),
  total_net_cents bigint NOT NULL DEFAULT 0,
  total_tax_cents bigint NOT NULL DEFAULT 0,
  total_gross_cents bigint NOT NULL DEFAULT 0,
  tax_groups jsonb NOT NULL DEFAULT '[]',
  legal_notes jsonb NOT NULL DEFAULT '[]',
  finalized_at timestamptz,
  hash text,
  prev_hash text,
  chain_seq bigint,
  cancels_id uuid REFERENCES documents_fin (id),
  is_cancelled boolean NOT NULL DEFAULT 0 CHECK (is_cancelled IN (0, 1)),
  cancelled_by_number text,
  dunning_level integer NOT NULL DEFAULT 0,
  recurring_id uuid,
  recurring_run date,
  created_at timestamptz NOT NULL,
  updated_at timestamptz
);
CREATE INDEX documents_fin_list ON documents_fin (workspace_id, doc_type, created_at);
CREATE UNIQUE INDEX documents_fin_chain ON documents_fin (workspace_id, chain_seq) WHERE chain_seq IS NOT NULL;
CREATE UNIQUE INDEX documents_fin_cancels ON documents_fin (cancels_id) WHERE cancels_id IS NOT NULL;
-- A subscription makes at most one document per run date, however often its job restarts.
CREATE UNIQUE INDEX documents_fin_recurring ON documents_fin (recurring_id, recurring_run) WHERE recurring_id IS NOT NULL;

CREATE TABLE document_items (
  id uuid PRIMARY KEY,
  workspace_id uuid REFERENCES workspaces (id),
  document_id uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  position integer NOT NULL DEFAULT 0 CHECK (position >= 0),
  description text NOT NULL DEFAULT '',
  quantity numeric NOT NULL DEFAULT 1 CHECK (quantity > 0),
  unit text NOT NULL DEFAULT 'Stück',
  unit_price_net_cents bigint NOT NULL DEFAULT 0,
  discount_percent numeric NOT NULL DEFAULT 0 CHECK (discount_percent BETWEEN 0 AND 100),
  tax_category text NOT NULL DEFAULT 'standard' CHECK (tax_category IN
    ('standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business')),
  line_net_cents bigint NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL,
  updated_at timestamptz
);
CREATE INDEX document_items_document ON document_items (document_id, position);

CREATE TABLE payments (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  document_id uuid NOT NULL REFERENCES documents_fin (id),
  amount_cents bigint NOT NULL CHECK (amount_cents > 0),
  paid_on date NOT NULL,
  created_at timestamptz NOT NULL
);
CREATE INDEX payments_document ON payments (document_id);

CREATE TABLE document_relations (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  from_id uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  to_id uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  kind text NOT NULL,
  created_at timestamptz NOT NULL
);
CREATE INDEX document_relations_to ON document_relations (to_id, kind);

-- The head of an area's hash chain: locked by each finalisation, so that two
-- finalisations never link to the same predecessor.
CREATE TABLE document_chains (
  workspace_id uuid PRIMARY KEY REFERENCES workspaces (id),
  last_seq bigint NOT NULL DEFAULT 0,
  last_hash text
);

-- Ranges of the company (bereich_id null) or of one area with its own range.
CREATE TABLE number_ranges (
  id uuid PRIMARY KEY,
  workspace_id uuid REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  bereich_id uuid REFERENCES workspaces (id),
  doc_type text NOT NULL,
  year integer NOT NULL CHECK (year BETWEEN 2000 AND 2999),
  pattern text NOT NULL,
  current_value bigint NOT NULL DEFAULT 0 CHECK (current_value >= 0),
  startwert bigint NOT NULL DEFAULT 0 CHECK (startwert >= 0),
  created_at timestamptz NOT NULL,
  updated_at timestamptz
);
CREATE UNIQUE INDEX number_ranges_company ON number_ranges (unternehmen_id, doc_type, year) WHERE bereich_id IS NULL;
CREATE UNIQUE INDEX number_ranges_area ON number_ranges (bereich_id, doc_type, year) WHERE bereich_id IS NOT NULL;

CREATE TABLE tax_rates (
  id uuid PRIMARY KEY,
  workspace_id uuid REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  category text NOT NULL CHECK (category IN
    ('standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business')),
  rate numeric NOT NULL CHECK (rate >= 0 AND rate <= 100),
  valid_from date NOT NULL,
  valid_to date,
  label text NOT NULL,
  note text,
  created_at timestamptz,
  updated_at timestamptz
);
CREATE INDEX tax_rates_company ON tax_rates (unternehmen_id, category, valid_from);

CREATE TABLE document_types (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  key text NOT NULL,
  label text NOT NULL CHECK (length(trim(label)) > 0),
  plural text,
  number_pattern text NOT NULL DEFAULT 'DOC-{YYYY}-{NNNN}',
  sort integer NOT NULL DEFAULT 0,
  active boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at timestamptz NOT NULL,
  updated_at timestamptz,
  UNIQUE (workspace_id, key)
);

CREATE TABLE document_fields (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  doc_type text NOT NULL,
  key text NOT NULL,
  label text NOT NULL CHECK (length(trim(label)) > 0),
  field_type text NOT NULL DEFAULT 'text' CHECK (field_type IN ('text', 'multiline', 'number', 'date', 'select')),
  options jsonb NOT NULL DEFAULT '[]',
  required boolean NOT NULL DEFAULT 0 CHECK (required IN (0, 1)),
  sort integer NOT NULL DEFAULT 0,
  active boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at timestamptz NOT NULL,
  updated_at timestamptz,
  UNIQUE (workspace_id, doc_type, key)
);

CREATE TABLE recurring_invoices (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  contact_id uuid REFERENCES contacts (id),
  company_id uuid REFERENCES companies (id),
  template jsonb NOT NULL DEFAULT '[]',
  interval_months integer NOT NULL DEFAULT 1 CHECK (interval_months >= 1),
  next_run date NOT NULL,
  ends_on date,
  auto_finalize boolean NOT NULL DEFAULT 0 CHECK (auto_finalize IN (0, 1)),
  auto_send boolean NOT NULL DEFAULT 0 CHECK (auto_send IN (0, 1) AND (auto_send = 0 OR auto_finalize = 1)),
  active boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  last_run_at timestamptz,
  last_error text,
  created_at timestamptz NOT NULL,
  updated_at timestamptz
);
CREATE INDEX recurring_invoices_due ON recurring_invoices (active, next_run);

-- The list's view: paid and open amounts, the due date (the company's default payment
-- days when empty) and the effective status. Mirrors commerce/documents/payment_state.
CREATE VIEW documents_view AS
SELECT y.*,
       CASE WHEN y.status <> 'finalized' THEN 'draft'
            WHEN y.is_cancelled = 1 THEN 'cancelled'
            WHEN y.open_cents <= 0 THEN 'paid'
            WHEN y.due_on IS NOT NULL AND date('now', 'localtime') > y.due_on THEN 'overdue'
            WHEN y.paid_cents > 0 THEN 'partial'
            ELSE 'open' END AS effective_status
FROM (
  SELECT x.*,
         CASE WHEN x.status <> 'finalized' OR x.is_cancelled = 1 THEN 0
              ELSE max(x.total_gross_cents - x.paid_cents, 0) END AS open_cents
  FROM (
    SELECT d.*,
           coalesce((SELECT sum(p.amount_cents) FROM payments p WHERE p.document_id = d.id), 0) AS paid_cents,
           coalesce(d.due_date, CASE WHEN d.issue_date IS NULL THEN NULL ELSE
             date(d.issue_date, '+' || coalesce((SELECT u.default_payment_days FROM workspaces w
               JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = d.workspace_id), 14) || ' days') END) AS due_on
    FROM documents_fin d
  ) x
) y;

-- Immutability of finalised documents. Only the dunning level, the cancellation mark
-- (set once, by the cancellation document that refers to it) and updated_at change.
CREATE TRIGGER documents_fin_frozen BEFORE UPDATE ON documents_fin
WHEN old.status = 'finalized' AND (
  new.id IS NOT old.id OR new.workspace_id IS NOT old.workspace_id OR new.doc_type IS NOT old.doc_type
  OR new.status IS NOT old.status OR new.number IS NOT old.number OR new.contact_id IS NOT old.contact_id
  OR new.company_id IS NOT old.company_id OR new.recipient IS NOT old.recipient OR new.issuer IS NOT old.issuer
  OR new.issue_date IS NOT old.issue_date OR new.delivery_date IS NOT old.delivery_date
  OR new.due_date IS NOT old.due_date OR new.intro IS NOT old.intro OR new.outro IS NOT old.outro
  OR new.payment_terms IS NOT old.payment_terms OR new.custom_fields IS NOT old.custom_fields
  OR new.design IS NOT old.design OR new.currency IS NOT old.currency
  OR new.total_net_cents IS NOT old.total_net_cents OR new.total_tax_cents IS NOT old.total_tax_cents
  OR new.total_gross_cents IS NOT old.total_gross_cents OR new.tax_groups IS NOT old.tax_groups
  OR new.legal_notes IS NOT old.legal_notes OR new.finalized_at IS NOT old.finalized_at
  OR new.hash IS NOT old.hash OR new.prev_hash IS NOT old.prev_hash OR new.chain_seq IS NOT old.chain_seq
  OR new.cancels_id IS NOT old.cancels_id OR new.recurring_id IS NOT old.recurring_id
  OR new.recurring_run IS NOT old.recurring_run OR new.created_at IS NOT old.created_at
  OR ((new.is_cancelled IS NOT old.is_cancelled OR new.cancelled_by_number IS NOT old.cancelled_by_number)
      AND (old.is_cancelled = 1 OR new.is_cancelled <> 1 OR NOT EXISTS (SELECT 1 FROM documents_fin c
           WHERE c.cancels_id = old.id AND c.status = 'finalized' AND c.number IS new.cancelled_by_number))))
BEGIN
  SELECT RAISE(ABORT, 'Dieser Beleg ist finalisiert und lässt sich nicht mehr ändern — Korrektur nur per Storno.');
END;
CREATE TRIGGER documents_fin_keep BEFORE DELETE ON documents_fin WHEN old.status = 'finalized'
BEGIN
  SELECT RAISE(ABORT, 'Finalisierte Belege werden nie gelöscht — Korrektur nur per Storno.');
END;

CREATE TRIGGER document_items_frozen_ins BEFORE INSERT ON document_items
WHEN (SELECT status FROM documents_fin WHERE id = new.document_id) = 'finalized'
BEGIN
  SELECT RAISE(ABORT, 'Die Positionen eines finalisierten Belegs lassen sich nicht mehr ändern.');
END;
CREATE TRIGGER document_items_frozen_upd BEFORE UPDATE ON document_items
WHEN (SELECT status FROM documents_fin WHERE id = old.document_id) = 'finalized'
  OR (SELECT status FROM documents_fin WHERE id = new.document_id) = 'finalized'
BEGIN
  SELECT RAISE(ABORT, 'Die Positionen eines finalisierten Belegs lassen sich nicht mehr ändern.');
END;
CREATE TRIGGER document_items_frozen_del BEFORE DELETE ON document_items
WHEN (SELECT status FROM documents_fin WHERE id = old.document_id) = 'finalized'
BEGIN
  SELECT RAISE(ABORT, 'Die Positionen eines finalisierten Belegs lassen sich nicht mehr ändern.');
END;

CREATE TRIGGER payments_only_finalized BEFORE INSERT ON payments
WHEN NOT EXISTS (SELECT 1 FROM documents_fin WHERE id = new.document_id AND status = 'finalized' AND is_cancelled = 0
                 AND workspace_id = new.workspace_id)
BEGIN
  SELECT RAISE(ABORT, 'Zahlungen gibt es nur zu finalisierten, nicht stornierten Belegen dieses Bereichs.');
END;
CREATE TRIGGER payments_frozen_upd BEFORE UPDATE ON payments
BEGIN
  SELECT RAISE(ABORT, 'Eine gebuchte Zahlung lässt sich nicht mehr ändern.');
END;
CREATE TRIGGER payments_frozen_del BEFORE DELETE ON payments
BEGIN
  SELECT RAISE(ABORT, 'Eine gebuchte Zahlung lässt sich nicht mehr löschen.');
END;

-- Counters only go up; the offset is fixed once a number was issued.
CREATE TRIGGER number_ranges_counter BEFORE UPDATE ON number_ranges
WHEN new.current_value < old.current_value
BEGIN
  SELECT RAISE(ABORT, 'Der Zähler lässt sich nur erhöhen — ihn zu senken würde doppelte Belegnummern erzeugen und ist nach GoBD unzulässig.');
END;
CREATE TRIGGER number_ranges_startwert BEFORE UPDATE ON number_ranges
WHEN new.startwert IS NOT old.startwert AND old.current_value > 0
BEGIN
  SELECT RAISE(ABORT, 'Nicht mehr änderbar — in diesem Kreis wurde bereits eine Nummer vergeben.');
END;

-- An own range needs a prefix, and a prefix under which numbers were issued stays.
CREATE TRIGGER workspaces_range_prefix BEFORE UPDATE ON workspaces
WHEN new.eigener_nummernkreis = 1 AND coalesce(new.nummernkreis_praefix, '') = ''
BEGIN
  SELECT RAISE(ABORT, 'Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das Unternehmen.');
END;
CREATE TRIGGER workspaces_range_prefix_locked BEFORE UPDATE ON workspaces
WHEN new.nummernkreis_praefix IS NOT old.nummernkreis_praefix
  AND EXISTS (SELECT 1 FROM number_ranges WHERE bereich_id = old.id AND current_value > 0)
BEGIN
  SELECT RAISE(ABORT, 'Das Kürzel lässt sich nicht mehr ändern — unter dem bisherigen Kürzel wurden bereits Nummern vergeben.');
END;

-- Every company starts with the German VAT rates and their history (the reduction of
-- the second half of 2020 included), so that a service of 2020 gets 16 %.
CREATE TABLE tax_rate_defaults (
  category text NOT NULL,
  rate numeric NOT NULL,
  valid_from date NOT NULL,
  valid_to date,
  label text NOT NULL,
  note text
);
INSERT INTO tax_rate_defaults (category, rate, valid_from, valid_to, label, note) VALUES
  ('standard', 19, '2007-01-01', '2020-06-30', 'Regelsteuersatz', NULL),
  ('standard', 16, '2020-07-01', '2020-12-31', 'Regelsteuersatz (befristet gesenkt)', NULL),
  ('standard', 19, '2021-01-01', NULL, 'Regelsteuersatz', NULL),
  ('reduced', 7, '2007-01-01', '2020-06-30', 'Ermäßigt', NULL),
  ('reduced', 5, '2020-07-01', '2020-12-31', 'Ermäßigt (befristet gesenkt)', NULL),
  ('reduced', 7, '2021-01-01', NULL, 'Ermäßigt', NULL),
  ('zero', 0, '2007-01-01', NULL, 'Steuerfreie Ausfuhr', 'Steuerfreie Ausfuhrlieferung (§ 4 Nr. 1 Buchst. a i. V. m. § 6 UStG).'),
  ('exempt', 0, '2007-01-01', NULL, 'Steuerfrei (§4)', 'Steuerfreie Leistung nach § 4 UStG.'),
  ('reverse_charge', 0, '2007-01-01', NULL, 'Reverse Charge (§13b)', 'Steuerschuldnerschaft des Leistungsempfängers (§ 13b UStG).'),
  ('intra_community', 0, '2007-01-01', NULL, 'Innergemeinschaftlich', 'Steuerfreie innergemeinschaftliche Lieferung (§ 4 Nr. 1 Buchst. b i. V. m. § 6a UStG).');

CREATE TRIGGER unternehmen_tax_rates AFTER INSERT ON unternehmen
BEGIN
  INSERT INTO tax_rates (id, unternehmen_id, category, rate, valid_from, valid_to, label, note, created_at)
  SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
               substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
         new.id, category, rate, valid_from, valid_to, label, note, new.created_at
  FROM tax_rate_defaults;
END;
INSERT INTO tax_rates (id, unternehmen_id, category, rate, valid_from, valid_to, label, note, created_at)
SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
             substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
       u.id, t.category, t.rate, t.valid_from, t.valid_to, t.label, t.note, u.created_at
FROM unternehmen u, tax_rate_defaults t;

-- Search index: number (or "Entwurf") and recipient.
CREATE TRIGGER documents_search_ai AFTER INSERT ON documents_fin BEGIN
  DELETE FROM search_entries WHERE entity_type = 'document' AND entity_id = new.id;
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  VALUES ('document', new.id, new.workspace_id, (SELECT unternehmen_id FROM workspaces WHERE id = new.workspace_id),
          'invoices', coalesce(new.number, 'Entwurf'),
          coalesce(json_extract(new.recipient, '$.company'), json_extract(new.recipient, '$.name'),
                   (SELECT name FROM companies WHERE id = new.company_id),
                   (SELECT trim(coalesce(first_name, '') || ' ' || coalesce(last_name, '')) FROM contacts WHERE id = new.contact_id)),
          new.doc_type);
END;
CREATE TRIGGER documents_search_au AFTER UPDATE ON documents_fin BEGIN
  DELETE FROM search_entries WHERE entity_type = 'document' AND entity_id = old.id;
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  VALUES ('document', new.id, new.workspace_id, (SELECT unternehmen_id FROM workspaces WHERE id = new.workspace_id),
          'invoices', coalesce(new.number, 'Entwurf'),
          coalesce(json_extract(new.recipient, '$.company'), json_extract(new.recipient, '$.name'),
                   (SELECT name FROM companies WHERE id = new.company_id),
                   (SELECT trim(coalesce(first_name, '') || ' ' || coalesce(last_name, '')) FROM contacts WHERE id = new.contact_id)),
          new.doc_type);
END;
CREATE TRIGGER documents_search_ad AFTER DELETE ON documents_fin BEGIN
  DELETE FROM search_entries WHERE entity_type = 'document' AND entity_id = old.id;
END;

-- A new document starts with today's date and the company's payment terms.
CREATE TRIGGER documents_defaults AFTER INSERT ON documents_fin
WHEN new.issue_date IS NULL OR new.payment_terms IS NULL
BEGIN
  UPDATE documents_fin SET issue_date = coalesce(issue_date, date('now', 'localtime')),
    payment_terms = coalesce(payment_terms, (SELECT u.default_payment_terms FROM workspaces w
                                             JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = new.workspace_id))
  WHERE id = new.id;
END;
