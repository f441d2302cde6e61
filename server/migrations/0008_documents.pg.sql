-- PostgreSQL twin of 0008_documents.sql: the same tables; triggers in PL/pgSQL.
-- Outgoing documents of an area: drafts and finalised documents with their lines,
-- payments, relations, number ranges, dated tax rates, own kinds and fields and the
-- recurring invoices. A finalised document, its lines and its payments never change:
-- the triggers below refuse it for every route, so no code path can bypass it.

ALTER TABLE workspaces ADD COLUMN eigener_nummernkreis vk_boolean NOT NULL DEFAULT 0 CHECK (eigener_nummernkreis IN (0, 1));
ALTER TABLE workspaces ADD COLUMN nummernkreis_praefix text
  CHECK (nummernkreis_praefix IS NULL OR (length(nummernkreis_praefix) BETWEEN 1 AND 8
         AND nummernkreis_praefix ~ '^[A-Z0-9]+$'));

CREATE TABLE documents_fin (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  doc_type text NOT NULL CHECK (length(doc_type) BETWEEN 1 AND 40),
  status text NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'finalized')),
  number text,
  contact_id vk_uuid REFERENCES contacts (id),
  company_id vk_uuid REFERENCES companies (id),
  recipient vk_json NOT NULL DEFAULT '{}',
  issuer vk_json NOT NULL DEFAULT '{}',
  issue_date vk_date,
  delivery_date vk_date,
  due_date vk_date,
  intro text,
  outro text,
  payment_terms text,
  custom_fields vk_json NOT NULL DEFAULT '{}',
  design vk_json NOT NULL DEFAULT '{}',
  currency text NOT NULL DEFAULT 'EUR' CHECK (currency = 'EUR'),
  total_net_cents bigint NOT NULL DEFAULT 0,
  total_tax_cents bigint NOT NULL DEFAULT 0,
  total_gross_cents bigint NOT NULL DEFAULT 0,
  tax_groups vk_json NOT NULL DEFAULT '[]',
  legal_notes vk_json NOT NULL DEFAULT '[]',
  finalized_at vk_timestamptz,
  hash text,
  prev_hash text,
  chain_seq bigint,
  cancels_id vk_uuid REFERENCES documents_fin (id),
  is_cancelled vk_boolean NOT NULL DEFAULT 0 CHECK (is_cancelled IN (0, 1)),
  cancelled_by_number text,
  dunning_level integer NOT NULL DEFAULT 0,
  recurring_id vk_uuid,
  recurring_run vk_date,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE INDEX documents_fin_list ON documents_fin (workspace_id, doc_type, created_at);
CREATE UNIQUE INDEX documents_fin_chain ON documents_fin (workspace_id, chain_seq) WHERE chain_seq IS NOT NULL;
CREATE UNIQUE INDEX documents_fin_cancels ON documents_fin (cancels_id) WHERE cancels_id IS NOT NULL;
-- A subscription makes at most one document per run date, however often its job restarts.
CREATE UNIQUE INDEX documents_fin_recurring ON documents_fin (recurring_id, recurring_run) WHERE recurring_id IS NOT NULL;

