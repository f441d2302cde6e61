// Links to the outside. In the desktop program a click on an http(s) link to another
// host opens the system browser instead of navigating the program's window. The
// opener accepts only web, mail and telephone addresses; anything else is dropped.
import { isDesktop, openWithSystem } from './desktop';

const kAllowed = ['http:', 'https:', 'mailto:', 'tel:'];

export interface OpenerDeps {
  desktop: () => boolean;
  openInSystem: (url: string) => Promise<unknown>;
  navigate: (url: string) => void;
  openTab: (url: string) => void;
}

const kDeps: OpenerDeps = {
  desktop: isDesktop,
  openInSystem: openWithSystem,
  navigate: (url) => window.location.assign(url),
  openTab: (url) => window.open(url, '_blank', 'noopener,noreferrer'),
};

/** Opens an address given by the program. Empty addresses and in-page anchors stay put. */
export function openExternal(url: string, deps: OpenerDeps = kDeps): void {
  const address = url.trim();
  if (address === '' || address.startsWith('#')) return;
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(address)?.[1]?.toLowerCase();
  if (!scheme || !kAllowed.includes(`${scheme}:`)) {
    console.warn('externOeffnen: Schema nicht erlaubt — verworfen:', address.slice(0, 80));
    return;
  }
  if (deps.desktop()) {
    deps.openInSystem(address).catch(() => {});
  } else if (scheme === 'mailto' || scheme === 'tel') {
    deps.navigate(address);
  } else {
    deps.openTab(address);
  }
}

/**
 * Desktop only: a document-wide click listener that sends links to other hosts to the
 * system browser. Answers the function that removes the listener.
 */
export function installLinkCapture(doc: Document = document, deps: OpenerDeps = kDeps): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || !deps.desktop()) return;
    const link = (event.target as Element | null)?.closest?.('a[href]');
    const href = link?.getAttribute('href') ?? '';
    if (!/^https?:\/\//i.test(href)) return;
    let host: string;
    try {
      host = new URL(href).host;
    } catch {
      return; // the web view deals with it
    }
    if (host === doc.location.host) return;
    event.preventDefault();
    deps.openInSystem(href).catch(() => {});
  };
  doc.addEventListener('click', onClick);
  return () => doc.removeEventListener('click', onClick);
}
