// The built interface in a real browser against a real server: it renders (signed out:
// the sign-in page with version and server state at its foot), obeys the
// content security policy, reaches the server, and its building blocks behave. Every
// key screen is saved as a picture (VELKOR_SCREENSHOT_DIR, default e2e/screenshots).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A page that fails the test on any script error or refused resource.
async function openPage({ width = 1280, height = 860, colorScheme = 'light', path = '/' } = {}) {
  const context = await browser.browser.newContext({ viewport: { width, height }, colorScheme, locale: 'de-DE' });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`Skriptfehler: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`Konsole: ${m.text()}`);
  });
  page.on('requestfailed', (r) => problems.push(`Anfrage gescheitert: ${r.url()} ${r.failure()?.errorText}`));
  await page.goto(server.url + path);
  return { page, context, problems };
}

describe('start page', () => {
  test('shows the version and that the server answers, with the key from /fassung.json', async () => {
    const { page, context, problems } = await openPage();
    await page.getByTestId('server-status').waitFor({ timeout: 15000 });
    assert.equal(await page.getByTestId('version').textContent(), '1.0.282');
    assert.match(await page.getByTestId('server-status').textContent(), /Server antwortet\.\s*Datenstand \d{4}/);
    assert.equal(await page.title(), 'Velkor 1.0.282');
    await shot(page, 'start-hell');
    assert.deepEqual(problems, []);
    await context.close();
  });

  for (const [name, opts] of [
    ['start-dunkel', { colorScheme: 'dark' }],
    ['start-360', { width: 360, height: 740 }],
    ['start-27zoll', { width: 2560, height: 1440 }],
  ]) {
    test(`renders as ${name} without sideways scrolling`, async () => {
      const { page, context, problems } = await openPage(opts);
      await page.getByTestId('server-status').waitFor({ timeout: 15000 });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `Seite ist ${overflow} px zu breit`);
      await shot(page, name);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('an uncaught error goes to the error book with place, fingerprint and version', async () => {
    const { page, context } = await openPage();
    await page.getByTestId('server-status').waitFor({ timeout: 15000 });
    const reported = page.waitForRequest((r) => r.url().endsWith('/rest/v1/rpc/diagnose_melden'));
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('Rechnung 4711 fehlt');
      });
    });
    const body = (await reported).postDataJSON();
    assert.equal(body.p_quelle, 'web');
    assert.equal(body.p_meldung, 'Rechnung 4711 fehlt');
    assert.match(body.p_ort, /^(fenster|.+:\d+)$/);
    assert.equal(body.p_fingerabdruck, `web|${body.p_ort}|Rechnung <n> fehlt`);
    assert.match(body.p_fassung, /^1\.0\.282\+/);
    assert.deepEqual(body.p_kontext, { pfad: '/' });
    assert.equal(body.p_workspace_id, null);
    await context.close();
  });

  test('a server that stops answering is said in words', async () => {
    const { page, context } = await openPage({ path: '/' });
    await page.getByTestId('server-status').waitFor({ timeout: 15000 });
    await page.route('**/rest/v1/rpc/schema_stand', (route) => route.abort('connectionrefused'));
    await page.reload();
    await page.getByText('Server: nicht geladen.').waitFor({ timeout: 15000 });
    await shot(page, 'start-ohne-server');
    await context.close();
  });
});

describe('building blocks', () => {
  test('gallery loads as its own chunk, in light and dark', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const { page, context, problems } = await openPage({ path: '/oberflaeche', colorScheme });
      await page.getByRole('heading', { name: 'Bausteine der Oberfläche' }).waitFor();
      assert.ok(await page.getByText('1.234,56 €').isVisible());
      await shot(page, `bausteine-${colorScheme === 'light' ? 'hell' : 'dunkel'}`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  test('dialogs: Escape cancels, Enter confirms, validation shows under the field; toasts stack', async () => {
    const { page, context, problems } = await openPage({ path: '/oberflaeche' });
    await page.getByRole('button', { name: 'Rückfrage' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await shot(page, 'dialog-rueckfrage');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('Nichts geändert.').waitFor();

    await page.getByRole('button', { name: 'Eingabe' }).click();
    await page.keyboard.press('Enter');
    await page.getByText('Bitte einen Namen angeben.').waitFor();
    await shot(page, 'dialog-eingabe-pruefung');
    await page.getByLabel('Name').fill('Belege 2026');
    await page.keyboard.press('Enter');
    await page.getByText('Ordner „Belege 2026“ angelegt.').waitFor();

    await page.getByRole('button', { name: 'Fehlerhinweis' }).click();
    await page.getByRole('button', { name: 'Hinweis mit Aktion' }).click();
    await shot(page, 'hinweise');
    await page.getByRole('button', { name: 'Rückgängig' }).click();
    await page.getByText('Wiederhergestellt.').waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the CSV download arrives whole, with byte-order mark and semicolons', async () => {
    const { page, context } = await openPage({ path: '/oberflaeche' });
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Als CSV' }).click()]);
    assert.equal(download.suggestedFilename(), 'rechnungen.csv');
    const chunks = [];
    for await (const c of await download.createReadStream()) chunks.push(c);
    const text = Buffer.concat(chunks).toString('utf8');
    assert.ok(text.startsWith('\uFEFF"Nummer";"Kunde";"Datum";"Betrag"\r\n'));
    assert.ok(text.includes('"RE-2026-0143";"Bert Handel e. K.";"16.12.2026";"-45,00"\r\n'));
    await context.close();
  });
});
