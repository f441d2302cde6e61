-- The frame: the personal appearance, and the search index that every searchable
-- table feeds through its own triggers (one row per record: type, id, scope, module
-- that grants reading it, and the texts).

ALTER TABLE profiles ADD COLUMN theme jsonb;

CREATE TABLE search_entries (
  entity_type text NOT NULL,
  entity_id uuid NOT NULL,
  workspace_id uuid,
  unternehmen_id uuid,
  module text NOT NULL,
  title text,
  subtitle text,
  body text,
  PRIMARY KEY (entity_type, entity_id)
);
CREATE INDEX search_entries_workspace ON search_entries (workspace_id);
CREATE INDEX search_entries_unternehmen ON search_entries (unternehmen_id);

-- Full-text index over the texts; kept in step with search_entries by the triggers below.
CREATE VIRTUAL TABLE search_fts USING fts5(
  title, subtitle, body,
  content = 'search_entries', content_rowid = 'rowid',
  tokenize = 'unicode61 remove_diacritics 2'
);

CREATE TRIGGER search_entries_ai AFTER INSERT ON search_entries BEGIN
  INSERT INTO search_fts (rowid, title, subtitle, body) VALUES (new.rowid, new.title, new.subtitle, new.body);
END;
CREATE TRIGGER search_entries_ad AFTER DELETE ON search_entries BEGIN
  INSERT INTO search_fts (search_fts, rowid, title, subtitle, body) VALUES ('delete', old.rowid, old.title, old.subtitle, old.body);
END;
CREATE TRIGGER search_entries_au AFTER UPDATE ON search_entries BEGIN
  INSERT INTO search_fts (search_fts, rowid, title, subtitle, body) VALUES ('delete', old.rowid, old.title, old.subtitle, old.body);
  INSERT INTO search_fts (rowid, title, subtitle, body) VALUES (new.rowid, new.title, new.subtitle, new.body);
END;