CREATE TABLE document_items (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid REFERENCES workspaces (id),
  document_id vk_uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  position integer NOT NULL DEFAULT 0 CHECK (position >= 0),
  description text NOT NULL DEFAULT '',
  quantity numeric NOT NULL DEFAULT 1 CHECK (quantity > 0),
  unit text NOT NULL DEFAULT 'Stück',
  unit_price_net_cents bigint NOT NULL DEFAULT 0,
  discount_percent numeric NOT NULL DEFAULT 0 CHECK (discount_percent BETWEEN 0 AND 100),
  tax_category text NOT NULL DEFAULT 'standard' CHECK (tax_category IN
    ('standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business')),
  line_net_cents bigint NOT NULL DEFAULT 0,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE INDEX document_items_document ON document_items (document_id, position);

CREATE TABLE payments (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  document_id vk_uuid NOT NULL REFERENCES documents_fin (id),
  amount_cents bigint NOT NULL CHECK (amount_cents > 0),
  paid_on vk_date NOT NULL,
  created_at vk_timestamptz NOT NULL
);
CREATE INDEX payments_document ON payments (document_id);

CREATE TABLE document_relations (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  from_id vk_uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  to_id vk_uuid NOT NULL REFERENCES documents_fin (id) ON DELETE CASCADE,
  kind text NOT NULL,
  created_at vk_timestamptz NOT NULL
);
CREATE INDEX document_relations_to ON document_relations (to_id, kind);

-- The head of an area's hash chain: locked by each finalisation, so that two
-- finalisations never link to the same predecessor.
CREATE TABLE document_chains (
  workspace_id vk_uuid PRIMARY KEY REFERENCES workspaces (id),
  last_seq bigint NOT NULL DEFAULT 0,
  last_hash text
);

-- Ranges of the company (bereich_id null) or of one area with its own range.
CREATE TABLE number_ranges (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid REFERENCES workspaces (id),
  unternehmen_id vk_uuid REFERENCES unternehmen (id),
  bereich_id vk_uuid REFERENCES workspaces (id),
  doc_type text NOT NULL,
  year integer NOT NULL CHECK (year BETWEEN 2000 AND 2999),
  pattern text NOT NULL,
  current_value bigint NOT NULL DEFAULT 0 CHECK (current_value >= 0),
  startwert bigint NOT NULL DEFAULT 0 CHECK (startwert >= 0),
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE UNIQUE INDEX number_ranges_company ON number_ranges (unternehmen_id, doc_type, year) WHERE bereich_id IS NULL;
CREATE UNIQUE INDEX number_ranges_area ON number_ranges (bereich_id, doc_type, year) WHERE bereich_id IS NOT NULL;

CREATE TABLE tax_rates (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid REFERENCES workspaces (id),
  unternehmen_id vk_uuid REFERENCES unternehmen (id),
  category text NOT NULL CHECK (category IN
    ('standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business')),
  rate numeric NOT NULL CHECK (rate >= 0 AND rate <= 100),
  valid_from vk_date NOT NULL,
  valid_to vk_date,
  label text NOT NULL,
  note text,
  created_at vk_timestamptz,
  updated_at vk_timestamptz
);
CREATE INDEX tax_rates_company ON tax_rates (unternehmen_id, category, valid_from);

CREATE TABLE document_types (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  key text NOT NULL,
  label text NOT NULL CHECK (length(trim(label)) > 0),
  plural text,
  number_pattern text NOT NULL DEFAULT 'DOC-{YYYY}-{NNNN}',
  sort integer NOT NULL DEFAULT 0,
  active vk_boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz,
  UNIQUE (workspace_id, key)
);

CREATE TABLE document_fields (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  doc_type text NOT NULL,
  key text NOT NULL,
  label text NOT NULL CHECK (length(trim(label)) > 0),
  field_type text NOT NULL DEFAULT 'text' CHECK (field_type IN ('text', 'multiline', 'number', 'date', 'select')),
  options vk_json NOT NULL DEFAULT '[]',
  required vk_boolean NOT NULL DEFAULT 0 CHECK (required IN (0, 1)),
  sort integer NOT NULL DEFAULT 0,
  active vk_boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz,
  UNIQUE (workspace_id, doc_type, key)
);

CREATE TABLE recurring_invoices (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  contact_id vk_uuid REFERENCES contacts (id),
  company_id vk_uuid REFERENCES companies (id),
  template vk_json NOT NULL DEFAULT '[]',
  interval_months integer NOT NULL DEFAULT 1 CHECK (interval_months >= 1),
  next_run vk_date NOT NULL,
  ends_on vk_date,
  auto_finalize vk_boolean NOT NULL DEFAULT 0 CHECK (auto_finalize IN (0, 1)),
  auto_send vk_boolean NOT NULL DEFAULT 0 CHECK (auto_send IN (0, 1) AND (auto_send = 0 OR auto_finalize = 1)),
  active vk_boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  last_run_at vk_timestamptz,
  last_error text,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz
);
CREATE INDEX recurring_invoices_due ON recurring_invoices (active, next_run);

-- The list's view: paid and open amounts, the due date (the company's default payment
-- days when empty) and the effective status. Mirrors commerce/documents/payment_state.
CREATE VIEW documents_view AS
SELECT y.*,
       CASE WHEN y.status <> 'finalized' THEN 'draft'
            WHEN y.is_cancelled = 1 THEN 'cancelled'
            WHEN y.open_cents <= 0 THEN 'paid'
            WHEN y.due_on IS NOT NULL AND to_char(localtimestamp, 'YYYY-MM-DD') > y.due_on THEN 'overdue'
            WHEN y.paid_cents > 0 THEN 'partial'
            ELSE 'open' END AS effective_status
FROM (
  SELECT x.*,
         CASE WHEN x.status <> 'finalized' OR x.is_cancelled = 1 THEN 0::bigint
              ELSE greatest(x.total_gross_cents - x.paid_cents, 0)::bigint END AS open_cents
  FROM (
    SELECT d.*,
           coalesce((SELECT sum(p.amount_cents) FROM payments p WHERE p.document_id = d.id), 0)::bigint AS paid_cents,
           coalesce(d.due_date::text, CASE WHEN d.issue_date IS NULL THEN NULL ELSE
             to_char(d.issue_date::date + coalesce((SELECT u.default_payment_days FROM workspaces w
               JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = d.workspace_id), 14), 'YYYY-MM-DD') END) AS due_on
    FROM documents_fin d
  ) x
) y;

-- Immutability of finalised documents. Only the dunning level, the cancellation mark
-- (set once, by the cancellation document that refers to it) and updated_at change.
CREATE FUNCTION velkor_documents_frozen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    IF OLD.status = 'finalized' THEN
      RAISE EXCEPTION 'Finalisierte Belege werden nie gelöscht — Korrektur nur per Storno.' USING ERRCODE = '42501';
    END IF;
    RETURN OLD;
  END IF;
  IF OLD.status = 'finalized' THEN
    IF (to_jsonb(NEW) - 'dunning_level' - 'updated_at' - 'is_cancelled' - 'cancelled_by_number')
       IS DISTINCT FROM (to_jsonb(OLD) - 'dunning_level' - 'updated_at' - 'is_cancelled' - 'cancelled_by_number')
       OR ((NEW.is_cancelled IS DISTINCT FROM OLD.is_cancelled OR NEW.cancelled_by_number IS DISTINCT FROM OLD.cancelled_by_number)
           AND (OLD.is_cancelled = 1 OR NEW.is_cancelled <> 1 OR NOT EXISTS (SELECT 1 FROM documents_fin c
                WHERE c.cancels_id = OLD.id AND c.status = 'finalized' AND c.number IS NOT DISTINCT FROM NEW.cancelled_by_number))) THEN
      RAISE EXCEPTION 'Dieser Beleg ist finalisiert und lässt sich nicht mehr ändern — Korrektur nur per Storno.' USING ERRCODE = '42501';
    END IF;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER documents_fin_frozen BEFORE UPDATE OR DELETE ON documents_fin
  FOR EACH ROW EXECUTE FUNCTION velkor_documents_frozen();

CREATE FUNCTION velkor_document_items_frozen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF (TG_OP <> 'INSERT' AND EXISTS (SELECT 1 FROM documents_fin WHERE id = OLD.document_id AND status = 'finalized'))
     OR (TG_OP <> 'DELETE' AND EXISTS (SELECT 1 FROM documents_fin WHERE id = NEW.document_id AND status = 'finalized')) THEN
    RAISE EXCEPTION 'Die Positionen eines finalisierten Belegs lassen sich nicht mehr ändern.' USING ERRCODE = '42501';
  END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER document_items_frozen BEFORE INSERT OR UPDATE OR DELETE ON document_items
  FOR EACH ROW EXECUTE FUNCTION velkor_document_items_frozen();

CREATE FUNCTION velkor_payments_frozen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    RAISE EXCEPTION 'Eine gebuchte Zahlung lässt sich nicht mehr ändern.' USING ERRCODE = '42501';
  ELSIF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'Eine gebuchte Zahlung lässt sich nicht mehr löschen.' USING ERRCODE = '42501';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM documents_fin WHERE id = NEW.document_id AND status = 'finalized' AND is_cancelled = 0
                 AND workspace_id = NEW.workspace_id) THEN
    RAISE EXCEPTION 'Zahlungen gibt es nur zu finalisierten, nicht stornierten Belegen dieses Bereichs.' USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER payments_frozen BEFORE INSERT OR UPDATE OR DELETE ON payments
  FOR EACH ROW EXECUTE FUNCTION velkor_payments_frozen();

