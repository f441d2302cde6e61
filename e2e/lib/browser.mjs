// Debian's Chromium, headless, through playwright-core (never a downloaded browser).
// launch() gives Chromium a fresh temporary profile of its own (it refuses a
// --user-data-dir argument), so no state leaks between runs.
import { chromium } from 'playwright-core';

/** `lang` sets the browser's own language (--lang), e.g. "en-US" for an English browser. */
export async function startBrowser({ lang } = {}) {
  const browser = await chromium.launch({
    executablePath: process.env.VELKOR_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...(lang ? [`--lang=${lang}`] : []),
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}
