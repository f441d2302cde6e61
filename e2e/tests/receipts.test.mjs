// Receipt reading in a real browser: an invoice PDF printed by the server's own
// beleg-pdf is read from its embedded e-invoice ("Aus der E-Rechnung") and confirmed;
// a receipt photo rendered by ImageMagick is read through OCR — without a key by the
// rules ("Aus dem Belegtext"), with a key by the stand-in AI ("KI-Vorschlag").
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAiProviderFake } from '../../tools/fakes/ai-provider.mjs';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'beleg@kontor.example', name: 'Bea Beleg', password: 'Blaue-Feder-2026', company: 'Belegkontor GmbH' };

let fake;
let server;
let browser;
let page;
let rest;
let area;

const menu = () => page.getByRole('navigation', { name: 'Finanzen' });

async function call(path, body) {
  const token = (
    await (
      await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
        method: 'POST',
        headers: { apikey: server.apikey, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: owner.email, password: owner.password }),
      })
    ).json()
  ).access_token;
  return fetch(`${server.url}${path}`, {
    method: 'POST',
    headers: { apikey: server.apikey, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

// A finalised invoice of this installation, printed to PDF with its factur-x.xml.
async function printedInvoice() {
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  area = areas.body[0].id;
  const company = areas.body[0].unternehmen_id;
  const letterhead = { name: 'Belegkontor GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Bea Beleg', seat: 'Hamburg' };
  assert.equal((await rest('PATCH', `/rest/v1/unternehmen?id=eq.${company}`, { company: letterhead, legal_form: 'gmbh' })).status, 200);
  const firm = await rest('POST', '/rest/v1/companies', { workspace_id: area, name: 'Papierhaus KG', address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } });
  const doc = await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: 'invoice', company_id: firm.body[0].id });
  assert.equal(doc.status, 201, JSON.stringify(doc.body));
  const id = doc.body[0].id;
  await rest('POST', '/rest/v1/document_items', { workspace_id: area, document_id: id, description: 'Papier', quantity: 1, unit_price_net_cents: 10000, tax_category: 'standard' });
  assert.equal((await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: id })).status, 200);
  const pdf = await call('/functions/v1/beleg-pdf', { document_id: id });
  assert.equal(pdf.status, 200);
  return Buffer.from(await pdf.arrayBuffer());
}

// A till receipt drawn by ImageMagick (fixed text, no randomness).
function renderedReceipt() {
  const dir = mkdtempSync(join(tmpdir(), 'velkor-bon-'));
  const out = join(dir, 'bon.png');
  const text = 'Baeckerei Sonnenkorn\nMarktplatz 3, 12345 Musterstadt\nDatum: 02.03.2026\nBon-Nr. 4711\n2 x Laugenbrezel 2,40\nKaffee 3,10\nSUMME EUR 5,50\nMwSt 7% 0,36';
  execFileSync('convert', ['-size', '900x', '-density', '150', '-background', 'white', '-fill', 'black', '-font', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', '-pointsize', '14', `caption:${text}`, '-bordercolor', 'white', '-border', '30', out]);
  const bytes = readFileSync(out);
  rmSync(dir, { recursive: true, force: true });
  return bytes;
}

async function drop(bytes, name, type) {
  await menu().getByRole('button', { name: 'Ausgaben' }).click();
  const transfer = await page.evaluateHandle(
    ([data, fileName, mime]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(data)], fileName, { type: mime }));
      return dt;
    },
    [[...bytes], name, type],
  );
  await page.getByTestId('beleg-dropzone').dispatchEvent('drop', { dataTransfer: transfer });
}