-- Counters only go up; the offset is fixed once a number was issued.
CREATE FUNCTION velkor_number_ranges_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.current_value < OLD.current_value THEN
    RAISE EXCEPTION 'Der Zähler lässt sich nur erhöhen — ihn zu senken würde doppelte Belegnummern erzeugen und ist nach GoBD unzulässig.' USING ERRCODE = 'P0001';
  END IF;
  IF NEW.startwert IS DISTINCT FROM OLD.startwert AND OLD.current_value > 0 THEN
    RAISE EXCEPTION 'Nicht mehr änderbar — in diesem Kreis wurde bereits eine Nummer vergeben.' USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER number_ranges_guard BEFORE UPDATE ON number_ranges
  FOR EACH ROW EXECUTE FUNCTION velkor_number_ranges_guard();

-- An own range needs a prefix, and a prefix under which numbers were issued stays.
CREATE FUNCTION velkor_workspaces_range_prefix() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.eigener_nummernkreis = 1 AND coalesce(NEW.nummernkreis_praefix, '') = '' THEN
    RAISE EXCEPTION 'Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das Unternehmen.' USING ERRCODE = 'P0001';
  END IF;
  IF NEW.nummernkreis_praefix IS DISTINCT FROM OLD.nummernkreis_praefix
     AND EXISTS (SELECT 1 FROM number_ranges WHERE bereich_id = OLD.id AND current_value > 0) THEN
    RAISE EXCEPTION 'Das Kürzel lässt sich nicht mehr ändern — unter dem bisherigen Kürzel wurden bereits Nummern vergeben.' USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER workspaces_range_prefix BEFORE UPDATE ON workspaces
  FOR EACH ROW EXECUTE FUNCTION velkor_workspaces_range_prefix();

