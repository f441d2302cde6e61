// The `einladung` server function: asked with the public key only, since the person
// invited has no sign-in yet (or must not use a foreign one). An answer that does not
// arrive or cannot be read is a fault and goes to the error book; a refusal the server
// words itself (expired, already accepted) is none.
import { isDesktop } from '../../shared/desktop';
import { reportFailure } from '../../shared/reportPort';
import type { Installation } from '../backend/clientRegistry';

export interface InvitationInfo {
  valid: boolean;
  accepted: boolean;
  expired: boolean;
  hat_konto: boolean;
  /** Absent for the owner's invitation of a new installation: the owner types it. */
  email: string | null;
  workspace_name: string;
}

async function post(inst: Installation, body: { action: string } & Record<string, unknown>): Promise<unknown> {
  try {
    const res = await fetch(`${inst.url}/functions/v1/einladung`, {
      method: 'POST',
      headers: { apikey: inst.anonKey, 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    const text = await res.text();
    try {
      return JSON.parse(text) as unknown;
    } catch {
      throw new Error(`HTTP ${res.status}: Antwort ist kein JSON (${text.slice(0, 120)})`);
    }
  } catch (e) {
    reportFailure(e, 'einladung/fehlgeschlagen', { schritt: body.action, imProgramm: isDesktop() });
    throw e;
  }
}

/** An unreadable answer counts as not valid. */
export async function invitationInfo(inst: Installation, token: string): Promise<InvitationInfo> {
  const o = (await post(inst, { action: 'info', token }).catch(() => null)) as Partial<InvitationInfo> | null;
  return {
    valid: o?.valid === true,
    accepted: o?.accepted === true,
    expired: o?.expired === true,
    hat_konto: o?.hat_konto === true,
    email: typeof o?.email === 'string' ? o.email : null,
    workspace_name: typeof o?.workspace_name === 'string' ? o.workspace_name : '',
  };
}

export type AcceptAnswer = { error: string } | { hatte_konto: boolean; email: string };

export async function acceptInvitation(inst: Installation, body: { token: string; passwort?: string; name?: string; email?: string }): Promise<AcceptAnswer> {
  const o = (await post(inst, { action: 'annehmen', ...body }).catch(() => null)) as
    | { error?: unknown; hatte_konto?: unknown; email?: unknown }
    | null;
  if (o && typeof o.error === 'string') return { error: o.error };
  if (!o || typeof o.email !== 'string') {
    if (o) reportFailure(new Error('Unerwartete Antwort vom Server.'), 'einladung/fehlgeschlagen', { schritt: 'annehmen', imProgramm: isDesktop() });
    return { error: 'Unerwartete Antwort vom Server.' };
  }
  return { hatte_konto: o.hatte_konto === true, email: o.email };
}
