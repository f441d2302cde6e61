// The captcha widget (explicit render, German) beside the sign-in form. The script is
// loaded once per page; without a site key (build setting) there is no captcha at all.
import { useCallback, useEffect, useImperativeHandle, useReducer, useRef, type Ref } from 'react';
import { isDesktop } from '../../shared/desktop';
import { reportFailure } from '../../shared/reportPort';
import { captchaReport, captchaStep, kCaptchaTimeoutMs, kInitialCaptcha, type CaptchaEvent, type CaptchaState } from './captchaState';

interface TurnstileApi {
  render(el: HTMLElement, options: Record<string, unknown>): string;
  reset(id: string): void;
  remove(id: string): void;
}

declare global {
  interface Window {
    turnstile?: TurnstileApi;
  }
}

export const captchaSiteKey = (): string => import.meta.env.VITE_VELKOR_CAPTCHA_SITE_KEY ?? '';
const kScriptUrl = (): string =>
  import.meta.env.VITE_VELKOR_CAPTCHA_SCRIPT ?? 'https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit';

let script: Promise<TurnstileApi> | null = null;
let reportedThisPage = false;

function loadScript(): Promise<TurnstileApi> {
  if (window.turnstile) return Promise.resolve(window.turnstile);
  script ??= new Promise<TurnstileApi>((resolve, reject) => {
    const el = document.createElement('script');
    el.src = kScriptUrl();
    el.async = true;
    el.onload = () => (window.turnstile ? resolve(window.turnstile) : reject(new Error('kein turnstile')));
    el.onerror = () => reject(new Error('Skript nicht geladen'));
    document.head.appendChild(el);
  }).catch((e: unknown) => {
    script = null;
    throw e;
  });
  return script;
}

export interface CaptchaHandle {
  reset(): void;
}

export function Captcha({ siteKey, onChange, ref }: { siteKey: string; onChange: (s: CaptchaState) => void; ref?: Ref<CaptchaHandle> }) {
  const box = useRef<HTMLDivElement>(null);
  const widget = useRef<{ api: TurnstileApi; id: string } | null>(null);
  // `resets` counts the widget resets the machine asked for; an effect carries them out.
  const [{ state, resets }, dispatch] = useReducer(
    (s: { state: CaptchaState; resets: number }, e: CaptchaEvent) => {
      const step = captchaStep(s.state, e);
      return { state: step.state, resets: s.resets + (step.resetWidget ? 1 : 0) };
    },
    { state: kInitialCaptcha, resets: 0 },
  );
  const send = useCallback((e: CaptchaEvent) => dispatch(e), []);

  useImperativeHandle(ref, () => ({ reset: () => send({ type: 'reset' }) }), [send]);

  useEffect(() => {
    onChange(state);
    if (state.problem && !reportedThisPage) {
      const r = captchaReport(state.code);
      reportedThisPage = true;
      if (r) reportFailure(new Error(state.problem), 'turnstile/nicht-verfuegbar', { ursache: r.ursache, code: state.code, imProgramm: isDesktop() });
    }
  }, [state, onChange]);

  useEffect(() => {
    if (resets > 0 && widget.current) widget.current.api.reset(widget.current.id);
  }, [resets]);

  // Neither token nor error within 20 s of the start or of a reset: the widget hangs.
  useEffect(() => {
    const timer = setTimeout(() => send({ type: 'timeout' }), kCaptchaTimeoutMs);
    return () => clearTimeout(timer);
  }, [resets, send]);

  useEffect(() => {
    let live = true;
    loadScript().then(
      (api) => {
        if (!live || !box.current) return;
        const id = api.render(box.current, {
          sitekey: siteKey,
          language: 'de',
          callback: (token: string) => send({ type: 'token', token }),
          'error-callback': (code: unknown) => {
            send({ type: 'error', code: String(code ?? '') || 'ohne-code' });
            return true;
          },
          'expired-callback': () => send({ type: 'expired' }),
        });
        widget.current = { api, id };
      },
      () => live && send({ type: 'scriptFailed' }),
    );
    return () => {
      live = false;
      if (widget.current) widget.current.api.remove(widget.current.id);
      widget.current = null;
    };
  }, [siteKey, send]);

  return (
    <div>
      <div ref={box} hidden={state.problem !== null} data-testid="captcha" />
      {state.problem ? <p className="text-sm text-warning">{state.problem}</p> : null}
    </div>
  );
}
