-- Companies, areas, people, memberships and roles: what every other table hangs on.
-- Identifiers are UUID texts, timestamps ISO 8601 texts in UTC, booleans 0/1,
-- JSON columns hold JSON text. The server fills ids and timestamps.

CREATE TABLE profiles (
  id uuid PRIMARY KEY,
  email text,
  full_name text,
  ui_prefs jsonb NOT NULL DEFAULT '{}',
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL
);

CREATE TABLE unternehmen (
  id uuid PRIMARY KEY,
  name text NOT NULL,
  slug text UNIQUE,
  branche text NOT NULL DEFAULT 'blank' CHECK (branche IN ('blank', 'ecommerce', 'agency', 'sales')),
  accent_color text,
  legal_form text NOT NULL DEFAULT 'sole_proprietor',
  small_business boolean NOT NULL DEFAULT 0 CHECK (small_business IN (0, 1)),
  small_business_note text,
  taxation text NOT NULL DEFAULT 'actual' CHECK (taxation IN ('actual', 'accrual')),
  gewerbesteuer_hebesatz numeric,
  default_payment_days integer NOT NULL DEFAULT 14 CHECK (default_payment_days BETWEEN 0 AND 365),
  default_payment_terms text,
  company jsonb NOT NULL DEFAULT '{}',
  badge text,
  vedizedaze_aktiv boolean NOT NULL DEFAULT 0 CHECK (vedizedaze_aktiv IN (0, 1)),
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL,
  deleted_at timestamptz
);

CREATE TABLE workspaces (
  id uuid PRIMARY KEY,
  name text NOT NULL,
  slug text UNIQUE,
  kind text NOT NULL DEFAULT 'blank' CHECK (kind IN ('blank', 'ecommerce', 'agency', 'sales')),
  accent_color text,
  bereich_badge text,
  bereich_logo text,
  unternehmen_id uuid REFERENCES unternehmen (id),
  modules jsonb,
  settings jsonb NOT NULL DEFAULT '{}',
  beleg_ebene text,
  beleg_absender jsonb,
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL,
  deleted_at timestamptz
);
CREATE INDEX workspaces_unternehmen ON workspaces (unternehmen_id);

CREATE TABLE roles (
  id uuid PRIMARY KEY,
  key text NOT NULL,
  name text NOT NULL,
  permissions jsonb NOT NULL DEFAULT '{}',
  workspace_id uuid REFERENCES workspaces (id) ON DELETE CASCADE,
  is_system boolean NOT NULL DEFAULT 0 CHECK (is_system IN (0, 1)),
  created_at timestamptz NOT NULL
);
CREATE INDEX roles_workspace ON roles (workspace_id);

CREATE TABLE workspace_members (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id) ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES profiles (id) ON DELETE CASCADE,
  role_id uuid REFERENCES roles (id),
  status text NOT NULL DEFAULT 'active',
  anzeigename text CHECK (anzeigename IS NULL OR length(anzeigename) <= 80),
  created_at timestamptz NOT NULL,
  UNIQUE (workspace_id, user_id)
);
CREATE INDEX workspace_members_user ON workspace_members (user_id);

CREATE TABLE unternehmen_mitglieder (
  id uuid PRIMARY KEY,
  unternehmen_id uuid NOT NULL REFERENCES unternehmen (id) ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES profiles (id) ON DELETE CASCADE,
  role_id uuid REFERENCES roles (id),
  anzeigename text CHECK (anzeigename IS NULL OR length(anzeigename) <= 80),
  created_at timestamptz NOT NULL,
  UNIQUE (unternehmen_id, user_id)
);
CREATE INDEX unternehmen_mitglieder_user ON unternehmen_mitglieder (user_id);

-- The four shipped roles, valid in every area. Owners and administrators may do
-- everything; members work in the daily modules but do not finalise invoices; guests read.
INSERT INTO roles (id, key, name, permissions, workspace_id, is_system, created_at) VALUES
  ('00000000-0000-4000-8000-000000000001', 'owner', 'Inhaber', '{"*":["*"]}', NULL, 1, '2026-01-01T00:00:00.000Z'),
  ('00000000-0000-4000-8000-000000000002', 'admin', 'Administrator', '{"*":["*"]}', NULL, 1, '2026-01-01T00:00:00.000Z'),
  ('00000000-0000-4000-8000-000000000003', 'member', 'Mitarbeiter',
   '{"crm":["*"],"projects":["*"],"documents":["*"],"calendar":["*"],"mail":["*"],"commerce":["view"],"expenses":["view","create","edit"],"invoices":["view","create","edit"],"automations":["view"],"settings":["view"]}',
   NULL, 1, '2026-01-01T00:00:00.000Z'),
  ('00000000-0000-4000-8000-000000000004', 'guest', 'Gast',
   '{"crm":["view"],"projects":["view"],"invoices":["view"],"expenses":["view"],"documents":["view"],"mail":["view"],"calendar":["view"],"commerce":["view"],"automations":["view"],"settings":["view"]}',
   NULL, 1, '2026-01-01T00:00:00.000Z');
