// What an error says in the error book: a message and perhaps a stack. Errors that are
// expected, refused by the browser or caused by the locked vault say nothing (null):
// they are not faults of the program.
import { ErwarteterFehler } from '../../shared/expectedError';
import { ServerFunctionError } from '../../shared/serverFunction';

export interface ReportText {
  message: string;
  stack: string | null;
}

const kVault = /Tresor gesperrt|tresor_zwang|Der Tresor ist zu/;

function describe(error: unknown): ReportText {
  if (error instanceof ServerFunctionError) {
    const raw = error.body ?? '';
    let said = '';
    try {
      const j = JSON.parse(raw) as { error?: unknown; message?: unknown };
      said = typeof j.error === 'string' ? j.error : typeof j.message === 'string' ? j.message : '';
    } catch {
      said = '';
    }
    if (!said) said = raw.slice(0, 300) || error.message;
    return { message: `${error.functionName || 'unbekannt'} (${error.status ?? '—'}): ${said}`, stack: null };
  }
  if (error instanceof Error) {
    return { message: error.message || error.name, stack: error.stack ? error.stack.slice(0, 4000) : null };
  }
  if (typeof error === 'string') return { message: error, stack: null };
  if (error && typeof error === 'object') {
    const o = error as { message?: unknown; code?: unknown; hint?: unknown; context?: unknown };
    // A function answer that the client library handed over undigested.
    if (o.context instanceof Response) {
      const path = new URL(o.context.url || 'http://x/').pathname;
      const name = path.split('/functions/v1/')[1] || 'unbekannt';
      return { message: `${name} (${o.context.status}): ${String(o.message ?? '')}`, stack: null };
    }
    const parts = [
      typeof o.message === 'string' && o.message ? o.message : null,
      typeof o.code === 'string' && o.code ? `Code ${o.code}` : null,
      typeof o.hint === 'string' && o.hint ? o.hint : null,
    ].filter((x): x is string => x !== null);
    if (parts.length) return { message: parts.join(' · '), stack: null };
    let json = '';
    try {
      json = JSON.stringify(error) ?? '';
    } catch {
      json = String(error);
    }
    return { message: json.slice(0, 500), stack: null };
  }
  return { message: String(error), stack: null };
}

/** The report's text, or null when this error is not reported. */
export function reportText(error: unknown): ReportText | null {
  if (error instanceof ErwarteterFehler) return null;
  if (error && typeof error === 'object') {
    const e = error as { name?: unknown; message?: unknown };
    const head = `${typeof e.name === 'string' ? e.name : ''}: ${typeof e.message === 'string' ? e.message : ''}`;
    if (kVault.test(head) || head.includes('NotAllowedError')) return null;
  }
  const text = describe(error);
  if (!text.message.trim() || kVault.test(text.message)) return null;
  return text;
}
