// What kind of failure a backend error is. Every place that decides how to show or
// whether to report an error asks here, so the codes and message patterns live once.
// Errors arrive as the client library's records ({code, message, hint}), as Error
// objects or as plain texts.

export type BackendErrorKind = 'missing' | 'permission' | 'vault' | 'timeout' | 'network' | 'other';

export interface BackendErrorLike {
  code?: string | null;
  message?: string | null;
  hint?: string | null;
  details?: string | null;
}

function fields(error: unknown): { code: string; text: string } {
  if (typeof error === 'string') return { code: '', text: error };
  if (error && typeof error === 'object') {
    const e = error as BackendErrorLike & { name?: string };
    const text = [e.name, e.message, e.hint, e.details].filter((x) => typeof x === 'string').join(' ');
    return { code: typeof e.code === 'string' ? e.code : '', text };
  }
  return { code: '', text: '' };
}

const kMissingCodes = new Set(['42P01', 'PGRST205', '42703', 'PGRST204', '42883', 'PGRST202']);
const kMissingText = /does not exist|schema cache|could not find the function/i;
const kPermissionCodes = new Set(['42501', 'PGRST301']);
const kPermissionText = /permission denied|row-level security|\bJWT\b/i;
const kVaultText = /tresor_zwang|Tresor gesperrt|Der Tresor ist zu/i;
// What fetch says when the request never reached the server.
const kNetworkText = /^(TypeError: )?(Failed to fetch|fetch failed|Load failed|NetworkError when attempting to fetch resource\.?|Network request failed)$/i;

export function classifyBackendError(error: unknown): BackendErrorKind {
  const { code, text } = fields(error);
  if (kVaultText.test(text)) return 'vault';
  if (code === '57014') return 'timeout';
  if (kMissingCodes.has(code) || kMissingText.test(text)) return 'missing';
  if (kPermissionCodes.has(code) || kPermissionText.test(text)) return 'permission';
  const message = error && typeof error === 'object' ? String((error as BackendErrorLike).message ?? '') : text;
  if (kNetworkText.test(message.trim())) return 'network';
  return 'other';
}

export const isVaultLocked = (error: unknown) => classifyBackendError(error) === 'vault';
export const isMissingSchema = (error: unknown) => classifyBackendError(error) === 'missing';
export const isTimeout = (error: unknown) => classifyBackendError(error) === 'timeout';
export const isNetworkFailure = (error: unknown) => classifyBackendError(error) === 'network';

/** The text a person sees for an error: the backend's message, else the error's text. */
export function errorMessage(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object') {
    const m = (error as BackendErrorLike).message;
    if (typeof m === 'string' && m !== '') return m;
  }
  return String(error);
}

/** A backend error record ({code, message, hint}) as a throwable Error that keeps them. */
export class BackendError extends Error {
  readonly code: string;
  readonly hint: string | null;
  readonly details: string | null;
  constructor(e: BackendErrorLike) {
    super(e.message ?? 'Unbekannter Fehler');
    this.name = 'BackendError';
    this.code = e.code ?? '';
    this.hint = e.hint ?? null;
    this.details = e.details ?? null;
  }
}

/** Throws the error of a client-library answer; gives its data otherwise. */
export function dataOrThrow<T>(res: { data: T; error: BackendErrorLike | null }): T {
  if (res.error) throw new BackendError(res.error);
  return res.data;
}
