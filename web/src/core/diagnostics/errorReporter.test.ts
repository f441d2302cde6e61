import { describe, expect, it } from 'vitest';
import { ErwarteterFehler } from '../../shared/expectedError';
import { ServerFunctionError } from '../../shared/serverFunction';
import { ErrorReporter, type DiagnoseReport } from './errorReporter';
import { installGlobalCapture } from './globalCapture';
import { reportText } from './reportText';

function reporter(signedIn = true) {
  const sent: DiagnoseReport[] = [];
  let now = 1_000_000;
  const r = new ErrorReporter({
    send: async (rep) => void sent.push(rep),
    now: () => now,
    fassung: '1.0.282+abc1234',
    path: () => '/rechnungen',
    activeArea: () => 'ws-1',
    signedIn: () => signedIn,
  });
  return { r, sent, tick: (ms: number) => (now += ms) };
}

describe('error reporter', () => {
  it('sends one report with fingerprint, place, context, version and area', () => {
    const { r, sent } = reporter();
    r.report({ code: '42P01', message: 'relation "x" does not exist', hint: 'Migration fehlt' }, 'abfrage:rechnungen', { anzahl: 3 });
    expect(sent).toEqual([
      {
        p_quelle: 'web',
        p_fingerabdruck: 'web|abfrage:rechnungen|relation "…" does not exist · Code <n>P<n> · Migration fehlt',
        p_meldung: 'relation "x" does not exist · Code 42P01 · Migration fehlt',
        p_stapel: null,
        p_ort: 'abfrage:rechnungen',
        p_kontext: { anzahl: 3, pfad: '/rechnungen' },
        p_fassung: '1.0.282+abc1234',
        p_workspace_id: 'ws-1',
      },
    ]);
  });

  it('the same kind of error within 60 s is dropped; after 60 s it is sent again', () => {
    const { r, sent, tick } = reporter();
    expect(r.report(new Error('Rechnung 4711 fehlt'), 'x')).toBe(true);
    tick(59_999);
    expect(r.report(new Error('Rechnung 4712 fehlt'), 'x')).toBe(false);
    expect(r.report(new Error('Rechnung 4712 fehlt'), 'y')).toBe(true);
    tick(1);
    expect(r.report(new Error('Rechnung 4713 fehlt'), 'x')).toBe(true);
    expect(sent.map((s) => s.p_meldung)).toEqual(['Rechnung 4711 fehlt', 'Rechnung 4712 fehlt', 'Rechnung 4713 fehlt']);
  });

  it('before sign-in only the sign-in pages and what the page catches report, never for an area', () => {
    const { r, sent } = reporter(false);
    expect(r.report(new Error('relation fehlt'), 'abfrage:rechnungen')).toBe(false);
    expect(r.report(new Error('nicht gespeichert'), 'aenderung:rechnung')).toBe(false);
    expect(r.report(new Error('HTTP 500 — kaputt'), 'anmeldung/fehlgeschlagen', { grund: 'fehler' })).toBe(true);
    expect(r.report('Unerwartete Antwort vom Server.', 'einladung/fehlgeschlagen')).toBe(true);
    expect(r.report(new Error('x is undefined'), 'index-3f9a.js:12')).toBe(true);
    expect(r.report(new Error('Netz weg'), 'promise')).toBe(true);
    expect(sent.map((s) => [s.p_ort, s.p_workspace_id])).toEqual([
      ['anmeldung/fehlgeschlagen', null],
      ['einladung/fehlgeschlagen', null],
      ['index-3f9a.js:12', null],
      ['promise', null],
    ]);
  });

  it('the 21st report of a page life is dropped', () => {
    const { r, sent } = reporter();
    for (let i = 0; i < 21; i++) r.report(new Error(`Fehler ${'x'.repeat(i)}`), 'ort');
    expect(sent).toHaveLength(20);
  });

  it('a failing send is swallowed', async () => {
    const r = new ErrorReporter({
      send: () => Promise.reject(new Error('offline')),
      now: () => 0,
      fassung: 'f',
      path: () => '/',
      activeArea: () => null,
      signedIn: () => true,
    });
    expect(r.report('kaputt', 'ort')).toBe(true);
    await new Promise((res) => setTimeout(res, 0));
  });
});

describe('report text', () => {
  const stacked = new Error('boom');
  stacked.stack = 'x'.repeat(5000);

  it.each<[string, unknown, string | null]>([
    ['an expected error is never reported', new ErwarteterFehler('Bitte den Zeitraum eingrenzen.'), null],
    ['vault lock by code text', { code: '42501', message: 'tresor_zwang: Tresor gesperrt' }, null],
    ['vault lock in the name', Object.assign(new Error('x'), { name: 'Der Tresor ist zu' }), null],
    ['a browser refusal', Object.assign(new Error('Zugriff verweigert'), { name: 'NotAllowedError' }), null],
    ['an empty text', '   ', null],
    ['a text stays unchanged', 'Etwas ging schief', 'Etwas ging schief'],
    ['an error without message gives its name', Object.assign(new Error(''), { name: 'AbortError' }), 'AbortError'],
    ['an object without message gives its JSON, first 500', { a: 'b'.repeat(600) }, `{"a":"${'b'.repeat(600)}"}`.slice(0, 500)],
    ['a number gives its text form', 404, '404'],
    [
      'a server function failure: name, status, answer',
      new ServerFunctionError('mail-senden', { status: 502, body: '{"error":"SMTP weg"}', transportMessage: null }, 'Nicht gesendet.'),
      'mail-senden (502): SMTP weg',
    ],
    [
      'a server function failure with raw text, first 300',
      new ServerFunctionError('ki', { status: 500, body: 'y'.repeat(400), transportMessage: null }, 'KI.'),
      `ki (500): ${'y'.repeat(300)}`,
    ],
  ])('%s', (_, error, message) => {
    expect(reportText(error)?.message ?? null).toBe(message);
  });

  it('keeps the first 4000 characters of a stack', () => {
    expect(reportText(stacked)?.stack).toHaveLength(4000);
  });
});

describe('global capture', () => {
  function capture() {
    const got: [unknown, string][] = [];
    const remove = installGlobalCapture((e, place) => got.push([e, place]));
    return { got, remove };
  }

  it('window errors carry file name and line; noise is left out', () => {
    const { got, remove } = capture();
    const err = new Error('x is undefined');
    window.dispatchEvent(new ErrorEvent('error', { error: err, message: err.message, filename: 'https://velkor.example/assets/index-3f9a.js?v=1', lineno: 12 }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'kaputt' }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'Script error.' }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'ResizeObserver loop completed with undelivered notifications.' }));
    window.dispatchEvent(new ErrorEvent('error', {}));
    remove();
    expect(got).toEqual([
      [err, 'index-3f9a.js:12'],
      ['kaputt', 'fenster'],
    ]);
  });

  it('unhandled rejections report as promise, except browser refusals', () => {
    const { got, remove } = capture();
    const reject = (reason: unknown) => {
      const ev = new Event('unhandledrejection') as PromiseRejectionEvent;
      Object.defineProperty(ev, 'reason', { value: reason });
      window.dispatchEvent(ev);
    };
    reject(new Error('Netz weg'));
    reject(Object.assign(new Error('x'), { name: 'NotAllowedError' }));
    reject(new Error('play() failed because the user denied permission'));
    reject(new Error('The request is not allowed by the user agent or the platform'));
    remove();
    expect(got.map(([e, p]) => [(e as Error).message, p])).toEqual([['Netz weg', 'promise']]);
  });
});
