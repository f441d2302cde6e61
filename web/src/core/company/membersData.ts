// Reads and writes of the members tab.
import { useQuery } from '@tanstack/react-query';
import { dataOrThrow } from '../../shared/backendError';
import { homeClient } from '../backend/clientRegistry';
import type { Permissions } from './companyRules';

export interface AccessRow {
  workspace_id: string;
  user_id: string;
  role_id: string | null;
  status: string;
  anzeigename: string | null;
  herkunft: 'bereich' | 'unternehmen';
  email: string | null;
  full_name: string | null;
  rolle_key: string | null;
  rolle_name: string | null;
}

export interface RoleRow {
  id: string;
  key: string;
  name: string;
  permissions: Permissions;
  workspace_id: string | null;
  is_system: boolean;
}

export interface InvitationRow {
  id: string;
  email: string;
  role_id: string | null;
  created_at: string;
  expires_at: string;
  accepted_at: string | null;
}

export function useAccessList(areaId: string) {
  return useQuery({
    queryKey: ['mitglieder', areaId, 'zugaenge'],
    queryFn: async () => dataOrThrow(await homeClient().from('bereich_zugaenge').select('*').eq('workspace_id', areaId)) as AccessRow[],
  });
}

/** Shipped roles first, then by name. */
export function sortRoles(roles: RoleRow[]): RoleRow[] {
  return [...roles].sort((a, b) => Number(b.is_system) - Number(a.is_system) || a.name.localeCompare(b.name, 'de'));
}

export function useRoles(areaId: string) {
  return useQuery({
    queryKey: ['mitglieder', areaId, 'rollen'],
    queryFn: async () => {
      const rows = dataOrThrow(await homeClient().from('roles').select('*')) as RoleRow[];
      return sortRoles(rows.filter((r) => r.workspace_id === null || r.workspace_id === areaId));
    },
  });
}

export function useInvitations(areaId: string) {
  return useQuery({
    queryKey: ['mitglieder', areaId, 'einladungen'],
    queryFn: async () =>
      dataOrThrow(
        await homeClient()
          .from('invitations')
          .select('id, email, role_id, created_at, expires_at, accepted_at')
          .eq('workspace_id', areaId)
          .is('accepted_at', null)
          .order('created_at', { ascending: false }),
      ) as InvitationRow[],
  });
}

/** Sends an invitation through the installation's mail; answers the reason it was not sent, or null. */
export async function sendInvitation(invitationId: string): Promise<string | null> {
  const { data, error } = await homeClient().functions.invoke('einladung', {
    body: { action: 'senden', invitation_id: invitationId, app_url: window.location.origin },
  });
  if (!error && data && typeof data === 'object' && !('error' in data)) return null;
  if (data && typeof data === 'object' && 'error' in data) return String((data as { error: unknown }).error);
  const context = (error as { context?: Response } | null)?.context;
  if (context && typeof context.json === 'function') {
    try {
      const body = (await context.json()) as { error?: string };
      if (body.error) return body.error;
    } catch {
      // fall through to the general message
    }
  }
  return error instanceof Error ? error.message : 'Unbekannter Fehler';
}
