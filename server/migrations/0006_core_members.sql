-- Who has access to an area: its own members and the members of its company, with
-- profile and role, one row per person and way in.

CREATE VIEW bereich_zugaenge AS
SELECT wm.workspace_id, wm.user_id, wm.role_id, wm.status, wm.anzeigename, 'bereich' AS herkunft,
       p.email, p.full_name, r.key AS rolle_key, r.name AS rolle_name
  FROM workspace_members wm
  LEFT JOIN profiles p ON p.id = wm.user_id
  LEFT JOIN roles r ON r.id = wm.role_id
UNION ALL
SELECT w.id AS workspace_id, um.user_id, um.role_id, 'active' AS status, um.anzeigename, 'unternehmen' AS herkunft,
       p.email, p.full_name, r.key AS rolle_key, r.name AS rolle_name
  FROM unternehmen_mitglieder um
  JOIN workspaces w ON w.unternehmen_id = um.unternehmen_id AND w.deleted_at IS NULL
  LEFT JOIN profiles p ON p.id = um.user_id
  LEFT JOIN roles r ON r.id = um.role_id;

-- One open invitation per address and area.
CREATE INDEX invitations_open ON invitations (workspace_id, email) WHERE accepted_at IS NULL;
