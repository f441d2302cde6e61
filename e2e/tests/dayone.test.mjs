// A new owner's first day in Chromium with an English browser language: the start
// checklist leads to the legal data, a first customer and a first invoice, and is gone
// once those are there; dates are typed and shown as TT.MM.JJJJ all the same. Style and
// density change the screen; signing out brings the default appearance back and drops
// a change not yet saved; a sign-in that fails reaches the error book without area. On
// a phone (390 px) the invoice editor fits and its preview zooms.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner, inFrame, signIn } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { viewShot as shot } from '../lib/shots.mjs';

const owner = { email: 'start@morgenrot.example', name: 'Mara Morgen', password: 'Tannen-Zapfen-2026', company: 'Morgenrot Werkstatt' };

let server;
let browser;
let page;

const steps = () => page.getByRole('list', { name: 'Erste Schritte' });
const step = (label) => steps().getByRole('button', { name: new RegExp(label) });
const overview = () => page.getByRole('button', { name: 'Übersicht', exact: true }).first();
const css = (name) => page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

// The error book's rows without area, read from the database file (no person reads them).
function entriesWithoutArea(dataDir) {
  const script = [
    'import json, sqlite3, sys',
    'db = sqlite3.connect(sys.argv[1])',
    "rows = db.execute(\"SELECT ort, meldung, kontext FROM diagnose_fehler WHERE workspace_id IS NULL\").fetchall()",
    'print(json.dumps([{"ort": r[0], "meldung": r[1], "kontext": json.loads(r[2])} for r in rows]))',
  ].join('\n');
  const run = spawnSync('python3', ['-c', script, join(dataDir, 'velkor.db')], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

before(async () => {
  server = await startServer();
  browser = await startBrowser({ lang: 'en-US' });
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'en-US' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('day one', () => {
  test('the checklist leads to a first customer, a first invoice and the legal data, then steps aside', async () => {
    await steps().waitFor({ timeout: 15000 });
    await shot(page, 'start-checkliste');
    for (const label of ['Firmendaten vervollständigen', 'Ersten Kunden anlegen', 'Erstes Angebot oder erste Rechnung', 'Kollegin oder Kollegen einladen']) {
      await step(label).getByLabel('offen').waitFor();
    }

    await step('Ersten Kunden anlegen').click();
    const dialog = page.getByRole('dialog', { name: 'Neuer Kontakt' });
    await dialog.getByLabel('Vorname').fill('Jon');
    await dialog.getByLabel('Nachname').fill('Kai');
    await dialog.getByRole('button', { name: 'Speichern' }).click();
    await dialog.waitFor({ state: 'detached' });
    // The persons alone: "Kontakte" with its count line and filter.
    await page.getByRole('heading', { name: 'Kontakte', exact: true }).waitFor();
    await page.getByText(`1 in „${owner.company}“`).waitFor({ timeout: 15000 });
    await page.getByPlaceholder('Filtern nach Name, E-Mail, Telefon…').waitFor();
    await overview().click();
    await step('Ersten Kunden anlegen').getByLabel('erledigt').waitFor({ timeout: 15000 });

    await step('Erstes Angebot oder erste Rechnung').click();
    await page.getByRole('button', { name: 'Erste Rechnung' }).click();
    await page.getByLabel('Empfänger').waitFor({ timeout: 15000 });
    await overview().click();
    await step('Erstes Angebot oder erste Rechnung').getByLabel('erledigt').waitFor({ timeout: 15000 });

    await step('Firmendaten vervollständigen').click();
    await page.getByRole('tab', { name: 'Firma & Recht', selected: true }).waitFor();
    await page.getByTestId('pflicht-fehlt').waitFor();
    await page.getByLabel('Firmenname').fill(owner.company);
    await page.getByLabel('Straße und Hausnummer').fill('Hafenstraße 3');
    await page.getByLabel('PLZ').fill('24103');
    await page.getByLabel('Ort').fill('Kiel');
    await page.getByLabel('Steuernummer').fill('19/123/45678');
    await page.getByRole('button', { name: 'Speichern' }).click();
    await page.getByText('Gespeichert', { exact: true }).waitFor({ timeout: 15000 });
    await page.getByTestId('pflicht-fehlt').waitFor({ state: 'detached' });
    await overview().click();
    await page.getByRole('heading', { name: owner.company }).waitFor();
    await steps().waitFor({ state: 'detached', timeout: 15000 });
    await shot(page, 'start-fertig');
  });

  test('"Neue Rechnung" in the palette opens a new draft; its dates read TT.MM.JJJJ in an English browser', async () => {
    assert.equal(await page.evaluate(() => navigator.language), 'en-US');
    await page.keyboard.press('Control+k');
    await page.getByPlaceholder('Springen, anlegen oder suchen…').fill('neue rech');
    await page.keyboard.press('Enter');
    const delivery = page.getByLabel('Leistungsdatum');
    await delivery.waitFor({ timeout: 15000 });
    assert.match(await page.getByLabel('Rechnungsdatum').inputValue(), /^\d{2}\.\d{2}\.\d{4}$/);
    // One way back: the editor's own to the list, not also the frame's to "Übersicht".
    assert.equal(await page.locator('main').getByRole('button', { name: 'Übersicht' }).count(), 0);

    await delivery.fill('31.02.2026');
    await delivery.press('Tab');
    await page.getByText('„31.02.2026“ ist kein gültiges Datum — bitte als TT.MM.JJJJ eingeben.').waitFor();
    assert.equal(await delivery.inputValue(), '');

    const saved = page.waitForResponse((r) => r.url().includes('/rest/v1/documents_fin') && r.request().method() === 'PATCH' && r.ok());
    await delivery.fill('31.12.2026');
    await delivery.press('Tab');
    await saved;
    await shot(page, 'start-datum');
    await page.reload();
    await page.getByLabel('Leistungsdatum').waitFor({ timeout: 15000 });
    await page.waitForFunction(() => document.querySelector('#doc-delivery')?.value === '31.12.2026');
  });

  test('the company folder is switched on in the company settings and then in the menu', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Unternehmen', exact: true }).click();
    assert.equal(await page.getByRole('button', { name: 'Vedizedaze' }).count(), 0);
    await page.getByLabel(/Firmenordner „Vedizedaze“ im Menü zeigen/).check();
    await page.getByRole('button', { name: 'Speichern' }).click();
    await page.getByRole('button', { name: 'Vedizedaze' }).click({ timeout: 15000 });
    await page.getByRole('heading', { name: 'Vedizedaze' }).waitFor();
  });

  test('"Stil" and "Dichte" change the screen', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Darstellung' }).click();
    const card = page.locator('section').first();
    const padding = () => card.evaluate((el) => parseFloat(getComputedStyle(el).paddingTop));
    const normal = await padding();
    await page.getByRole('group', { name: 'Dichte' }).getByRole('button', { name: 'Kompakt' }).click();
    assert.ok((await padding()) < normal, 'Kompakt rückt enger');
    await page.getByRole('group', { name: 'Dichte' }).getByRole('button', { name: 'Luftig' }).click();
    assert.ok((await padding()) > normal, 'Luftig rückt weiter');

    await page.getByRole('group', { name: 'Stil' }).getByRole('button', { name: 'Holo' }).click();
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
    await shot(page, 'start-holo');
    await page.getByRole('group', { name: 'Stil' }).getByRole('button', { name: 'Flach' }).click();
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
    assert.equal(await card.evaluate((el) => getComputedStyle(el).backgroundColor), await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  });

  test('signing out restores the default appearance and drops a change not yet saved', async () => {
    const dark = page.waitForResponse((r) => r.url().includes('/rpc/set_theme') && r.ok());
    await page.getByRole('group', { name: 'Modus' }).getByRole('button', { name: 'Dunkel' }).click();
    await dark;
    const themeSaves = [];
    page.on('request', (r) => r.url().includes('/rpc/set_theme') && themeSaves.push(r.url()));
    await page.getByRole('button', { name: 'Grün' }).click();
    await page.getByRole('button', { name: 'Abmelden' }).click(); // well within the 600 ms before a save
    await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    assert.equal(await css('--vk-accent'), '#3b82f6');
    assert.equal(await page.evaluate(() => localStorage.getItem('vk-theme')), null);

    await page.getByLabel('E-Mail', { exact: true }).fill(owner.email);
    await page.getByLabel('Passwort', { exact: true }).fill(owner.password);
    await page.getByRole('button', { name: 'Anmelden' }).click();
    await inFrame(page);
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal(await css('--vk-accent'), '#3b82f6'); // green never reached the server
    assert.deepEqual(themeSaves, []);
  });

  test('a sign-in that fails reaches the error book, without area and without the password', async () => {
    await page.getByRole('button', { name: 'Abmelden' }).click();
    await page.getByRole('heading', { name: 'Anmelden' }).waitFor({ timeout: 15000 });
    await page.route('**/functions/v1/anmelden', (route) => route.abort('connectionreset'));
    const reported = page.waitForResponse((r) => r.url().includes('/rpc/diagnose_melden'));
    await page.getByLabel('E-Mail', { exact: true }).fill(owner.email);
    await page.getByLabel('Passwort', { exact: true }).fill(owner.password);
    await page.getByRole('button', { name: 'Anmelden' }).click();
    await page.getByText('Keine Verbindung. Bitte später erneut versuchen.').waitFor({ timeout: 15000 });
    assert.equal((await reported).status(), 200);
    await page.unroute('**/functions/v1/anmelden');

    const entries = entriesWithoutArea(server.dataDir).filter((e) => e.ort === 'anmeldung/fehlgeschlagen');
    assert.equal(entries.length, 1, JSON.stringify(entries));
    assert.match(entries[0].meldung, /\/functions\/v1\/anmelden/);
    assert.deepEqual(Object.keys(entries[0].kontext).sort(), ['grund', 'imProgramm', 'pfad', 'turnstile']);
    assert.ok(!JSON.stringify(entries).includes(owner.password));
  });

  test('on a phone the invoice editor fits: stacked lines, wrapped descriptions, a preview that zooms', async () => {
    const phone = await browser.browser.newContext({ viewport: { width: 390, height: 844 }, locale: 'de-DE', isMobile: true, hasTouch: true });
    const small = await phone.newPage();
    await signIn(small, server.url, owner.email, owner.password);
    await small.keyboard.press('Control+k');
    await small.getByPlaceholder('Springen, anlegen oder suchen…').fill('neue rech');
    await small.keyboard.press('Enter');
    await small.getByRole('button', { name: 'Position hinzufügen' }).click({ timeout: 15000 });
    const description = small.getByLabel('Beschreibung', { exact: true }).first();
    await description.fill('Wartung der Heizungsanlage im Erdgeschoss einschließlich Austausch der Dichtungen und Probelauf');
    await small.getByLabel('Menge').first().click();
    const fits = () => small.evaluate(() => [...document.querySelectorAll('main, main section')].every((el) => el.scrollWidth <= el.clientWidth));
    assert.ok(await fits(), 'nichts ragt seitlich heraus');
    const height = await description.evaluate((el) => el.getBoundingClientRect().height);
    const lineHeight = await description.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
    assert.ok(height > 2 * lineHeight, `die Beschreibung bricht um (${height} px)`);
    await shot(small, 'start-rechnung-390');

    await small.getByRole('button', { name: 'Vorschau' }).first().click();
    const area = small.getByTestId('vorschau-flaeche');
    await area.getByRole('img').first().waitFor({ timeout: 15000 });
    assert.equal(await area.evaluate((el) => el.scrollWidth <= el.clientWidth), true);
    await small.getByRole('button', { name: 'Vergrößern' }).click();
    await small.getByRole('button', { name: 'Vergrößern' }).click();
    await small.getByText('200 %').waitFor();
    assert.ok(await area.evaluate((el) => el.scrollWidth > el.clientWidth * 1.5), 'die Seite ist breiter als der Bildschirm');
    await shot(small, 'start-vorschau-390');
    await phone.close();
  });
});
