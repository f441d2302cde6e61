// The vault's operations for the views and for other parts: set up, open with the
// master password or an emergency code, lock (here or everywhere), change the master
// password, new codes, encrypt and decrypt text, and whether it is closed. The master
// key exists only inside these functions; the page keeps the content key alone.
import { reportFailure } from '@/shared/reportPort';
import { classifyBackendError, errorMessage } from '@/shared/backendError';
import { fromBase64, randomBytes, toBase64, utf8 } from './crypto/bytes';
import { newCode, normalizeCode } from './crypto/codes';
import {
  contentKeyOf,
  hkdf512,
  openWith,
  passwordKeyPair,
  sealWith,
  splitKeyPair,
  unwrapMasterKey,
  verifierOf,
  wrapMasterKey,
  type KeyPair,
} from './crypto/keys';
import { kArgon2Defaults, kCodeCount, kCodeLabel, kMasterKeyBytes, kSaltBytes } from './crypto/vaultConstants';
import { dropKey, heldKey, holdKey } from './keyStore';
import * as api from './vaultApi';

export type OpenResult = { ok: true } | { ok: false; grund: api.UnlockReason; wartesekunden: number | null };

const kReasons: readonly api.UnlockReason[] = ['falsch', 'gesperrt', 'kein_tresor', 'keine_sitzung', 'unbekannt', 'fehler'];

/** Closed: a vault exists and this sign-in's lock in the backend is shut. */
export const isClosedState = (s: api.VaultState | undefined): boolean => !!s && s.hat_tresor && !s.offen;
/** Whether the vault is closed for this page: closed in the backend, or no key held here. */
export const isLockedHere = (s: api.VaultState | undefined): boolean => !!s && s.hat_tresor && (!s.offen || heldKey() === null);

async function codeKeyPair(code: string, salt: Uint8Array): Promise<KeyPair> {
  return splitKeyPair(await hkdf512(utf8(normalizeCode(code)), salt, kCodeLabel));
}

async function wayRecord(masterKey: Uint8Array, pair: KeyPair, salt: Uint8Array): Promise<api.WayRecord> {
  return { salt: toBase64(salt), verifier: await verifierOf(pair.authKey), umhuellter_mk: await wrapMasterKey(masterKey, pair.wrapKey) };
}

/** Ten new codes and their records for the server. */
async function makeCodes(masterKey: Uint8Array): Promise<{ codes: string[]; records: api.WayRecord[] }> {
  const codes = Array.from({ length: kCodeCount }, newCode);
  const records = [];
  for (const code of codes) {
    const salt = randomBytes(kSaltBytes);
    records.push(await wayRecord(masterKey, await codeKeyPair(code, salt), salt));
  }
  return { codes, records };
}

/** Set-up: the master key, the password way and ten codes; answers the codes to show once. */
export async function setUp(password: string, idleSeconds = 900): Promise<string[]> {
  const masterKey = randomBytes(kMasterKeyBytes);
  const salt = randomBytes(kSaltBytes);
  const pair = await passwordKeyPair(password, salt, 'argon2id', kArgon2Defaults);
  const way = await wayRecord(masterKey, pair, salt);
  const { codes, records } = await makeCodes(masterKey);
  await api.setUpVault({
    p_salt: way.salt,
    p_verifier: way.verifier,
    p_umhuellter_mk: way.umhuellter_mk,
    p_kdf: 'argon2id',
    p_kdf_params: { ...kArgon2Defaults },
    p_leerlauf_s: idleSeconds,
    p_notfall: records,
    p_notschluessel: null,
  });
  holdKey(await contentKeyOf(masterKey));
  return codes;
}

type Attempt = { result: OpenResult; masterKey?: Uint8Array; authKey?: Uint8Array };

async function tryWay(wayId: string, pair: KeyPair): Promise<Attempt> {
  let answer: api.UnlockAnswer;
  try {
    answer = await api.unlockWay(wayId, toBase64(pair.authKey));
  } catch (e) {
    reportFailure(e, 'tresor/entsperren', { schritt: 'rpc' });
    return { result: { ok: false, grund: 'fehler', wartesekunden: null } };
  }
  if (answer.ok && answer.umhuellter_mk) {
    const masterKey = await unwrapMasterKey(answer.umhuellter_mk, pair.wrapKey);
    return { result: { ok: true }, masterKey, authKey: pair.authKey };
  }
  const grund = answer.grund && kReasons.includes(answer.grund) ? answer.grund : 'fehler';
  if (grund !== 'falsch' && grund !== 'gesperrt') reportFailure(new Error(`Tresor öffnen abgelehnt: ${grund}`), 'tresor/entsperren');
  return { result: { ok: false, grund, wartesekunden: answer.wartesekunden ?? null } };
}

async function passwordAttempt(password: string): Promise<Attempt> {
  let state: api.VaultState;
  try {
    state = await api.fetchVaultState();
  } catch (e) {
    reportFailure(e, 'tresor/entsperren', { schritt: 'rpc' });
    return { result: { ok: false, grund: 'fehler', wartesekunden: null } };
  }
  if (!state.hat_tresor || !state.salt || !state.schluessel_id)
    return { result: { ok: false, grund: 'kein_tresor', wartesekunden: null } };
  const pair = await passwordKeyPair(password, fromBase64(state.salt), state.kdf ?? 'argon2id', state.kdf_params ?? kArgon2Defaults);
  return tryWay(state.schluessel_id, pair);
}

