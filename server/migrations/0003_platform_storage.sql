-- The platform's own bookkeeping, never reachable through /rest: metadata of stored
-- files (the bytes live under the data directory) and the record of the server's
-- scheduled jobs.

CREATE TABLE storage_objects (
  id uuid PRIMARY KEY,
  bucket text NOT NULL,
  key text NOT NULL,
  workspace_id uuid NOT NULL,
  content_type text NOT NULL,
  size_bytes bigint NOT NULL CHECK (size_bytes >= 0),
  cache_control text,
  owner_id uuid,
  created_at timestamptz NOT NULL,
  updated_at timestamptz NOT NULL,
  UNIQUE (bucket, key)
);
CREATE INDEX storage_objects_area ON storage_objects (bucket, workspace_id);

CREATE TABLE job_runs (
  id uuid PRIMARY KEY,
  job text NOT NULL,
  started_at timestamptz NOT NULL,
  ended_at timestamptz,
  result text NOT NULL CHECK (result IN ('running', 'ok', 'failed', 'abandoned')),
  error text
);
CREATE INDEX job_runs_job ON job_runs (job, started_at);
