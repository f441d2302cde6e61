// Errors nobody caught: window errors with the file name (without path) and line as
// place, unhandled promise rejections as `promise`. Browser noise is left out.

export type Report = (error: unknown, place: string, context?: Record<string, unknown>) => void;

const kIgnored = [/ResizeObserver loop/i];
const kRefusal = /not allowed by the user agent|denied permission|permission denied/i;

function textOf(x: unknown): string {
  if (x instanceof Error) return x.message;
  if (typeof x === 'string') return x;
  if (x && typeof x === 'object' && typeof (x as { message?: unknown }).message === 'string') {
    return (x as { message: string }).message;
  }
  return '';
}

export function windowErrorPlace(filename: string | undefined, line: number | undefined): string {
  if (!filename) return 'fenster';
  const base = filename.split(/[?#]/)[0]!.split('/').pop() || filename;
  return `${base}:${line ?? 0}`;
}

export function installGlobalCapture(report: Report, target: Window = window): () => void {
  const onError = (e: ErrorEvent) => {
    const message = e.message ?? '';
    if (!e.error && !message) return;
    // Cross-origin scripts only say "Script error." without details.
    if (!e.error && /^Script error\.?$/i.test(message.trim())) return;
    if (kIgnored.some((re) => re.test(message))) return;
    report(e.error ?? message, windowErrorPlace(e.filename, e.lineno));
  };
  const onRejection = (e: PromiseRejectionEvent) => {
    const reason: unknown = e.reason;
    const name = reason && typeof reason === 'object' ? (reason as { name?: unknown }).name : undefined;
    const text = textOf(reason);
    if (name === 'NotAllowedError' || kRefusal.test(text)) return;
    if (kIgnored.some((re) => re.test(text))) return;
    report(reason, 'promise');
  };
  target.addEventListener('error', onError);
  target.addEventListener('unhandledrejection', onRejection);
  return () => {
    target.removeEventListener('error', onError);
    target.removeEventListener('unhandledrejection', onRejection);
  };
}
