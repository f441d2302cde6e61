// Screenshots of the e2e runs: full pages into VELKOR_SCREENSHOT_DIR, else e2e/screenshots.
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const dir = process.env.VELKOR_SCREENSHOT_DIR ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'screenshots');
mkdirSync(dir, { recursive: true });

export const shot = (page, name) => page.screenshot({ path: join(dir, `${name}.png`), fullPage: true });
/** The visible part only, as the person sees it without scrolling. */
export const viewShot = (page, name) => page.screenshot({ path: join(dir, `${name}.png`) });
