-- Printed documents: the layout of each kind per company or per area, the area's own
-- letterhead design, and the buyer reference of firms for e-invoices to authorities.
CREATE TABLE document_layouts (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id uuid NOT NULL REFERENCES unternehmen (id),
  doc_type text NOT NULL,
  design jsonb NOT NULL DEFAULT '{}',
  ebene text NOT NULL CHECK (ebene IN ('unternehmen', 'bereich')),
  updated_at timestamptz NOT NULL
);
-- One layout per kind and company, and one per kind and area.
CREATE UNIQUE INDEX document_layouts_company ON document_layouts (unternehmen_id, doc_type) WHERE ebene = 'unternehmen';
CREATE UNIQUE INDEX document_layouts_area ON document_layouts (workspace_id, doc_type) WHERE ebene = 'bereich';

ALTER TABLE workspaces ADD COLUMN beleg_design jsonb;
ALTER TABLE companies ADD COLUMN leitweg_id text;
