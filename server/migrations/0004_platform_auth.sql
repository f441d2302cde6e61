-- Accounts, sessions and one-time tokens of the sign-in service, and invitations.
-- Secrets are never stored: passwords as Argon2id hashes, tokens as SHA-256 of
-- the token and the installation's pepper.

CREATE TABLE auth_users (
  id uuid PRIMARY KEY,
  email text NOT NULL UNIQUE,
  password_hash text,
  user_metadata jsonb NOT NULL DEFAULT '{}',
  email_confirmed_at timestamptz,
  pending_email text,
  banned boolean NOT NULL DEFAULT 0 CHECK (banned IN (0, 1)),
  installation_owner boolean NOT NULL DEFAULT 0 CHECK (installation_owner IN (0, 1)),
  last_sign_in_at timestamptz,
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL
);

CREATE TABLE auth_sessions (
  id uuid PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth_users (id) ON DELETE CASCADE,
  aal text NOT NULL DEFAULT 'aal1',
  user_agent text,
  origin text,
  created_at timestamptz NOT NULL,
  last_seen_at timestamptz NOT NULL,
  ended_at timestamptz
);
CREATE INDEX auth_sessions_user ON auth_sessions (user_id);

-- Refresh tokens rotate: each use revokes the token and issues its successor. A
-- revoked token used again ends the whole session.
CREATE TABLE auth_refresh_tokens (
  token_hash text PRIMARY KEY,
  session_id uuid NOT NULL REFERENCES auth_sessions (id) ON DELETE CASCADE,
  revoked boolean NOT NULL DEFAULT 0 CHECK (revoked IN (0, 1)),
  created_at timestamptz NOT NULL
);
CREATE INDEX auth_refresh_tokens_session ON auth_refresh_tokens (session_id);

-- Links sent by mail (recovery, e-mail change) and PKCE codes: single use, short-lived.
CREATE TABLE auth_flow_tokens (
  token_hash text PRIMARY KEY,
  kind text NOT NULL CHECK (kind IN ('recovery', 'email_change', 'pkce')),
  user_id uuid NOT NULL REFERENCES auth_users (id) ON DELETE CASCADE,
  email text,
  code_challenge text,
  code_challenge_method text,
  redirect_to text,
  created_at timestamptz NOT NULL,
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);

-- Failed sign-ins per account and per network address.
CREATE TABLE auth_attempts (
  key text PRIMARY KEY,
  failures integer NOT NULL DEFAULT 0,
  first_failure_at timestamptz,
  locked_until timestamptz
);

CREATE TABLE invitations (
  id uuid PRIMARY KEY,
  workspace_id uuid REFERENCES workspaces (id) ON DELETE CASCADE,
  email text,
  role_id uuid REFERENCES roles (id),
  token_hash text UNIQUE,
  invited_by uuid,
  created_at timestamptz NOT NULL,
  expires_at timestamptz NOT NULL,
  accepted_at timestamptz
);
CREATE INDEX invitations_workspace ON invitations (workspace_id);
