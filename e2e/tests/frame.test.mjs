// The application frame in a real browser against a real server: a new owner is offered
// only the views that are built, and the start makes no failed requests; switching a
// module off for an area removes it from menu, palette and jump keys and moves an open
// view back to "Übersicht"; preferences and appearance survive a reload and reach a
// second browser.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner, signIn } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { viewShot as shot } from '../lib/shots.mjs';

const owner = { email: 'rahmen@nordlicht.example', name: 'Rita Rahmen', password: 'Kupfer-Lampe-2026', company: 'Rahmenwerk GmbH' };

let server;
let browser;
let page;

const menu = () => page.getByRole('navigation', { name: 'Arbeit' });
const finances = () => page.getByRole('navigation', { name: 'Finanzen' });
const current = () => page.locator('nav [aria-current="page"]');
const failed = [];
const heading = (name) => page.getByRole('heading', { name, exact: true });

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'de-DE' });
  page = await context.newPage();
  page.on('response', (r) => {
    if (r.status() >= 400) failed.push(`${r.status()} ${r.request().method()} ${new URL(r.url()).pathname}`);
  });
  await becomeOwner(page, server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('the frame', () => {
  test('a new owner is offered only built views, tabs, palette entries and shortcuts; the start fails no request', async () => {
    await menu().getByRole('button', { name: 'Übersicht' }).waitFor({ timeout: 15000 });
    await shot(page, 'rahmen-uebersicht');
    const labels = async (nav) => (await nav.getByRole('button').allTextContents()).map((t) => t.trim());
    assert.deepEqual(await labels(menu()), ['Übersicht', 'Kontakte & Firmen']);
    assert.deepEqual(await labels(finances()), ['Rechnungen', 'Ausgaben', 'Mahnwesen', 'Gewinn', 'Auswertungen']);
    assert.equal(await page.getByRole('button', { name: 'Benachrichtigungen' }).count(), 0);

    await page.keyboard.press('Control+k');
    const palette = page.getByTestId('palette-liste');
    await palette.getByRole('option').first().waitFor();
    const entries = (await palette.getByRole('option').allTextContents()).join(' | ');
    for (const gone of ['Mail schreiben', 'Automationen', 'Geteilte Bereiche', 'Programm herunterladen']) {
      assert.ok(!entries.includes(gone), `${gone} in ${entries}`);
    }
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Darstellung' }).waitFor();
    const tabs = (await page.getByRole('tab').allTextContents()).map((t) => t.trim());
    for (const gone of ['Mail', 'Automatisierungen', 'Geteilte Bereiche']) {
      assert.ok(!tabs.includes(gone), `${gone} in ${tabs}`);
    }
    for (const built of ['Daten & Aufbewahrung', 'Diagnose']) assert.ok(tabs.includes(built), `${built} fehlt in ${tabs}`);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('?');
    const overview = page.getByRole('dialog', { name: 'Tastenkombinationen' });
    await overview.waitFor();
    assert.equal(await overview.getByText('Strg/Cmd + J').count(), 0);
    assert.equal(await overview.getByText('Mail senden (im Editor)').count(), 0);
    await page.keyboard.press('Escape');
    assert.equal(await page.getByText('Diese Ansicht kommt mit einer späteren Fassung.').count(), 0);
    assert.deepEqual(failed, []);
  });

  test('"Kontakte & Firmen" switched off: no menu entry, no palette entry, "g 2" skips it, the open view falls back', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Bereich', exact: true }).click();
    await page.getByRole('switch', { name: 'Kontakte & Firmen' }).click();
    await page.getByRole('switch', { name: 'Kontakte & Firmen', checked: false }).waitFor();
    await shot(page, 'rahmen-sichtbare-module');
    assert.equal(await menu().getByRole('button', { name: 'Kontakte & Firmen' }).count(), 0);

    await page.keyboard.press('Control+k');
    await page.getByPlaceholder('Springen, anlegen oder suchen…').fill('Kontakte');
    await page.getByText('Nichts gefunden für „Kontakte“.').waitFor({ timeout: 15000 });
    await page.keyboard.press('Escape');

    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('g');
    await page.keyboard.press('2');
    await current().filter({ hasText: 'Rechnungen' }).waitFor();

    // The remembered view is the address book: after a reload the frame falls back to "Übersicht".
    await page.evaluate(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith('nav:v1:'));
      const nav = JSON.parse(localStorage.getItem(key));
      localStorage.setItem(key, JSON.stringify({ ...nav, view: 'adressbuch' }));
    });
    await page.reload();
    await current().filter({ hasText: 'Übersicht' }).waitFor({ timeout: 15000 });
  });

  test('the palette jumps to a view and the shortcut overview opens with "?"', async () => {
    await page.keyboard.press('Control+k');
    await page.getByPlaceholder('Springen, anlegen oder suchen…').fill('darst');
    await page.keyboard.press('Enter');
    await heading('Darstellung').waitFor();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('?');
    await page.getByRole('dialog', { name: 'Tastenkombinationen' }).waitFor();
    await shot(page, 'rahmen-tastenkombinationen');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
  });

  test('appearance and preferences survive a reload and reach a second browser', async () => {
    const themeSaved = page.waitForResponse((r) => r.url().includes('/rpc/set_theme') && r.ok());
    const prefSaved = page.waitForResponse((r) => r.url().includes('/rpc/set_ui_pref') && r.ok());
    await page.getByRole('button', { name: 'Dunkel' }).click();
    await page.getByRole('button', { name: 'Normal' }).nth(1).click(); // corners "Normal" (0.5rem)
    await page.getByRole('button', { name: 'Grün' }).click();
    await page.getByRole('button', { name: 'Menü ausblenden' }).click();
    await page.getByRole('button', { name: 'Menü einblenden' }).waitFor();
    await shot(page, 'rahmen-darstellung-dunkel');
    await Promise.all([themeSaved, prefSaved]);
    await page.reload();
    await page.getByRole('button', { name: 'Menü einblenden' }).waitFor({ timeout: 15000 });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--vk-radius').trim()), '0.5rem');

    const second = await browser.browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'de-DE', colorScheme: 'light' });
    const other = await second.newPage();
    await signIn(other, server.url, owner.email, owner.password);
    await other.getByRole('button', { name: 'Menü einblenden' }).waitFor({ timeout: 15000 });
    assert.equal(await other.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await other.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--vk-accent').trim()), '#16a34a');
    await second.close();
  });
});
