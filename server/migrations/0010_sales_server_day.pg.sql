-- PostgreSQL twin of 0010_sales_server_day.sql: the view with its sums cast to bigint
-- (PostgreSQL's sum of bigint is numeric), and the defaults filled before the insert,
-- so that a new document makes no second change event; a trigger is replaced in place
-- here, where SQLite must drop it first.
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

-- A new document starts with today's date and the company's payment terms.
CREATE OR REPLACE FUNCTION velkor_documents_defaults() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.issue_date IS NULL THEN NEW.issue_date := vk_today(); END IF;
  IF NEW.payment_terms IS NULL THEN
    NEW.payment_terms := (SELECT u.default_payment_terms FROM workspaces w JOIN unternehmen u ON u.id = w.unternehmen_id
                          WHERE w.id = NEW.workspace_id);
  END IF;
  RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER documents_defaults BEFORE INSERT ON documents_fin
  FOR EACH ROW EXECUTE FUNCTION velkor_documents_defaults();
