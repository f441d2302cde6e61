// What of the folder may be listed and what may be read, decided on the lower-cased key
// (path below the root, '/'-separated); the same rules as the desktop program's. The
// operator's own refusals are build settings: VITE_TAM_CREDENTIAL_KEYS (';'-separated
// keys) and VITE_TAM_HIDDEN_FOLDER (a top-level folder hidden with all below it).

export type Mode = 'anzeigen' | 'lesen';

export interface VisibilityRules {
  credentialKeys: string[];
  hiddenFolder: string;
}

export function builtInRules(): VisibilityRules {
  const keys = (import.meta.env.VITE_TAM_CREDENTIAL_KEYS as string | undefined) ?? '';
  const hidden = (import.meta.env.VITE_TAM_HIDDEN_FOLDER as string | undefined) ?? '';
  return {
    credentialKeys: keys.split(';').filter((k) => k !== '').map((k) => k.toLowerCase()),
    hiddenFolder: hidden.toLowerCase(),
  };
}

const kSecretNames = new Set([
  '.env', '.env.local', '.env.production', '.env.development', '.npmrc', '.netrc', '.htpasswd', 'credentials.json',
  'id_rsa', 'id_ed25519', 'id_ecdsa', '.token.json', '.token-cache.json',
]);
const kSecretEndings = new Set(['env', 'key', 'pem', 'pfx', 'p12', 'keystore', 'jks', 'asc', 'gpg', 'enc', 'ppk']);
const kTextEndings = new Set([
  'md', 'markdown', 'txt', 'csv', 'liquid', 'json', 'mjs', 'js', 'css', 'html', 'yml', 'yaml', 'toml', 'sql', 'ts',
  'tsx', 'jsx', 'sh', 'ps1', 'xml', 'svg',
]);
export const kSearchedEndings = new Set(['md', 'markdown', 'txt', 'csv']);

function lastSegment(key: string): string {
  return key.slice(key.lastIndexOf('/') + 1);
}

/** The lower-cased part after the last '.', '' when there is none or it is last. */
export function endingOf(name: string): string {
  const n = name.toLowerCase();
  const dot = n.lastIndexOf('.');
  return dot < 0 || dot === n.length - 1 ? '' : n.slice(dot + 1);
}

export function visible(rules: VisibilityRules, key: string, mode: Mode): boolean {
  const k = key.toLowerCase();
  if (rules.credentialKeys.includes(k)) return false;
  if (rules.hiddenFolder !== '' && k.split('/')[0] === rules.hiddenFolder) return false;
  if (mode === 'anzeigen') return true;
  if (k === '00-zentrale/schleuse' || k.startsWith('00-zentrale/schleuse/')) return false;
  const last = lastSegment(k);
  if (kSecretNames.has(last) || last.endsWith('.env') || last.includes('.env.')) return false;
  const ending = endingOf(last);
  if (kSecretEndings.has(ending)) return false;
  return kTextEndings.has(ending);
}

const kJunkNames = new Set(['.ds_store', 'desktop.ini', 'thumbs.db', 'icon\r']);
const kJunkEndings = ['download', 'shm', 'wal', 'tmp', 'crdownload'];

/** Office and system droppings, never listed nor counted. */
export function junkName(name: string): boolean {
  const n = name.toLowerCase();
  if (kJunkNames.has(n)) return true;
  return kJunkEndings.some((e) => n.length > e.length && n.endsWith(e) && '.-'.includes(n.charAt(n.length - e.length - 1)));
}

const kSkipped = new Set(
  ['node_modules', '.git', '.svn', '.hg', '.cache', '.astro', '.next', '.turbo', 'dist', 'build', 'target',
    '$RECYCLE.BIN', 'System Volume Information', '.shortcut-targets-by-id'].map((s) => s.toLowerCase()),
);

function asciiLower(s: string): string {
  return s.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

/** Directories that are neither listed, counted nor entered (compared ASCII case-insensitively). */
export function skippedDirectory(name: string): boolean {
  return kSkipped.has(asciiLower(name));
}
