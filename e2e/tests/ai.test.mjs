// The AI in a real browser against the stand-in provider: a refused key saves nothing,
// a good one is tested and saved; the budget refuses text that is no amount; a new
// company set up with the AI shows its steps and leads to its area; usage counts it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startAiProviderFake } from '../../tools/fakes/ai-provider.mjs';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'ki@werk.example', name: 'Kai Werk', password: 'Gelbe-Leiter-2026', company: 'Werkhalle GmbH' };

let fake;
let server;
let browser;
let page;

async function openAiTab() {
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'KI', exact: true }).click();
  await page.getByRole('heading', { name: 'Künstliche Intelligenz' }).waitFor({ timeout: 15000 });
}

before(async () => {
  fake = await startAiProviderFake();
  for (const p of ['ANTHROPIC', 'OPENAI', 'GOOGLE', 'MISTRAL']) process.env[`VELKOR_KI_ADRESSE_${p}`] = fake.url;
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await fake?.close();
});

describe('AI settings and set-up', () => {
  test('"Testen und speichern": a refused key saves nothing, a good one is saved as standard', async () => {
    await openAiTab();
    await page.getByText('Noch kein Schlüssel hinterlegt.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'KI-Schlüssel hinzufügen' }).click();
    await page.getByLabel('Schlüssel', { exact: false }).last().fill('test-falsch-1234');
    await page.getByRole('button', { name: 'Testen und speichern' }).click();
    const alert = page.getByRole('alert').filter({ hasText: 'Es wurde nichts gespeichert' });
    await alert.waitFor({ timeout: 15000 });
    assert.match(await alert.textContent(), /Der Schlüssel funktioniert nicht/);
    await page.getByLabel('Schlüssel', { exact: false }).last().fill('test-e2e-abcd');
    await page.getByRole('button', { name: 'Testen und speichern' }).click();
    await page.getByText(/Schlüssel geprüft und gespeichert/).waitFor({ timeout: 15000 });
    const card = page.getByTestId('ki-schluessel');
    await card.filter({ hasText: 'Standard' }).waitFor();
    assert.match(await card.textContent(), /…abcd/);
    assert.doesNotMatch(await page.content(), /test-e2e-abcd/);
    await shot(page, 'ki-schluessel');
  });

  test('budget: text that is no amount is refused; an amount is saved', async () => {
    const limit = page.getByLabel('Monatslimit');
    await limit.fill('viel');
    await page.getByText('Bitte einen Betrag in Euro eingeben', { exact: false }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Budget speichern' }).isDisabled(), true);
    await limit.fill('25');
    await page.getByRole('button', { name: 'Budget speichern' }).click();
    await page.getByText('0 % verbraucht · Warnung ab 80 %').waitFor({ timeout: 15000 });
    assert.match(await page.getByTestId('ki-verbrauch-monat').textContent(), /0,00 € von 25,00 €/);
    await page.getByText('In diesem Zeitraum wurde die KI nicht genutzt.').waitFor();
  });

  test('"Unternehmen mit KI aufbauen" shows its steps and leads to the new area', async () => {
    await fetch(`${fake.url}/_fake/regeln`, {
      method: 'POST',
      body: JSON.stringify({
        aufgabe: 'assistant/draft',
        antwort: {
          json: {
            profil: 'Wir warten Aufzüge für Hausverwaltungen.',
            stundensatz_euro: 95,
            module_aus: ['shop'],
            dokumenttypen: [{ label: 'Prüfprotokoll', number_pattern: 'PP-{YYYY}-{NNNN}', felder: [] }],
            auftragsvorlagen: [
              {
                name: 'Wartung',
                beschreibung: 'Die Wartung.',
                posten: ['Termin', 'Prüfen', 'Ölen', 'Protokoll'].map((titel) => ({ kategorie: 'Durchführung', titel, wichtigkeit: 'muss' })),
              },
            ],
            mahnstil: 'foermlich',
          },
        },
      }),
    });
    await page.getByTestId('bereich-wechsler').click();
    await page.getByRole('button', { name: 'Neues Unternehmen' }).click();
    await page.getByRole('button', { name: 'Oder: mit KI auf deine Branche aufbauen lassen' }).click();
    await page.getByRole('heading', { name: 'Unternehmen mit KI aufbauen' }).waitFor();
    await page.getByLabel('Name des Unternehmens').fill('Lift Müller');
    await page.getByLabel('Was macht dein Betrieb?').fill('Wartung von Aufzügen');
    await page.getByLabel('KI-Schlüssel').fill('test-e2e-wxyz');
    await page.getByRole('button', { name: 'Aufbauen' }).click();
    await page.getByRole('heading', { name: '„Lift Müller" ist eingerichtet' }).waitFor({ timeout: 30000 });
    const body = await page.locator('[role=dialog]').textContent();
    assert.match(body, /Stundensatz 95 €/);
    assert.match(body, /1 eigener Dokumenttyp angelegt/);
    assert.match(body, /Auftragsvorlage „Wartung“/); // skipped with its reason until orders exist
    await shot(page, 'ki-aufbau');
    await page.getByRole('button', { name: 'Zum Bereich' }).click();
    await page.getByTestId('bereich-wechsler').filter({ hasText: 'Lift Müller' }).waitFor({ timeout: 15000 });
  });

  test('usage counts the set-up call', async () => {
    await openAiTab();
    await page.getByText('Aufrufe').first().waitFor({ timeout: 15000 });
    const usage = await page.getByRole('heading', { name: 'Verbrauch' }).locator('..').textContent();
    assert.match(usage, /Fehlerquote/);
    assert.match(usage, /alles durchgelaufen/);
  });
});
