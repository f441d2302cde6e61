// One backend client per installation. The home installation serves every area and
// company unless a linked installation registered it; every call for an area goes
// through clientForArea. Page memory only; filled at start and after sign-in.
import { createClient, type SupabaseClient, type SupportedStorage } from '@supabase/supabase-js';

export interface Installation {
  url: string;
  anonKey: string;
}

const byUrl = new Map<string, SupabaseClient>();
const areaClients = new Map<string, SupabaseClient>();
const companyClients = new Map<string, SupabaseClient>();
const areaInstallations = new Map<string, Installation>();
let home: { client: SupabaseClient; installation: Installation } | null = null;

function clientFor(inst: Installation, storageKey?: string, storage?: SupportedStorage): SupabaseClient {
  let c = byUrl.get(inst.url);
  if (!c) {
    // PKCE: a reset link's code is only redeemable in the browser that asked for it.
    c = createClient(inst.url, inst.anonKey, {
      auth: {
        persistSession: true,
        autoRefreshToken: true,
        flowType: 'pkce',
        ...(storageKey ? { storageKey } : {}),
        ...(storage ? { storage } : {}),
      },
    });
    byUrl.set(inst.url, c);
  }
  return c;
}

/** `storage` keeps the sign-in on this device (default: the browser's local storage). */
export function setHomeInstallation(inst: Installation, storage?: SupportedStorage): SupabaseClient {
  const client = clientFor(inst, undefined, storage);
  home = { client, installation: inst };
  return client;
}

export function homeClient(): SupabaseClient {
  if (!home) throw new Error('Die Verbindung zum Server ist noch nicht eingerichtet.');
  return home.client;
}

export function homeInstallation(): Installation | null {
  return home?.installation ?? null;
}

/** Linked installations register their areas and companies here (guest areas). */
export function registerLinkedArea(areaId: string, companyId: string | null, inst: Installation, storageKey: string): void {
  const c = clientFor(inst, storageKey);
  areaClients.set(areaId, c);
  areaInstallations.set(areaId, inst);
  if (companyId) companyClients.set(companyId, c);
}

export function clientForArea(areaId: string | null | undefined): SupabaseClient {
  return (areaId && areaClients.get(areaId)) || homeClient();
}

export function clientForCompany(companyId: string | null | undefined): SupabaseClient {
  return (companyId && companyClients.get(companyId)) || homeClient();
}

export function installationForArea(areaId: string | null | undefined): Installation | null {
  return (areaId && areaInstallations.get(areaId)) || homeInstallation();
}

/** A storage key's first segment is the area that holds the file. */
export function clientForStorageKey(key: string): SupabaseClient {
  return clientForArea(key.split('/')[0]);
}
