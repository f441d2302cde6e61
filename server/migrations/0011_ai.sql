-- AI: provider keys (the secret apart, encrypted), budgets, metered usage and the
-- answers of recent requests (a repeated request id gets the first answer again).

-- Keys of a company (unternehmen_id) or of the whole installation (both ids null).
-- workspace_id names the area the key was added from.
CREATE TABLE ai_keys (
  id uuid PRIMARY KEY,
  provider text NOT NULL CHECK (provider IN ('anthropic', 'openai', 'google', 'mistral', 'groq', 'ollama')),
  label text NOT NULL CHECK (length(trim(label)) > 0 AND length(label) <= 120),
  hint text NOT NULL,
  is_default boolean NOT NULL DEFAULT 0 CHECK (is_default IN (0, 1)),
  active boolean NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  workspace_id uuid REFERENCES workspaces (id),
  unternehmen_id uuid REFERENCES unternehmen (id),
  models jsonb NOT NULL DEFAULT '{}',
  allowed_data jsonb NOT NULL,
  base_url text,
  text_only boolean NOT NULL DEFAULT 0 CHECK (text_only IN (0, 1)),
  last_used_at timestamptz,
  created_at timestamptz NOT NULL
);
CREATE INDEX ai_keys_company ON ai_keys (unternehmen_id);

-- One standard key per company: choosing one clears the mark on the others.
CREATE TRIGGER ai_keys_one_default AFTER UPDATE OF is_default ON ai_keys
WHEN new.is_default = 1
BEGIN
  UPDATE ai_keys SET is_default = 0
  WHERE id <> new.id AND is_default = 1
    AND ((new.unternehmen_id IS NULL AND unternehmen_id IS NULL) OR unternehmen_id = new.unternehmen_id);
END;

-- What the page may see of a key: everything but the secret and the server address.
CREATE VIEW ai_keys_public AS
SELECT id, provider, label, hint, is_default, active, workspace_id, unternehmen_id, models, allowed_data,
       text_only, last_used_at, created_at
FROM ai_keys
WHERE unternehmen_id IS NOT NULL OR workspace_id IS NULL;

-- The secret, AES-256-GCM under secrets/ki.key with the key id as associated data, so
-- that a ciphertext copied to another key's row does not decrypt. Never reachable
-- through /rest.
CREATE TABLE ai_key_secrets (
  key_id uuid PRIMARY KEY REFERENCES ai_keys (id) ON DELETE CASCADE,
  nonce text NOT NULL,
  ciphertext text NOT NULL
);

-- Budget of a company (budget_key = its id) or of an area without one (the area's id).
CREATE TABLE ai_budgets (
  budget_key uuid PRIMARY KEY,
  unternehmen_id uuid REFERENCES unternehmen (id),
  workspace_id uuid REFERENCES workspaces (id),
  monthly_limit_micro bigint CHECK (monthly_limit_micro IS NULL OR monthly_limit_micro >= 0),
  warn_at_percent integer NOT NULL DEFAULT 80 CHECK (warn_at_percent BETWEEN 1 AND 100),
  hard_stop boolean NOT NULL DEFAULT 1 CHECK (hard_stop IN (0, 1)),
  updated_at timestamptz NOT NULL
);

-- One row per call. A running call holds its worst-case cost (pending = 1) until the
-- real cost is booked; monat is the Berlin month the call belongs to ("2026-12").
-- Neither prompt nor answer is ever stored here.
CREATE TABLE ai_usage (
  id uuid PRIMARY KEY,
  workspace_id uuid NOT NULL REFERENCES workspaces (id),
  budget_key uuid NOT NULL,
  user_id uuid,
  module text NOT NULL,
  task text NOT NULL,
  model text,
  provider text,
  lauf_id text,
  tokens_in bigint NOT NULL DEFAULT 0,
  tokens_out bigint NOT NULL DEFAULT 0,
  cost_micro bigint NOT NULL DEFAULT 0,
  preis_geschaetzt boolean NOT NULL DEFAULT 0 CHECK (preis_geschaetzt IN (0, 1)),
  success boolean NOT NULL DEFAULT 0 CHECK (success IN (0, 1)),
  pending boolean NOT NULL DEFAULT 1 CHECK (pending IN (0, 1)),
  error text,
  dauer_ms bigint,
  monat text NOT NULL,
  created_at timestamptz NOT NULL
);
CREATE INDEX ai_usage_budget_month ON ai_usage (budget_key, monat);
CREATE INDEX ai_usage_area_time ON ai_usage (workspace_id, created_at);

-- Answers of calls that carried a request id, kept ten minutes.
CREATE TABLE ai_answers (
  request_id text NOT NULL,
  user_id uuid NOT NULL,
  answer jsonb,
  status integer,
  created_at timestamptz NOT NULL,
  PRIMARY KEY (user_id, request_id)
);