-- Every company starts with the German VAT rates and their history (the reduction of
-- the second half of 2020 included), so that a service of 2020 gets 16 %.
CREATE TABLE tax_rate_defaults (
  category text NOT NULL,
  rate numeric NOT NULL,
  valid_from vk_date NOT NULL,
  valid_to vk_date,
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

CREATE FUNCTION velkor_unternehmen_tax_rates() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO tax_rates (id, unternehmen_id, category, rate, valid_from, valid_to, label, note, created_at)
  SELECT gen_random_uuid()::text, NEW.id, category, rate, valid_from, valid_to, label, note, NEW.created_at
  FROM tax_rate_defaults;
  RETURN NULL;
END $$;
CREATE TRIGGER unternehmen_tax_rates AFTER INSERT ON unternehmen
  FOR EACH ROW EXECUTE FUNCTION velkor_unternehmen_tax_rates();
INSERT INTO tax_rates (id, unternehmen_id, category, rate, valid_from, valid_to, label, note, created_at)
SELECT gen_random_uuid()::text, u.id, t.category, t.rate, t.valid_from, t.valid_to, t.label, t.note, u.created_at
FROM unternehmen u, tax_rate_defaults t;

-- Search index: number (or "Entwurf") and recipient.
CREATE FUNCTION velkor_documents_search() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM search_entries WHERE entity_type = 'document' AND entity_id = OLD.id;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
    VALUES ('document', NEW.id, NEW.workspace_id, (SELECT unternehmen_id FROM workspaces WHERE id = NEW.workspace_id),
            'invoices', coalesce(NEW.number, 'Entwurf'),
            coalesce(NEW.recipient::jsonb ->> 'company', NEW.recipient::jsonb ->> 'name',
                     (SELECT name FROM companies WHERE id = NEW.company_id),
                     (SELECT trim(coalesce(first_name, '') || ' ' || coalesce(last_name, '')) FROM contacts WHERE id = NEW.contact_id)),
            NEW.doc_type);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER documents_search AFTER INSERT OR UPDATE OR DELETE ON documents_fin
  FOR EACH ROW EXECUTE FUNCTION velkor_documents_search();

-- A new document starts with today's date and the company's payment terms.
CREATE FUNCTION velkor_documents_defaults() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.issue_date IS NULL THEN NEW.issue_date := to_char(localtimestamp, 'YYYY-MM-DD'); END IF;
  IF NEW.payment_terms IS NULL THEN
    NEW.payment_terms := (SELECT u.default_payment_terms FROM workspaces w JOIN unternehmen u ON u.id = w.unternehmen_id
                          WHERE w.id = NEW.workspace_id);
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER documents_defaults BEFORE INSERT ON documents_fin
  FOR EACH ROW EXECUTE FUNCTION velkor_documents_defaults();
