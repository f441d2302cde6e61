// The one way the page calls the AI: POST to the server function `ai` of the area's
// installation with a 45 s limit, repeated once when the request itself fails, every
// failure turned into an AiError whose title and hint the error box shows.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface AiMessage {
  role: 'user' | 'assistant';
  content: string | Array<{ type: 'text'; text: string } | { type: 'image'; media_type: string; data: string }>;
}

export interface AiRequest {
  workspace_id: string;
  module: string;
  task: string;
  tier?: 'fast' | 'smart';
  system?: string;
  messages?: AiMessage[];
  schema?: Record<string, unknown>;
  maxTokens?: number;
  temperature?: number;
  pruefung?: string;
  lauf_id?: string;
  anfrage_id?: string;
  embed_texts?: string[];
}

export interface AiAnswer {
  text: string;
  json: unknown;
  provider: string;
  model: string;
  tokens_in: number;
  tokens_out: number;
  cost_micro: number;
  vectors?: number[][];
  tier_ersatz?: string;
  tier_ersatz_grund?: string;
  pruefung_warnung?: string;
  preis_geschaetzt?: boolean;
}

export const kAiTimeoutMs = 45_000;
const kAbortText =
  'Die KI hat zu lange gebraucht (über 45 Sekunden) und wurde abgebrochen. Bei langen Texten hilft es, sie zu teilen.';
const kNetworkText =
  'Keine Verbindung zur KI — das Netz war kurz weg oder der Dienst nicht erreichbar. Es wurde bereits einmal automatisch wiederholt.';

export class AiError extends Error {
  readonly code: string;
  readonly status: number | null;
  constructor(message: string, code: string, status: number | null) {
    super(message);
    this.name = 'AiError';
    this.code = code;
    this.status = status;
  }
}

const kTitles: Record<string, { title: string; hint?: string }> = {
  no_key: {
    title: 'Noch kein KI-Schlüssel hinterlegt',
    hint: 'Unter Einstellungen → KI trägst du deinen eigenen Schlüssel ein. Er wird verschlüsselt gespeichert und verlässt den Server nie.',
  },
  budget_exceeded: { title: 'KI-Budget für diesen Monat aufgebraucht' },
  data_not_allowed: {
    title: 'Für diesen Bereich ist die KI nicht freigegeben',
    hint: 'Du hast diesem Anbieter den Zugriff auf diese Daten bewusst entzogen. Unter Einstellungen → KI → Datenschutz kannst du ihn wieder erlauben.',
  },
  invalid_key: { title: 'Der Schlüssel funktioniert nicht' },
  no_embeddings: { title: 'Semantische Suche nicht möglich' },
  netz: { title: 'Die KI war nicht erreichbar' },
};

/** Title and hint of an AI failure; other errors read "Die KI konnte nicht antworten". */
export function aiErrorText(error: unknown): { title: string; hint: string } {
  const message = error instanceof Error ? error.message : String(error);
  const code = error instanceof AiError ? error.code : '';
  const t = kTitles[code];
  if (!t) return { title: 'Die KI konnte nicht antworten', hint: message };
  return { title: t.title, hint: t.hint ?? message };
}

type Invoke = (body: AiRequest, signal: AbortSignal) => Promise<{ data: unknown; error: unknown }>;

function invokerFor(client: SupabaseClient): Invoke {
  return (body, signal) => client.functions.invoke('ai', { body: body as unknown as Record<string, unknown>, signal }) as Promise<{ data: unknown; error: unknown }>;
}

async function failureOf(error: unknown): Promise<AiError | null> {
  const e = error as { context?: unknown; message?: string };
  if (!(e?.context instanceof Response)) return null; // the request itself failed
  const status = e.context.status;
  let payload: { error?: unknown; code?: unknown } = {};
  try {
    payload = (await e.context.json()) as typeof payload;
  } catch {
    // no JSON body: the status speaks
  }
  const message = typeof payload.error === 'string' && payload.error ? payload.error : `Die KI antwortete mit Fehler ${status}.`;
  return new AiError(message, typeof payload.code === 'string' ? payload.code : '', status);
}

/**
 * One call. `client` is the area's client (signed in); `invoke` replaces the transport
 * in tests. Throws AiError: the answer's error and code, or code `netz` after a second
 * failed request.
 */
export async function callAi(
  client: SupabaseClient | null,
  request: AiRequest,
  options: { invoke?: Invoke; timeoutMs?: number } = {},
): Promise<AiAnswer> {
  if (!client && !options.invoke) throw new AiError('Nicht angemeldet.', 'netz', null);
  const invoke = options.invoke ?? invokerFor(client as SupabaseClient);
  let lastThrow: unknown = null;
  for (let attempt = 0; attempt < 2; attempt++) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), options.timeoutMs ?? kAiTimeoutMs);
    try {
      const { data, error } = await invoke(request, abort.signal);
      if (!error) return data as AiAnswer;
      const failure = await failureOf(error);
      if (failure) throw failure;
      lastThrow = abort.signal.aborted ? new DOMException('abgebrochen', 'AbortError') : error;
    } catch (e) {
      if (e instanceof AiError) throw e;
      lastThrow = abort.signal.aborted ? new DOMException('abgebrochen', 'AbortError') : e;
    } finally {
      clearTimeout(timer);
    }
  }
  const aborted = lastThrow instanceof DOMException && lastThrow.name === 'AbortError';
  const raw = lastThrow instanceof Error ? lastThrow.message : String(lastThrow);
  const network = /fetch|network|verbindung/i.test(raw);
  throw new AiError(aborted ? kAbortText : network ? kNetworkText : raw, 'netz', null);
}

/** Counters of a batch run: calls, tokens, cost, calls without a model, calls per model. */
export interface RunCounters {
  laufId: string;
  calls: number;
  tokensIn: number;
  tokensOut: number;
  costMicro: number;
  withoutModel: number;
  perModel: Record<string, number>;
}

export function startRun(id: string = crypto.randomUUID()): RunCounters {
  return { laufId: id, calls: 0, tokensIn: 0, tokensOut: 0, costMicro: 0, withoutModel: 0, perModel: {} };
}

export function countAnswer(run: RunCounters, answer: Partial<AiAnswer> | null | undefined): RunCounters {
  if (!answer?.model) return { ...run, calls: run.calls + 1, withoutModel: run.withoutModel + 1 };
  return {
    ...run,
    calls: run.calls + 1,
    tokensIn: run.tokensIn + (answer.tokens_in ?? 0),
    tokensOut: run.tokensOut + (answer.tokens_out ?? 0),
    costMicro: run.costMicro + (answer.cost_micro ?? 0),
    perModel: { ...run.perModel, [answer.model]: (run.perModel[answer.model] ?? 0) + 1 },
  };
}
