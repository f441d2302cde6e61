// Jump keys and zoom steps. "g" arms a jump for 1200 ms; a digit 1–9 then picks the
// n-th visible view. The clock is injected so the timing can be tested.

export const kJumpWindowMs = 1200;

export class JumpKeys {
  private armedAt: number | null = null;
  constructor(private readonly now: () => number = () => performance.now()) {}

  /** Feeds one key; answers the 0-based index of the view to open, or null. */
  press(key: string): number | null {
    const t = this.now();
    if (key === 'g') {
      this.armedAt = t;
      return null;
    }
    const armed = this.armedAt !== null && t - this.armedAt <= kJumpWindowMs;
    this.armedAt = null;
    if (!armed || !/^[1-9]$/.test(key)) return null;
    return Number(key) - 1;
  }
}

/** Is the key event typed into a field (where shortcuts stay silent)? */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as HTMLElement).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  return tag === 'input' || tag === 'textarea' || tag === 'select' || el.isContentEditable;
}

export const kZoomMin = 0.5;
export const kZoomMax = 2;

/** The zoom after Ctrl/Cmd with "+"/"=", "-" or "0"; null for other keys. */
export function zoomAfterKey(zoom: number, key: string): number | null {
  let next: number;
  if (key === '+' || key === '=') next = zoom + 0.1;
  else if (key === '-') next = zoom - 0.1;
  else if (key === '0') next = 1;
  else return null;
  return Math.round(Math.min(kZoomMax, Math.max(kZoomMin, next)) * 10) / 10;
}
