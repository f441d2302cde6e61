-- Payments are corrected, never deleted: a wrong booking gets a counter-booking, a
-- negative payment that names the one it reverses and why. Each payment records who
-- booked it, and a payment above the open amount is only booked when the person
-- confirmed the overpayment. SQLite cannot change a CHECK in place, so the table is
-- built anew with its rows; its triggers and the list's view come back below.

DROP VIEW documents_view;

-- Who made a draft: members discard their own drafts; who may finalise, any.
ALTER TABLE documents_fin ADD COLUMN user_id uuid;
UPDATE roles SET permissions =
  '{"crm":["*"],"projects":["*"],"documents":["*"],"calendar":["*"],"mail":["*"],"commerce":["view"],"expenses":["view","create","edit"],"invoices":["view","create","edit","delete"],"automations":["view"],"settings":["view"]}'
WHERE id = '00000000-0000-4000-8000-000000000003' AND is_system = 1;

CREATE TABLE payments_new (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  document_id uuid NOT NULL REFERENCES documents_fin (id),
  amount_cents bigint NOT NULL,
  paid_on date NOT NULL,
  user_id uuid,
  corrects_id uuid REFERENCES payments_new (id),
  grund text,
  ueberzahlung_bestaetigt boolean NOT NULL DEFAULT 0 CHECK (ueberzahlung_bestaetigt IN (0, 1)),
  created_at timestamptz NOT NULL,
  CHECK ((corrects_id IS NULL AND amount_cents > 0)
         OR (corrects_id IS NOT NULL AND amount_cents < 0 AND length(trim(coalesce(grund, ''))) > 0))
);
INSERT INTO payments_new (id, workspace_id, document_id, amount_cents, paid_on, created_at)
  SELECT id, workspace_id, document_id, amount_cents, paid_on, created_at FROM payments;
DROP TABLE payments;
ALTER TABLE payments_new RENAME TO payments;
CREATE INDEX payments_document ON payments (document_id);
-- A booking is reversed at most once.
CREATE UNIQUE INDEX payments_corrects ON payments (corrects_id) WHERE corrects_id IS NOT NULL;

-- New money only for finalised, not cancelled documents of the area; a counter-booking
-- also on a cancelled one (money paid before the cancellation goes back). It reverses
-- exactly one earlier payment of the same document, in full.
CREATE TRIGGER payments_only_finalized BEFORE INSERT ON payments
WHEN NOT EXISTS (SELECT 1 FROM documents_fin WHERE id = new.document_id AND status = 'finalized'
                 AND (is_cancelled = 0 OR new.corrects_id IS NOT NULL) AND workspace_id = new.workspace_id)
BEGIN
  SELECT RAISE(ABORT, 'Zahlungen gibt es nur zu finalisierten, nicht stornierten Belegen dieses Bereichs.');
END;
CREATE TRIGGER payments_correction_matches BEFORE INSERT ON payments
WHEN new.corrects_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.id = new.corrects_id
  AND p.document_id = new.document_id AND p.corrects_id IS NULL AND p.amount_cents = -new.amount_cents)
BEGIN
  SELECT RAISE(ABORT, 'Eine Gegenbuchung hebt genau eine Zahlung dieses Belegs in voller Höhe auf.');
END;
CREATE TRIGGER payments_frozen_upd BEFORE UPDATE ON payments
BEGIN
  SELECT RAISE(ABORT, 'Eine gebuchte Zahlung lässt sich nicht mehr ändern — Korrektur per Gegenbuchung.');
END;
CREATE TRIGGER payments_frozen_del BEFORE DELETE ON payments
BEGIN
  SELECT RAISE(ABORT, 'Eine gebuchte Zahlung lässt sich nicht mehr löschen — Korrektur per Gegenbuchung.');
END;

-- The list's view: paid (counter-bookings included), open and overpaid amounts, the
-- due date and the effective status. A cancellation document owes nothing and is
-- neither paid nor open: its status is "cancellation". A cancelled document owes
-- nothing either, so what was paid on it shows as overpaid (to be paid back). A draft,
-- whose recipient is frozen only at finalisation, names its current one for the lists.
CREATE VIEW documents_view AS
SELECT y.*,
       CASE WHEN y.status <> 'finalized' THEN 'draft'
            WHEN y.doc_type = 'cancellation' THEN 'cancellation'
            WHEN y.is_cancelled = 1 THEN 'cancelled'
            WHEN y.open_cents <= 0 THEN 'paid'
            WHEN y.due_on IS NOT NULL AND vk_today() > y.due_on THEN 'overdue'
            WHEN y.paid_cents > 0 THEN 'partial'
            ELSE 'open' END AS effective_status
FROM (
  SELECT x.*,
         CAST(CASE WHEN x.owed_cents IS NULL THEN 0 ELSE max(x.owed_cents - x.paid_cents, 0) END AS bigint) AS open_cents,
         CAST(CASE WHEN x.owed_cents IS NULL THEN 0 ELSE max(x.paid_cents - x.owed_cents, 0) END AS bigint)
           AS overpaid_cents
  FROM (
    SELECT d.*,
           CAST(coalesce((SELECT sum(p.amount_cents) FROM payments p WHERE p.document_id = d.id), 0) AS bigint)
             AS paid_cents,
           CASE WHEN d.status = 'draft' THEN coalesce(
             (SELECT f.name FROM companies f WHERE f.id = d.company_id),
             (SELECT nullif(trim(coalesce(c.first_name, '') || ' ' || coalesce(c.last_name, '')), '') FROM contacts c
              WHERE c.id = d.contact_id)) END AS draft_recipient,
           CASE WHEN d.status <> 'finalized' OR d.doc_type = 'cancellation' THEN NULL
                WHEN d.is_cancelled = 1 THEN 0 ELSE max(d.total_gross_cents, 0) END AS owed_cents,
           coalesce(d.due_date, CASE WHEN d.issue_date IS NULL THEN NULL ELSE
             date(d.issue_date, '+' || coalesce((SELECT u.default_payment_days FROM workspaces w
               JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = d.workspace_id), 14) || ' days') END) AS due_on
    FROM documents_fin d
  ) x
) y;
