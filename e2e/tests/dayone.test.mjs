// A new owner's first day in Chromium with an English browser language: the start
// checklist leads to the legal data, a first customer and a first invoice, and is gone
// once those are there; dates are typed and shown as TT.MM.JJJJ all the same.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';

const shots = process.env.VELKOR_SCREENSHOT_DIR ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'screenshots');
mkdirSync(shots, { recursive: true });
const shot = (page, name) => page.screenshot({ path: join(shots, `${name}.png`) });

const owner = { email: 'start@morgenrot.example', name: 'Mara Morgen', password: 'Tannen-Zapfen-2026', company: 'Morgenrot Werkstatt' };

let server;
let browser;
let page;

const steps = () => page.getByRole('list', { name: 'Erste Schritte' });
const step = (label) => steps().getByRole('button', { name: new RegExp(label) });
const overview = () => page.getByRole('button', { name: 'Übersicht', exact: true }).first();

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
});
