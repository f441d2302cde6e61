// Diagnostics in a real browser: an uncaught error of the page lands in "Diagnose" with its
// count; "Behoben" files it, and the same error again opens it anew. After one
// `velkor-server system-lage` the owner finds "Systemlage" in the menu with its tiles.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner, inFrame } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'diagnose@werk.example', name: 'Dora Diagnose', password: 'Rote-Brücke-2026', company: 'Prüfwerk GmbH' };

let server;
let browser;
let page;

async function openErrorBook() {
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Diagnose', exact: true }).click();
  await page.getByRole('tab', { name: /Dieses Velkor/ }).waitFor({ timeout: 15000 });
}

/** An uncaught error of the page, as a broken button would throw it; waits until it is reported. */
async function throwUncaught(message) {
  const reported = page.waitForResponse((r) => r.url().includes('/rpc/diagnose_melden') && r.status() === 200, { timeout: 15000 });
  await page.evaluate((m) => {
    setTimeout(() => {
      throw new Error(m);
    });
  }, message);
  await reported;
}

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('diagnostics', () => {
  test('an uncaught error is counted; "Behoben" files it and the same error opens it again', async () => {
    await throwUncaught('Probefehler Rechnung 4711 fehlt');
    await openErrorBook();
    const entry = page.getByRole('list', { name: 'Fehler dieses Velkors' }).getByRole('listitem').filter({ hasText: 'Probefehler Rechnung 4711 fehlt' });
    await entry.waitFor({ timeout: 15000 });
    assert.match(await entry.textContent(), /1×/);
    await page.getByText('1 unbearbeitet').waitFor();
    await shot(page, 'diagnose-fehlerbuch');

    await entry.getByRole('button', { expanded: false }).click();
    await entry.getByRole('button', { name: 'Behoben' }).click();
    await page.getByText('Nichts Offenes').waitFor({ timeout: 15000 });
    await entry.waitFor({ state: 'detached' });

    // A new page life (the page drops a repeat within 60 s); a different number, the same kind.
    await page.reload();
    await inFrame(page);
    await throwUncaught('Probefehler Rechnung 4712 fehlt');
    await openErrorBook();
    const again = page.getByRole('list', { name: 'Fehler dieses Velkors' }).getByRole('listitem').filter({ hasText: 'Probefehler Rechnung 4712 fehlt' });
    await again.waitFor({ timeout: 15000 });
    assert.match(await again.textContent(), /2×/);
    await page.getByText('1 unbearbeitet').waitFor();
  });

  test('after one measurement the owner sees "Systemlage" with its tiles', async () => {
    const port = new URL(server.url).port;
    execFileSync(process.env.VELKOR_SERVER_BIN, ['--data', server.dataDir, 'system-lage'], {
      env: { ...process.env, VELKOR_PORT: port },
      stdio: 'pipe',
    });
    await page.reload();
    await inFrame(page);
    await page.getByRole('button', { name: 'Systemlage' }).click();
    await page.getByRole('heading', { name: 'Systemlage' }).waitFor({ timeout: 15000 });
    await page.getByRole('region', { name: 'Fassung je Velkor' }).getByText('Dieses Velkor').waitFor({ timeout: 15000 });
    await page.getByRole('region', { name: 'Server' }).getByText('Freier Platz').waitFor();
    await page.getByRole('region', { name: 'Diese Datenbank' }).getByText('Datenstand').waitFor();
    await page.getByRole('region', { name: 'Konten im Velkor' }).getByText(owner.email).first().waitFor();
    assert.match(await page.textContent('body'), /Messungen · zuletzt/);
    await shot(page, 'systemlage');
  });
});
