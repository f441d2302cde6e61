-- The address book: firms and persons, shared by every area of a company (the server
-- fills unternehmen_id from the area a row is written in), the shared table of stored
-- files, and the triggers that keep both kinds findable in the search index.

CREATE TABLE companies (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  legal_name text,
  vat_id text,
  tax_number text,
  website text,
  address jsonb NOT NULL DEFAULT '{}',
  notes text,
  tags jsonb NOT NULL DEFAULT '[]',
  created_at timestamptz NOT NULL,
  updated_at timestamptz,
  deleted_at timestamptz
);
CREATE INDEX companies_unternehmen ON companies (unternehmen_id, deleted_at);
CREATE INDEX companies_workspace ON companies (workspace_id);

-- detached_from_company_id remembers the firm a contact was detached from when that
-- firm went to the trash, so that restoring the firm links the contact again. It is no
-- foreign key on purpose: one key from contacts to companies keeps `companies(name)`
-- and `contacts(count)` unambiguous for clients.
CREATE TABLE contacts (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  first_name text,
  last_name text,
  email text,
  phone text,
  mobile text,
  position text,
  company_id uuid REFERENCES companies (id),
  address jsonb NOT NULL DEFAULT '{}',
  notes text,
  custom jsonb NOT NULL DEFAULT '{}',
  geburtstag date,
  source text,
  tags jsonb NOT NULL DEFAULT '[]',
  detached_from_company_id uuid,
  created_at timestamptz NOT NULL,
  updated_at timestamptz,
  deleted_at timestamptz
);
CREATE INDEX contacts_unternehmen ON contacts (unternehmen_id, deleted_at);
CREATE INDEX contacts_workspace ON contacts (workspace_id);
CREATE INDEX contacts_company ON contacts (company_id);
CREATE INDEX contacts_detached ON contacts (detached_from_company_id);

-- Stored files of every kind of owner (contacts, orders, tasks, expenses, mails); the
-- bytes lie in the storage bucket under storage_key, whose first segment is the area.
CREATE TABLE IF NOT EXISTS files (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  entity_type text,
  entity_id uuid,
  folder_id uuid,
  name text NOT NULL,
  storage_key text NOT NULL,
  mime_type text,
  size_bytes bigint CHECK (size_bytes IS NULL OR size_bytes >= 0),
  retain_until timestamptz,
  created_at timestamptz NOT NULL,
  deleted_at timestamptz
);
CREATE INDEX IF NOT EXISTS files_owner ON files (workspace_id, entity_type, entity_id);

-- Search index rows: one per live record; a record in the trash is not found.
CREATE TRIGGER contacts_search_ai AFTER INSERT ON contacts BEGIN
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  SELECT 'contact', new.id, new.workspace_id, new.unternehmen_id, 'crm',
         coalesce(nullif(trim(coalesce(new.first_name, '') || ' ' || coalesce(new.last_name, '')), ''), new.email),
         (SELECT name FROM companies WHERE id = new.company_id),
         trim(coalesce(new.email, '') || ' ' || coalesce(new.phone, '') || ' ' || coalesce(new.mobile, '') || ' ' ||
              coalesce(new.position, ''))
  WHERE new.deleted_at IS NULL;
END;
CREATE TRIGGER contacts_search_au AFTER UPDATE ON contacts BEGIN
  DELETE FROM search_entries WHERE entity_type = 'contact' AND entity_id = old.id;
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  SELECT 'contact', new.id, new.workspace_id, new.unternehmen_id, 'crm',
         coalesce(nullif(trim(coalesce(new.first_name, '') || ' ' || coalesce(new.last_name, '')), ''), new.email),
         (SELECT name FROM companies WHERE id = new.company_id),
         trim(coalesce(new.email, '') || ' ' || coalesce(new.phone, '') || ' ' || coalesce(new.mobile, '') || ' ' ||
              coalesce(new.position, ''))
  WHERE new.deleted_at IS NULL;
END;
CREATE TRIGGER contacts_search_ad AFTER DELETE ON contacts BEGIN
  DELETE FROM search_entries WHERE entity_type = 'contact' AND entity_id = old.id;
END;

CREATE TRIGGER companies_search_ai AFTER INSERT ON companies BEGIN
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  SELECT 'company', new.id, new.workspace_id, new.unternehmen_id, 'crm', new.name, new.legal_name,
         trim(coalesce(new.vat_id, '') || ' ' || coalesce(new.website, ''))
  WHERE new.deleted_at IS NULL;
END;
CREATE TRIGGER companies_search_au AFTER UPDATE ON companies BEGIN
  DELETE FROM search_entries WHERE entity_type = 'company' AND entity_id = old.id;
  INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
  SELECT 'company', new.id, new.workspace_id, new.unternehmen_id, 'crm', new.name, new.legal_name,
         trim(coalesce(new.vat_id, '') || ' ' || coalesce(new.website, ''))
  WHERE new.deleted_at IS NULL;
END;
CREATE TRIGGER companies_search_ad AFTER DELETE ON companies BEGIN
  DELETE FROM search_entries WHERE entity_type = 'company' AND entity_id = old.id;
END;
