// One backend client per installation. The home installation serves every area and
// company unless a linked installation registered it; every call for an area goes
// through clientForArea. Page memory only; filled at start and after sign-in.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';

export interface Installation {
  url: string;
  anonKey: string;
}

const byUrl = new Map<string, SupabaseClient>();
const areaClients = new Map<string, SupabaseClient>();
const companyClients = new Map<string, SupabaseClient>();
const areaInstallations = new Map<string, Installation>();
let home: { client: SupabaseClient; installation: Installation } | null = null;

function clientFor(inst: Installation, storageKey?: string): SupabaseClient {
  let c = byUrl.get(inst.url);
  if (!c) {
    c = createClient(inst.url, inst.anonKey, {
      auth: { persistSession: true, autoRefreshToken: true, ...(storageKey ? { storageKey } : {}) },
    });
    byUrl.set(inst.url, c);
  }
  return c;
}

export function setHomeInstallation(inst: Installation): SupabaseClient {
  const client = clientFor(inst);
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
