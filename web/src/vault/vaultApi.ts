// The vault's procedures on the home installation, one function each. Answers are
// plain records; errors throw as BackendError with the server's German message.
import { homeClient } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import type { KdfParams } from './crypto/keys';

export interface DeviceWay {
  id: string;
  salt: string;
  credential_id: string;
  rp_id: string;
  bezeichnung: string;
}

export interface VaultState {
  hat_tresor: boolean;
  offen: boolean;
  pflicht: boolean;
  salt: string | null;
  schluessel_id: string | null;
  kdf: string | null;
  kdf_params: KdfParams | null;
  geraete: DeviceWay[];
  codes_offen: number;
}

export type UnlockReason = 'falsch' | 'gesperrt' | 'kein_tresor' | 'keine_sitzung' | 'unbekannt' | 'fehler';

export interface UnlockAnswer {
  ok: boolean;
  umhuellter_mk: string | null;
  grund: UnlockReason | null;
  wartesekunden: number | null;
}

export interface WayRecord {
  salt: string;
  verifier: string;
  umhuellter_mk: string;
}

export interface SessionPolicy {
  tresor_leerlauf_s: number;
  tresor_bei_pause: boolean;
  bereich_leerlauf_s: number | null;
  bereich_bei_pause: boolean;
}

const rpc = async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> =>
  dataOrThrow(await homeClient().rpc(name, args)) as T;
const firstRow = <T>(rows: T[] | T): T => (Array.isArray(rows) ? (rows[0] as T) : rows);

export const fetchVaultState = async () => firstRow(await rpc<VaultState[]>('tresor_vorbereitung'));

export const setUpVault = (args: {
  p_salt: string;
  p_verifier: string;
  p_umhuellter_mk: string;
  p_kdf: 'argon2id';
  p_kdf_params: KdfParams;
  p_leerlauf_s: number;
  p_notfall: WayRecord[];
  p_notschluessel: null;
}) => rpc<unknown>('tresor_einrichten', args);

export const unlockWay = async (wayId: string, authKey: string) =>
  firstRow(await rpc<UnlockAnswer[]>('tresor_entsperren', { p_schluessel_id: wayId, p_auth_key: authKey }));

export const codeWays = () => rpc<{ id: string; salt: string }[]>('tresor_wege', { p_weg: 'wiederherstellung' });

export const changeMasterPassword = (args: { p_alter_auth_key: string; p_salt: string; p_verifier: string; p_umhuellter_mk: string }) =>
  rpc<boolean>('tresor_passwort_neu', args);

export const replaceCodes = (codes: WayRecord[], accountPassword: string | null) =>
  rpc<boolean>('tresor_codes_ersetzen', { p_codes: codes, p_konto_passwort: accountPassword });

export const lockHere = () => rpc<boolean>('tresor_sperren');
export const lockAll = () => rpc<number>('tresor_alles_sperren');
export const heartbeat = () => rpc<boolean>('tresor_lebt');
export const isOpenOnServer = () => rpc<boolean>('tresor_offen');
export const resetVault = (accountPassword: string) => rpc<boolean>('tresor_zuruecksetzen', { p_konto_passwort: accountPassword });

export const fetchPolicy = async () => firstRow(await rpc<SessionPolicy[]>('sitzungspolitik'));
export const setPolicy = async (patch: Partial<Pick<SessionPolicy, 'tresor_leerlauf_s' | 'tresor_bei_pause'>>) =>
  firstRow(await rpc<SessionPolicy[]>('sitzungspolitik_setzen', { p_werte: patch }));
