-- The vault: a second lock in front of protected data. The page derives and wraps all
-- keys; the server keeps only salts, KDF parameters, wrapped master keys and verifiers
-- (hex SHA-256 of the page's authKey). None of these tables is reachable through /rest:
-- only the vault's procedures read and write them.

CREATE TABLE tresore (
  user_id uuid PRIMARY KEY REFERENCES auth_users (id) ON DELETE CASCADE,
  kdf text NOT NULL,
  kdf_params jsonb NOT NULL,
  -- Code ways that failed since the last counted failure (one typo is one failure).
  fehl_wege jsonb NOT NULL DEFAULT '[]',
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL
);

-- The ways in: the master password (one), emergency codes (each once) and devices.
CREATE TABLE tresor_wege (
  id uuid PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES tresore (user_id) ON DELETE CASCADE,
  art text NOT NULL CHECK (art IN ('passwort', 'code', 'geraet')),
  position integer NOT NULL DEFAULT 0,
  salt text NOT NULL,
  verifier text NOT NULL,
  umhuellter_mk text NOT NULL,
  bezeichnung text,
  credential_id text,
  rp_id text,
  benutzt_am timestamptz,
  created_at timestamptz NOT NULL
);
CREATE INDEX tresor_wege_konto ON tresor_wege (user_id, art, position);

-- The account's own choice of how the vault closes by itself; null: the default.
CREATE TABLE tresor_politik (
  user_id uuid PRIMARY KEY REFERENCES auth_users (id) ON DELETE CASCADE,
  leerlauf_s integer,
  bei_pause boolean CHECK (bei_pause IN (0, 1)),
  updated_at timestamptz NOT NULL
);

-- The lock state of each sign-in: opened by an unlock, kept alive by heartbeats,
-- closed by clearing. Whether it is still open is decided when read.
ALTER TABLE auth_sessions ADD COLUMN tresor_geoeffnet_am timestamptz;
ALTER TABLE auth_sessions ADD COLUMN tresor_lebt_am timestamptz;
