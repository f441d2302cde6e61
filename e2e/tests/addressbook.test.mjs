// The address book in a real browser against a real server: a firm with a valid
// German VAT id, a person linked by typing the firm's name, a PDF handed over by the
// person and opened through a time-limited link, both deleted and brought back from
// "Papierkorb" with their link intact, and the palette finding the person by name.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { viewShot as shot } from '../lib/shots.mjs';

const owner = { email: 'buch@nordlicht.example', name: 'Berta Buch', password: 'Kupfer-Lampe-2026', company: 'Adresswerk GmbH' };
const firm = 'Leuchtturm Technik GmbH';
// A structurally valid German number (the check digit fits).
const vatId = 'DE123456704';
const pdf = Buffer.from(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj ' +
    '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n',
);

let server;
let browser;
let page;

const menu = () => page.getByRole('navigation', { name: 'Arbeit' });
const toast = (text) => page.getByText(text, { exact: true }).first().waitFor({ timeout: 15000 });

async function openBook() {
  await menu().getByRole('button', { name: 'Kontakte & Firmen' }).click();
  await page.getByRole('heading', { name: 'Kontakte & Firmen', exact: true }).waitFor({ timeout: 15000 });
}

async function openTrash() {
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Papierkorb' }).click();
  await page.getByText('Gelöschte Firmen, Kontakte, Aufträge und mehr', { exact: false }).waitFor({ timeout: 15000 });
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

describe('the address book', () => {
  test('a firm with a valid German VAT id', async () => {
    await openBook();
    await page.getByText('Noch keine Kontakte.').waitFor();
    await page.getByRole('button', { name: 'Neue Firma' }).first().click();
    await page.getByLabel('Firmenname').fill(firm);
    await page.getByLabel('USt-IdNr.').fill('de 123 456 705');
    await page.getByText('Der Aufbau passt zu DE, die Prüfziffer stimmt aber nicht.', { exact: false }).waitFor();
    await page.getByLabel('USt-IdNr.').fill(vatId);
    await page.getByText('Aufbau und Prüfziffer passen zu DE.', { exact: false }).waitFor();
    await shot(page, 'adressbuch-firma');
    await page.getByRole('button', { name: 'Speichern' }).click();
    await toast('Firma gespeichert.');
    await page.getByRole('heading', { name: firm }).waitFor();
    await page.getByText(vatId, { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Alle Firmen' }).click();
  });

  test('a person linked by typing the firm\'s name, without a second firm', async () => {
    await page.getByRole('button', { name: 'Neuer Kontakt' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Neuer Kontakt' });
    await dialog.getByLabel('Vorname').fill('Hinrike');
    await dialog.getByLabel('Nachname').fill('Sturmvogel');
    await dialog.getByLabel('Firma').fill('  leuchtturm technik gmbh ');
    assert.equal(await dialog.getByText('als neue Firma angelegt').count(), 0);
    await dialog.getByLabel('E-Mail').fill('hinrike@leuchtturm.example');
    await dialog.getByRole('button', { name: 'Speichern' }).click();
    await dialog.waitFor({ state: 'detached' });
    const card = page.getByRole('list', { name: 'Personen' }).getByRole('listitem').filter({ hasText: 'Hinrike Sturmvogel' });
    await card.getByRole('button', { name: firm }).waitFor({ timeout: 15000 });
    const firms = page.getByRole('list', { name: 'Firmen' }).getByRole('listitem');
    assert.equal(await firms.count(), 1);
    await firms.first().getByText('1 Kontakt', { exact: true }).waitFor();
    await shot(page, 'adressbuch-liste');
  });

  test('a PDF handed over by the person opens through a time-limited link', async () => {
    await page.getByRole('button', { name: 'Hinrike Sturmvogel' }).click();
    await page.getByRole('dialog', { name: 'Hinrike Sturmvogel' }).getByRole('button', { name: 'Bearbeiten' }).click();
    const dialog = page.getByRole('dialog', { name: 'Kontakt bearbeiten' });
    await dialog.getByLabel('Datei hinzufügen').setInputFiles({ name: 'Altvertrag 2025.pdf', mimeType: 'application/pdf', buffer: pdf });
    await toast('Datei hinzugefügt.');
    const file = dialog.getByRole('button', { name: 'Altvertrag 2025.pdf' });
    await file.waitFor({ timeout: 15000 });
    const popup = page.waitForEvent('popup');
    await file.click();
    const tab = await popup;
    assert.match(tab.url(), /\/storage\/v1\/object\/sign\/documents\/.+-Altvertrag_2025\.pdf\?token=/);
    const answer = await page.request.get(tab.url());
    assert.equal(answer.status(), 200);
    assert.equal(answer.headers()['content-type'], 'application/pdf');
    assert.equal(answer.headers()['content-disposition'], undefined);
    await tab.close();
    await dialog.getByRole('button', { name: 'Abbrechen' }).click();
  });

  test('the palette finds the person by a word of the name; Enter opens it', async () => {
    await page.keyboard.press('Control+k');
    await page.getByPlaceholder('Springen, anlegen oder suchen…').fill('Sturmvogel');
    const hit = page.getByTestId('palette-liste').getByRole('option').filter({ hasText: 'Hinrike Sturmvogel' });
    await hit.filter({ hasText: 'Kontakt' }).waitFor({ timeout: 15000 });
    await page.keyboard.press('Enter');
    const detail = page.getByRole('dialog', { name: 'Hinrike Sturmvogel' });
    await detail.getByText('hinrike@leuchtturm.example').waitFor({ timeout: 15000 });
    await detail.getByRole('button', { name: 'Schließen', exact: true }).click();
    await detail.waitFor({ state: 'detached' });
  });

  test('both deleted and restored from "Papierkorb"; the person is linked to the firm again', async () => {
    await openBook();
    const card = page.getByRole('list', { name: 'Personen' }).getByRole('listitem').filter({ hasText: 'Hinrike Sturmvogel' });
    await card.getByRole('button', { name: 'In den Papierkorb' }).click();
    await page.getByRole('button', { name: 'Entfernen' }).click();
    await page.getByText('Noch keine Kontakte.').waitFor({ timeout: 15000 });

    await page.getByRole('list', { name: 'Firmen' }).getByRole('button', { name: new RegExp(firm) }).click();
    await page.getByRole('button', { name: 'Löschen' }).click();
    await page.getByText(`Firma „${firm}“ löschen?`).waitFor();
    await page.getByRole('button', { name: 'Löschen' }).last().click();
    await toast('Firma gelöscht.');
    await page.getByText('Noch keine Firmen.').waitFor({ timeout: 15000 });

    await openTrash();
    const rows = page.getByRole('list', { name: 'Papierkorb' }).getByRole('listitem');
    await rows.filter({ hasText: firm }).waitFor({ timeout: 15000 });
    await rows.filter({ hasText: 'Hinrike Sturmvogel' }).getByText('Kontakt', { exact: true }).waitFor();
    await shot(page, 'adressbuch-papierkorb');
    await rows.filter({ hasText: firm }).getByRole('button', { name: 'Wiederherstellen' }).click();
    await toast(`„${firm}“ wiederhergestellt.`);
    await rows.filter({ hasText: 'Hinrike Sturmvogel' }).getByRole('button', { name: 'Wiederherstellen' }).click();
    await toast('„Hinrike Sturmvogel“ wiederhergestellt.');
    await page.getByText('Der Papierkorb ist leer.').waitFor({ timeout: 15000 });

    await openBook();
    const back = page.getByRole('list', { name: 'Personen' }).getByRole('listitem').filter({ hasText: 'Hinrike Sturmvogel' });
    await back.getByRole('button', { name: firm }).waitFor({ timeout: 15000 });
  });
});