before(async () => {
  fake = await startAiProviderFake();
  for (const p of ['ANTHROPIC', 'OPENAI', 'GOOGLE', 'MISTRAL']) process.env[`VELKOR_KI_ADRESSE_${p}`] = fake.url;
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  rest = restAs(server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await fake?.close();
});

describe('receipt reading', () => {
  test('an invoice PDF from beleg-pdf is read from its e-invoice and confirmed', async () => {
    const pdf = await printedInvoice();
    await drop(pdf, 'rechnung.pdf', 'application/pdf');
    await page.getByTestId('beleg-quelle').filter({ hasText: 'Aus der E-Rechnung' }).waitFor({ timeout: 30000 });
    await page.getByText(/Gelesen wurde die E-Rechnung im PDF-Anhang „factur-x.xml"/).waitFor();
    assert.equal(await page.getByLabel('Lieferant').inputValue(), 'Belegkontor GmbH');
    assert.equal(await page.getByLabel('Brutto').inputValue(), '119,00');
    assert.equal(await page.getByLabel('Umsatzsteuer').inputValue(), '19,00');
    assert.match(await page.getByTestId('x-gross-quelle').textContent(), /^Aus der E-Rechnung: 119,00/);
    await shot(page, 'beleg-erechnung');
    await page.getByRole('button', { name: 'Bestätigen und buchen' }).click();
    await page.getByText(/Festgeschrieben am .*Beträge, Lieferant, Datum und Konto sind unveränderbar/).waitFor({ timeout: 15000 });
    const saved = await rest('GET', `/rest/v1/expenses?select=status,gross_cents,ai_confidence,ai_extraction&workspace_id=eq.${area}`);
    assert.equal(saved.body[0].status, 'confirmed');
    assert.equal(saved.body[0].gross_cents, 11900);
    assert.equal(saved.body[0].ai_confidence, 1);
    assert.equal(saved.body[0].ai_extraction.quelle, 'erechnung');
    await page.getByRole('button', { name: 'Schließen' }).click();
  });

  test('without a key, a receipt photo is read by the rules on its OCR text', async () => {
    await drop(renderedReceipt(), 'bon.png', 'image/png');
    await page.getByTestId('beleg-quelle').filter({ hasText: 'Aus dem Belegtext' }).waitFor({ timeout: 60000 });
    assert.equal(await page.getByLabel('Brutto').inputValue(), '5,50');
    assert.equal(await page.getByLabel('Umsatzsteuer').inputValue(), '0,36');
    assert.equal(await page.getByLabel('Rechnungsdatum').inputValue(), '2026-03-02');
    await page.getByRole('meter', { name: 'Sicherheit der Erkennung' }).waitFor();
    await shot(page, 'beleg-belegtext');
    await page.getByRole('button', { name: 'Schließen' }).click();
  });

  test('with a key, the stand-in AI reads the photo and its suggestions fill the form', async () => {
    const key = await call('/functions/v1/ai-keys', { workspace_id: area, provider: 'openai', secret: 'test-e2e-abcd' });
    assert.equal(key.status, 200, await key.text());
    fake.state.rules.push({
      aufgabe: 'expenses/extract',
      antwort: { json: { lieferant: 'Bäckerei Sonnenkorn', rechnungsnummer: '4711', datum: '2026-03-02', brutto_cent: 550, steuer_cent: 36, steuersatz: 7, kategorie_vorschlag: 'Bewirtung', konfidenz: 0.9 } },
    });
    await drop(renderedReceipt(), 'bon2.png', 'image/png');
    await page.getByTestId('beleg-quelle').filter({ hasText: 'KI-Vorschlag' }).waitFor({ timeout: 60000 });
    await page.getByText('Die KI hat den Beleg gelesen — das sind Vorschläge, keine Buchung.').waitFor();
    assert.equal(await page.getByLabel('Lieferant').inputValue(), 'Bäckerei Sonnenkorn');
    assert.equal(await page.getByTestId('x-supplier-quelle').textContent(), 'KI-Vorschlag: Bäckerei Sonnenkorn');
    const sent = JSON.stringify(fake.state.requests.at(-1));
    assert.match(sent, /Du liest deutsche Belege und Rechnungen aus/);
    assert.match(sent, /Sonnenkorn/);
    await shot(page, 'beleg-ki');
  });
});
