-- "Today" is the server's day, not that of the machine the database runs on: documents
-- turn overdue and new documents are dated by the server's clock (vk_today(), which the
-- server gives every connection; platform/db/today.h), so a test can fix the day.
DROP VIEW documents_view;
CREATE VIEW documents_view AS
SELECT y.*,
       CASE WHEN y.status <> 'finalized' THEN 'draft'
            WHEN y.is_cancelled = 1 THEN 'cancelled'
            WHEN y.open_cents <= 0 THEN 'paid'
            WHEN y.due_on IS NOT NULL AND vk_today() > y.due_on THEN 'overdue'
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

DROP TRIGGER documents_defaults;
-- A new document starts with today's date and the company's payment terms.
CREATE TRIGGER documents_defaults AFTER INSERT ON documents_fin
WHEN new.issue_date IS NULL OR new.payment_terms IS NULL
BEGIN
  UPDATE documents_fin SET issue_date = coalesce(issue_date, vk_today()),
    payment_terms = coalesce(payment_terms, (SELECT u.default_payment_terms FROM workspaces w
                                             JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = new.workspace_id))
  WHERE id = new.id;
END;
