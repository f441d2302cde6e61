// The one way to call a server function (/functions/v1/<name>) and to turn its failure
// into a German sentence. The client library sends the installation key and the
// person's token; a failure becomes a ServerFunctionError whose message is that sentence.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface FunctionFailure {
  status: number | null; // HTTP status, null when no answer came
  body: string | null; // raw answer text
  transportMessage: string | null; // what the transport said
}

// Transport messages that tell the person nothing.
const kGeneric = [
  /^failed to fetch$/i,
  /^fetch failed$/i,
  /^load failed$/i,
  /^networkerror when attempting to fetch resource\.?$/i,
  /^network request failed$/i,
  /^edge function returned a non-2xx status code$/i,
  /^failed to send a request to the edge function$/i,
  /^relay error invoking the edge function$/i,
];

const looksLikeHtml = (text: string) => /^\s*</.test(text) && /<\/?[a-z!][^>]*>/i.test(text);

function messageOf(body: string): { json: boolean; text: string | null } {
  try {
    const parsed: unknown = JSON.parse(body);
    if (parsed && typeof parsed === 'object') {
      const o = parsed as { error?: unknown; message?: unknown };
      if (typeof o.error === 'string' && o.error.trim()) return { json: true, text: o.error };
      if (o.error && typeof o.error === 'object') {
        const inner = (o.error as { message?: unknown }).message;
        if (typeof inner === 'string' && inner.trim()) return { json: true, text: inner };
      }
      if (typeof o.message === 'string' && o.message.trim()) return { json: true, text: o.message };
      return { json: true, text: null };
    }
  } catch {
    // not JSON: the text itself may say it
  }
  return { json: false, text: null };
}

/**
 * The sentence for a failed call: the answer's `error` (or `message`); else its body
 * unless it is HTML or a JSON record without a message (first 300 characters); else by
 * status; else the transport's message unless generic; else `fallback`.
 */
export function functionFailureText(f: FunctionFailure, fallback: string): string {
  const body = (f.body ?? '').trim();
  if (body) {
    const m = messageOf(body);
    if (m.text) return m.text;
    if (!m.json && !looksLikeHtml(body)) return body.slice(0, 300);
  }
  if (f.status === 401 || f.status === 403) return 'Keine Berechtigung für diese Aktion.';
  if (f.status === 429) return 'Zu viele Anfragen — bitte einen Moment warten.';
  if (f.status !== null && f.status >= 500) return `${fallback} (Server ${f.status})`;
  const t = (f.transportMessage ?? '').trim();
  if (t && !kGeneric.some((re) => re.test(t))) return t;
  return fallback;
}

export class ServerFunctionError extends Error {
  readonly functionName: string;
  readonly status: number | null;
  readonly body: string | null;
  constructor(functionName: string, failure: FunctionFailure, fallback: string) {
    super(functionFailureText(failure, fallback));
    this.name = 'ServerFunctionError';
    this.functionName = functionName;
    this.status = failure.status;
    this.body = failure.body;
  }
}

/** Calls a server function with a JSON body; answers its JSON or throws ServerFunctionError. */
export async function callServerFunction<T>(
  client: SupabaseClient,
  name: string,
  body: unknown,
  fallback: string,
): Promise<T> {
  const { data, error } = await client.functions.invoke(name, { body: body as Record<string, unknown> });
  if (!error) return data as T;
  const e = error as { message?: string; context?: unknown };
  let status: number | null = null;
  let text: string | null = null;
  if (e.context instanceof Response) {
    status = e.context.status;
    text = await e.context.text().catch(() => null);
  }
  throw new ServerFunctionError(name, { status, body: text, transportMessage: e.message ?? null }, fallback);
}
