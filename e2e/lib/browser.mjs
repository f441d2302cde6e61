// Debian's Chromium, headless, through playwright-core (never a downloaded browser).
// launch() gives Chromium a fresh temporary profile of its own (it refuses a
// --user-data-dir argument), so no state leaks between runs.
import { chromium } from 'playwright-core';

export async function startBrowser() {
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
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}
