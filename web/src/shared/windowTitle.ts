// Desktop only: the window title follows the document title, whoever sets it. Errors
// of the window call are ignored (the title is cosmetic).
import { isDesktop } from './desktop';

export interface TitleDeps {
  desktop: () => boolean;
  setWindowTitle: (title: string) => Promise<unknown>;
}

const kDeps: TitleDeps = {
  desktop: isDesktop,
  setWindowTitle: (title) => window.velkorBridge?.window?.setTitle(title) ?? Promise.resolve(),
};

/** Watches the document's title; answers the function that stops watching. */
export function installTitleSync(doc: Document = document, deps: TitleDeps = kDeps): () => void {
  if (!deps.desktop()) return () => {};
  let last: string | null = null;
  const push = () => {
    if (doc.title === last) return;
    last = doc.title;
    deps.setWindowTitle(doc.title).catch(() => {});
  };
  const observer = new MutationObserver(push);
  observer.observe(doc.head, { subtree: true, childList: true, characterData: true });
  push();
  return () => observer.disconnect();
}
