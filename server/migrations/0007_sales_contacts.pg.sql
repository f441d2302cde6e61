-- PostgreSQL twin of 0007_sales_contacts.sql: the same tables; the search-index
-- triggers are PL/pgSQL functions.

CREATE TABLE companies (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id vk_uuid REFERENCES unternehmen (id),
  name text NOT NULL CHECK (length(trim(name)) > 0),
  legal_name text,
  vat_id text,
  tax_number text,
  website text,
  address vk_json NOT NULL DEFAULT '{}',
  notes text,
  tags vk_json NOT NULL DEFAULT '[]',
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz,
  deleted_at vk_timestamptz
);
CREATE INDEX companies_unternehmen ON companies (unternehmen_id, deleted_at);
CREATE INDEX companies_workspace ON companies (workspace_id);

-- detached_from_company_id remembers the firm a contact was detached from when that
-- firm went to the trash, so that restoring the firm links the contact again. It is no
-- foreign key on purpose: one key from contacts to companies keeps `companies(name)`
-- and `contacts(count)` unambiguous for clients.
CREATE TABLE contacts (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  unternehmen_id vk_uuid REFERENCES unternehmen (id),
  first_name text,
  last_name text,
  email text,
  phone text,
  mobile text,
  position text,
  company_id vk_uuid REFERENCES companies (id),
  address vk_json NOT NULL DEFAULT '{}',
  notes text,
  custom vk_json NOT NULL DEFAULT '{}',
  geburtstag vk_date,
  source text,
  tags vk_json NOT NULL DEFAULT '[]',
  detached_from_company_id vk_uuid,
  created_at vk_timestamptz NOT NULL,
  updated_at vk_timestamptz,
  deleted_at vk_timestamptz
);
CREATE INDEX contacts_unternehmen ON contacts (unternehmen_id, deleted_at);
CREATE INDEX contacts_workspace ON contacts (workspace_id);
CREATE INDEX contacts_company ON contacts (company_id);
CREATE INDEX contacts_detached ON contacts (detached_from_company_id);

-- Stored files of every kind of owner (contacts, orders, tasks, expenses, mails); the
-- bytes lie in the storage bucket under storage_key, whose first segment is the area.
CREATE TABLE IF NOT EXISTS files (
  id vk_uuid PRIMARY KEY,
  workspace_id vk_uuid NOT NULL REFERENCES workspaces (id),
  entity_type text,
  entity_id vk_uuid,
  folder_id vk_uuid,
  name text NOT NULL,
  storage_key text NOT NULL,
  mime_type text,
  size_bytes bigint CHECK (size_bytes IS NULL OR size_bytes >= 0),
  retain_until vk_timestamptz,
  created_at vk_timestamptz NOT NULL,
  deleted_at vk_timestamptz
);
CREATE INDEX IF NOT EXISTS files_owner ON files (workspace_id, entity_type, entity_id);

-- Search index rows: one per live record; a record in the trash is not found.
CREATE FUNCTION velkor_contacts_search() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM search_entries WHERE entity_type = 'contact' AND entity_id = OLD.id;
  END IF;
  IF TG_OP <> 'DELETE' AND NEW.deleted_at IS NULL THEN
    INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
    VALUES ('contact', NEW.id, NEW.workspace_id, NEW.unternehmen_id, 'crm',
            coalesce(nullif(trim(coalesce(NEW.first_name, '') || ' ' || coalesce(NEW.last_name, '')), ''), NEW.email),
            (SELECT name FROM companies WHERE id = NEW.company_id),
            trim(coalesce(NEW.email, '') || ' ' || coalesce(NEW.phone, '') || ' ' || coalesce(NEW.mobile, '') || ' ' ||
                 coalesce(NEW.position, '')));
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER contacts_search AFTER INSERT OR UPDATE OR DELETE ON contacts
  FOR EACH ROW EXECUTE FUNCTION velkor_contacts_search();

CREATE FUNCTION velkor_companies_search() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM search_entries WHERE entity_type = 'company' AND entity_id = OLD.id;
  END IF;
  IF TG_OP <> 'DELETE' AND NEW.deleted_at IS NULL THEN
    INSERT INTO search_entries (entity_type, entity_id, workspace_id, unternehmen_id, module, title, subtitle, body)
    VALUES ('company', NEW.id, NEW.workspace_id, NEW.unternehmen_id, 'crm', NEW.name, NEW.legal_name,
            trim(coalesce(NEW.vat_id, '') || ' ' || coalesce(NEW.website, '')));
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER companies_search AFTER INSERT OR UPDATE OR DELETE ON companies
  FOR EACH ROW EXECUTE FUNCTION velkor_companies_search();
