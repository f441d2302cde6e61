-- PostgreSQL twin of 0005_core_frame.sql: the same tables; the full-text index is an
-- expression index that the search in core/frame.cc matches word for word.

ALTER TABLE profiles ADD COLUMN theme vk_json;

CREATE TABLE search_entries (
  entity_type text NOT NULL,
  entity_id vk_uuid NOT NULL,
  workspace_id vk_uuid,
  unternehmen_id vk_uuid,
  module text NOT NULL,
  title text,
  subtitle text,
  body text,
  PRIMARY KEY (entity_type, entity_id)
);
CREATE INDEX search_entries_workspace ON search_entries (workspace_id);
CREATE INDEX search_entries_unternehmen ON search_entries (unternehmen_id);
CREATE INDEX search_entries_text ON search_entries USING gin
  (to_tsvector('simple', velkor_unaccent(coalesce(title, '') || ' ' || coalesce(subtitle, '') || ' ' || coalesce(body, ''))));
