// "Als PDF drucken": the document's pages, drawn by the same layout as the PDF at about
// 216 dpi, one A4 sheet each without margins, in a hidden frame through the system
// print dialog. Images rather than the PDF itself: neither the desktop program's web
// view nor a page under our content security policy reliably shows a PDF in a frame.
// The frame goes 200 ms after printing ends, and at the latest after 60 s, since not
// every engine reports the end of printing.
export const kAfterPrintMs = 200;
export const kLatestMs = 60_000;

export interface PrintDeps {
  doc: Document;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

const kDeps = (): PrintDeps => ({
  doc: document,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
});

/** The page as the frame's document: each PNG (Base64) fills one A4 sheet without margins. */
export function pagesDocument(pngs: string[]): string {
  const sheets = pngs.map((png, i) => `<img src="data:image/png;base64,${png}" alt="Seite ${i + 1}">`).join('');
  return (
    '<!doctype html><html><head><meta charset="utf-8"><style>' +
    '@page{size:A4;margin:0}html,body{margin:0;padding:0}' +
    'img{display:block;width:210mm;height:297mm;page-break-after:always;break-after:page}' +
    'img:last-child{page-break-after:auto;break-after:auto}' +
    `</style></head><body>${sheets}</body></html>`
  );
}

/** Opens the print dialog for the document's pages (Base64 PNGs); answers once the dialog was asked for. */
export function printPages(pngs: string[], deps: PrintDeps = kDeps()): Promise<void> {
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
    frame.srcdoc = pagesDocument(pngs);
    deps.doc.body.appendChild(frame);
  });
}
