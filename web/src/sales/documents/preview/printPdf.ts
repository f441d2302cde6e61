// "Als PDF drucken": the server's PDF in a hidden frame through the system print
// dialog. The frame and its object link go 200 ms after printing ends, and at the
// latest after 60 s, since not every viewer reports the end of printing.
export const kAfterPrintMs = 200;
export const kLatestMs = 60_000;

export interface PrintDeps {
  doc: Document;
  createUrl: (blob: Blob) => string;
  revokeUrl: (url: string) => void;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

const kDeps = (): PrintDeps => ({
  doc: document,
  createUrl: (b) => URL.createObjectURL(b),
  revokeUrl: (u) => URL.revokeObjectURL(u),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
});

/** Opens the print dialog for the PDF; answers once the dialog was asked for. */
export function printPdf(pdf: Blob, deps: PrintDeps = kDeps()): Promise<void> {
  const url = deps.createUrl(pdf);
  const frame = deps.doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.title = 'Druck';
  Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0', visibility: 'hidden' });
  let gone = false;
  let latest: unknown = null;
  const remove = () => {
    if (gone) return;
    gone = true;
    deps.clearTimer(latest);
    frame.remove();
    deps.revokeUrl(url);
  };
  latest = deps.setTimer(remove, kLatestMs);
  return new Promise((resolve, reject) => {
    frame.addEventListener('load', () => {
      const w = frame.contentWindow;
      if (!w) {
        remove();
        reject(new Error('Der Druck ließ sich nicht starten.'));
        return;
      }
      w.addEventListener('afterprint', () => deps.setTimer(remove, kAfterPrintMs));
      try {
        w.focus();
        w.print();
        resolve();
      } catch (e) {
        remove();
        reject(e instanceof Error ? e : new Error('Der Druck ließ sich nicht starten.'));
      }
    }, { once: true });
    frame.src = url;
    deps.doc.body.appendChild(frame);
  });
}
