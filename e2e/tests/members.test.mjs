// Companies, areas and members in a real browser: a second area, the legal data with
// its warning and the save bar, an invitation by mail that a colleague accepts, who
// then sees only the area she was invited to.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner, inFrame } from '../lib/owner.mjs';
import { lastLinkTo } from '../lib/outbox.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'chefin@hafen.example', name: 'Hanna Hafen', password: 'Kupfer-Lampe-2026', company: 'Hafenkontor GmbH' };
const colleague = { email: 'mia@hafen.example', name: 'Mia Meer', password: 'Blauer-Kutter-5151' };

let server;
let browser;
let page;

async function openSettings(tab) {
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: tab, exact: true }).click();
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

describe('companies, areas and members', () => {
  test('a second area is created from the switcher and becomes the active one', async () => {
    await page.getByTestId('bereich-wechsler').click();
    await page.getByRole('button', { name: 'Bereich', exact: true }).click();
    await page.getByRole('heading', { name: 'Neuer Bereich in Hafenkontor GmbH' }).waitFor();
    await page.getByLabel('Name').fill('Filiale Süd');
    await page.getByRole('button', { name: 'Anlegen' }).click();
    await page.getByTestId('bereich-wechsler').filter({ hasText: 'Filiale Süd' }).waitFor({ timeout: 15000 });
    await page.getByTestId('bereich-wechsler').click();
    await shot(page, 'bereiche-wechsler');
    await page.getByRole('option', { name: /Hafenkontor GmbH/ }).click();
    await page.getByTestId('bereich-wechsler').filter({ hasText: 'Hafenkontor GmbH' }).waitFor();
  });

  test('legal data: a register form adds to the warning; saving clears the save bar', async () => {
    await openSettings('Firma & Recht');
    const warning = page.getByTestId('pflicht-fehlt');
    await warning.waitFor({ timeout: 15000 });
    // The name starts as the company's, whose suffix proposed the legal form GmbH.
    assert.equal(await warning.textContent(), 'Straße · Ort · Steuernummer oder USt-IdNr. · Handelsregisternummer · Geschäftsführer · Sitz der Gesellschaft');
    await page.getByRole('combobox', { name: 'Rechtsform' }).click();
    await page.getByRole('option', { name: 'Einzelunternehmen', exact: true }).click();
    await page.getByText('Handelsregister', { exact: true }).waitFor({ state: 'detached' });
    assert.equal(await warning.textContent(), 'Straße · Ort · Steuernummer oder USt-IdNr.');
    await page.getByRole('combobox', { name: 'Rechtsform' }).click();
    await page.getByRole('option', { name: 'GmbH', exact: true }).click();
    await page.getByText('Handelsregister', { exact: true }).waitFor();
    assert.match(await warning.textContent(), /Handelsregisternummer · Geschäftsführer · Sitz der Gesellschaft$/);
    await page.getByLabel('Firmenname').fill('Hafenkontor GmbH');
    await page.getByLabel('Straße und Hausnummer').fill('Kaistraße 4');
    await page.getByLabel('PLZ').fill('24103');
    await page.getByRole('textbox', { name: /^Ort/ }).fill('Kiel');
    await page.getByText('Ungespeicherte Änderungen').waitFor();
    await shot(page, 'einstellungen-firma-recht');
    await page.getByRole('button', { name: 'Speichern' }).click();
    await page.getByText('Gespeichert', { exact: true }).waitFor({ timeout: 15000 });
    assert.equal(await warning.textContent(), 'Steuernummer oder USt-IdNr. · Handelsregisternummer · Geschäftsführer · Sitz der Gesellschaft');
    await page.reload();
    await inFrame(page);
    await page.getByRole('tab', { name: 'Firma & Recht' }).waitFor({ timeout: 15000 });
    assert.equal(await page.getByRole('textbox', { name: /^Ort/ }).inputValue(), 'Kiel');
  });

  test('an invited colleague accepts by mail and sees only her area', async () => {
    await openSettings('Mitglieder');
    await page.getByLabel('E-Mail').fill(colleague.email);
    await page.getByRole('button', { name: 'Einladen' }).click();
    await page.getByText(`Einladung an ${colleague.email} verschickt.`).waitFor({ timeout: 15000 });
    await page.getByText('Offene Einladungen (1)').waitFor({ timeout: 15000 });
    await shot(page, 'einstellungen-mitglieder');

    const link = lastLinkTo(server.dataDir, colleague.email);
    assert.ok(link.startsWith(server.url), link);
    const other = await (await browser.browser.newContext({ locale: 'de-DE' })).newPage();
    await other.goto(link);
    await other.getByRole('heading', { name: 'Willkommen' }).waitFor({ timeout: 15000 });
    await other.getByLabel('Dein Name').fill(colleague.name);
    await other.getByLabel('Passwort festlegen').fill(colleague.password);
    await other.getByRole('button', { name: 'Beitreten' }).click();
    await inFrame(other);
    await other.getByTestId('bereich-wechsler').click();
    const options = await other.getByRole('option').allTextContents();
    assert.equal(options.length, 1, options.join(' | '));
    assert.match(options[0], /Hafenkontor GmbH/);

    // The owner sees her in the list, with the role chosen.
    await page.reload();
    await page.getByTestId('mitglied').filter({ hasText: colleague.name }).waitFor({ timeout: 15000 });
  });
});