export async function openWithPassword(password: string): Promise<OpenResult> {
  const attempt = await passwordAttempt(password);
  if (attempt.masterKey) holdKey(await contentKeyOf(attempt.masterKey));
  return attempt.result;
}

/** Every code way in turn until one opens or the account is locked; none: `falsch`. */
export async function openWithCode(typed: string): Promise<OpenResult> {
  let ways: { id: string; salt: string }[];
  try {
    ways = await api.codeWays();
  } catch (e) {
    reportFailure(e, 'tresor/entsperren', { schritt: 'rpc' });
    return { ok: false, grund: 'fehler', wartesekunden: null };
  }
  for (const way of ways) {
    const attempt = await tryWay(way.id, await codeKeyPair(typed, fromBase64(way.salt)));
    if (attempt.masterKey) {
      holdKey(await contentKeyOf(attempt.masterKey));
      return attempt.result;
    }
    if (!attempt.result.ok && attempt.result.grund !== 'falsch') return attempt.result;
  }
  return { ok: false, grund: 'falsch', wartesekunden: null };
}

/** Drops the key before the server hears of it, so nothing decrypts after the request. */
export async function lock(): Promise<void> {
  dropKey();
  await api.lockHere();
}

export async function lockEverywhere(): Promise<number> {
  dropKey();
  return api.lockAll();
}

export type ChangeOutcome = 'ok' | 'falsch' | { fehler: string };

export async function changePassword(oldPassword: string, newPassword: string): Promise<ChangeOutcome> {
  const attempt = await passwordAttempt(oldPassword);
  if (!attempt.masterKey || !attempt.authKey) return attempt.result.ok || attempt.result.grund === 'falsch' ? 'falsch' : { fehler: reasonText(attempt.result.grund) };
  const salt = randomBytes(kSaltBytes);
  const way = await wayRecord(attempt.masterKey, await passwordKeyPair(newPassword, salt, 'argon2id', kArgon2Defaults), salt);
  try {
    const changed = await api.changeMasterPassword({
      p_alter_auth_key: toBase64(attempt.authKey),
      p_salt: way.salt,
      p_verifier: way.verifier,
      p_umhuellter_mk: way.umhuellter_mk,
    });
    return changed ? 'ok' : 'falsch';
  } catch (e) {
    return { fehler: errorMessage(e) };
  }
}

export type CodesOutcome = { codes: string[] } | { fehler: 'falsch' | 'nachweis' } | { fehler: string };

export async function replaceCodes(masterPassword: string, accountPassword: string | null): Promise<CodesOutcome> {
  const attempt = await passwordAttempt(masterPassword);
  if (!attempt.masterKey) return { fehler: attempt.result.ok || attempt.result.grund === 'falsch' ? 'falsch' : reasonText(attempt.result.grund) };
  holdKey(await contentKeyOf(attempt.masterKey));
  const { codes, records } = await makeCodes(attempt.masterKey);
  try {
    await api.replaceCodes(records, accountPassword ? accountPassword : null);
    return { codes };
  } catch (e) {
    const text = errorMessage(e);
    return { fehler: text.includes('Nachweis') ? 'nachweis' : text };
  }
}

/** Throws "Der Tresor ist zu." while no key is held. */
export async function encryptText(text: string): Promise<string> {
  const key = heldKey();
  if (!key) throw new Error('Der Tresor ist zu.');
  return sealWith(key, utf8(text));
}

/** Nothing when closed or when the text does not decrypt; never an error. */
export async function decryptText(sealed: string): Promise<string | null> {
  const key = heldKey();
  if (!key) return null;
  try {
    return new TextDecoder().decode(await openWith(key, sealed));
  } catch {
    return null;
  }
}

/** A refused query: the vault's own refusal locks at once; another 42501 asks the server. */
export async function onRefusedData(error: unknown): Promise<boolean> {
  if (classifyBackendError(error) === 'vault') {
    dropKey();
    return true;
  }
  const code = error && typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
  if (code !== '42501') return false;
  try {
    if (await api.isOpenOnServer()) return false;
  } catch {
    return false;
  }
  dropKey();
  return true;
}

export function reasonText(grund: api.UnlockReason): string {
  switch (grund) {
    case 'falsch':
      return 'Das stimmt nicht.';
    case 'kein_tresor':
      return 'Für dieses Konto ist keine Sperre eingerichtet. Lade die Seite einmal neu.';
    case 'keine_sitzung':
      return 'Deine Anmeldung ist nicht mehr vollständig — das Passwort ist nicht das Problem. Melde dich einmal ab und wieder an, dann geht es sofort.';
    case 'unbekannt':
      return 'Dieser Schlüssel gehört nicht zu deinem Konto. Das passiert nach einem Zurücksetzen. Lade die Seite einmal neu.';
    default:
      return 'Das hat gerade nicht geklappt — es liegt nicht am Passwort. Bitte noch einmal.';
  }
}
