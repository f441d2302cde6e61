// Printed documents in a real browser against a real server: a finalised invoice's
// preview shows its page and prints it as an A4 sheet, "PDF (ZUGFeRD)" saves a PDF/A-3 whose embedded e-invoice
// passes the EN 16931 rules and which is archived with the document, "XML" saves the
// XRechnung; a draft's design is changed in the preview's panel and saved; a kind's
// layout is saved in the settings; an area takes a letterhead of its own.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tools = join(here, '..', '..', 'tools', 'einvoice');

const owner = { email: 'druck@nordlicht.example', name: 'Dora Druck', password: 'Papier-Presse-2026', company: 'Druckhaus Łódź GmbH' };

let server;
let browser;
let page;
let rest;
let area;
let invoice;
let draft;
const downloads = mkdtempSync(join(tmpdir(), 'velkor-druck-'));

const menu = () => page.getByRole('navigation', { name: 'Finanzen' });

async function document(kind, lines, contact) {
  const doc = (await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: kind, contact_id: contact })).body[0];
  let position = 0;
  for (const [description, quantity, cents] of lines) {
    const item = await rest('POST', '/rest/v1/document_items', {
      workspace_id: area, document_id: doc.id, position: position++, description, quantity, unit: 'Std', unit_price_net_cents: cents,
    });
    assert.equal(item.status, 201, JSON.stringify(item.body));
  }
  await rest('POST', '/rest/v1/rpc/recalc_document', { p_document_id: doc.id });
  return doc.id;
}

// Saves what a click downloads and answers the file's path.
async function download(click, name) {
  const [file] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), click()]);
  assert.equal(file.suggestedFilename(), name);
  const path = join(downloads, name);
  await file.saveAs(path);
  return path;
}

function check(tool, path) {
  const run = spawnSync(join(tools, tool), [path], { encoding: 'utf8' });
  assert.equal(run.status, 0, `${tool} ${path}\n${run.stdout}\n${run.stderr}`);
}

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE', acceptDownloads: true });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  rest = restAs(server, owner);
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  area = areas.body[0].id;
  const letterhead = {
    name: 'Druckhaus Łódź GmbH', street: 'Papierweg 3', zip: '20457', city: 'Hamburg', country: 'Deutschland', email: 'rechnung@druckhaus.example',
    phone: '040 123456', vat_id: 'DE123456704', register_court: 'Amtsgericht Hamburg', register_number: 'HRB 4711', representatives: 'Dora Druck', seat: 'Hamburg',
    bank: 'Hafenbank', iban: 'DE02 1203 0000 0000 2020 51', bic: 'BYLADEM1001',
  };
  const company = await rest('PATCH', `/rest/v1/unternehmen?id=eq.${areas.body[0].unternehmen_id}`, { company: letterhead, legal_form: 'gmbh' });
  assert.equal(company.status, 200, JSON.stringify(company.body));
  const firm = await rest('POST', '/rest/v1/companies', {
    workspace_id: area, name: 'Müller & Söhne AG', leitweg_id: '04011000-12345-03', address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' },
  });
  assert.equal(firm.status, 201, JSON.stringify(firm.body));
  const person = (await rest('POST', '/rest/v1/contacts', { workspace_id: area, first_name: 'Zofia', last_name: 'Żółć', email: 'zofia@muller.example', company_id: firm.body[0].id })).body[0];

  invoice = await document('invoice', [['Satz und Gestaltung', 2.5, 8000], ['Druck 500 Stück — Bogenoffset', 1, 42000]], person.id);
  const done = await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: invoice });
  assert.equal(done.status, 200, JSON.stringify(done.body));
  draft = await document('invoice', [['Korrekturlauf', 1, 9000]], person.id);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('printing', () => {
  test('a finalised invoice: preview, PDF/A-3 with a valid e-invoice, archived, and the XRechnung', async () => {
    const number = `RE-${new Date().getFullYear()}-0001`;
    await menu().getByRole('button', { name: 'Rechnungen' }).click();
    await page.getByRole('list', { name: 'Rechnungen' }).getByText(number).click();
    await page.getByRole('heading', { name: number }).waitFor({ timeout: 15000 });

    await page.getByRole('button', { name: 'Vorschau', exact: true }).click();
    const preview = page.getByRole('dialog', { name: 'Vorschau' });
    await preview.getByRole('img', { name: 'Seite 1 von 1' }).waitFor({ timeout: 20000 });
    assert.equal(await preview.getByText('Vorschau eines Entwurfs — noch nicht finalisiert').count(), 0);
    await shot(page, 'druck-vorschau');
    // Printing hands the sheets to a frame of their own; remember what it held.
    await page.evaluate(() => {
      window.printed = [];
      new MutationObserver((changes) => {
        for (const c of changes) for (const n of c.addedNodes) if (n.tagName === 'IFRAME' && n.title === 'Druck') window.printed.push(n.srcdoc);
      }).observe(document.body, { childList: true });
    });
    await preview.getByRole('button', { name: 'Als PDF drucken' }).click();
    await page.waitForFunction(() => window.printed.length === 1, null, { timeout: 20000 });
    const sheets = await page.evaluate(() => window.printed[0]);
    assert.match(sheets, /@page\{size:A4;margin:0\}/);
    assert.equal(sheets.match(/<img src="data:image\/png;base64,/g).length, 1);
    await preview.getByRole('button', { name: 'Vorschau schließen' }).click();

    const pdf = await download(() => page.getByRole('button', { name: 'PDF (ZUGFeRD)' }).click(), `${number}.pdf`);
    check('check-pdfa3', pdf);
    check('check-cii', pdf);
    const files = async () => (await rest('GET', `/rest/v1/files?select=name&entity_id=eq.${invoice}`)).body;
    for (let i = 0; i < 50 && (await files()).length === 0; i++) await page.waitForTimeout(100);
    assert.deepEqual((await files()).map((f) => f.name), [`${number}.pdf`]);

    const xml = await download(() => page.getByRole('button', { name: 'XML', exact: true }).click(), `${number}.xml`);
    const text = readFileSync(xml, 'utf8');
    assert.match(text, /xrechnung_3\.0/);
    assert.match(text, /<ram:BuyerReference>04011000-12345-03<\/ram:BuyerReference>/);
    check('check-cii', xml);
  });

  test("a draft's design changes in the preview's panel and is saved for that document", async () => {
    await page.getByRole('button', { name: 'Zurück' }).click();
    await page.getByRole('list', { name: 'Rechnungen' }).getByText('Entwurf').first().click();
    await page.getByRole('button', { name: 'Vorschau', exact: true }).click();
    const preview = page.getByRole('dialog', { name: 'Vorschau' });
    await preview.getByRole('img', { name: 'Seite 1 von 1' }).waitFor({ timeout: 20000 });
    await preview.getByText('Vorschau eines Entwurfs — noch nicht finalisiert').waitFor();
    await preview.getByRole('button', { name: 'Design', exact: true }).click();
    await preview.getByText('Design dieses Belegs').waitFor();
    const before = await preview.getByRole('img', { name: 'Seite 1 von 1' }).getAttribute('src');
    await preview.getByLabel('Grundschrift').fill('13');
    await preview.getByRole('button', { name: 'Einleitungstext ausblenden' }).click();
    await page.waitForFunction(
      (old) => document.querySelector('img[alt="Seite 1 von 1"]')?.getAttribute('src') !== old,
      before,
      { timeout: 20000 },
    );
    await shot(page, 'druck-design');
    await preview.getByRole('button', { name: 'Für diesen Beleg speichern' }).click();
    await page.getByText('Design für diesen Beleg gespeichert.').waitFor({ timeout: 15000 });
    const stored = (await rest('GET', `/rest/v1/documents_fin?select=design&id=eq.${draft}`)).body[0].design;
    assert.equal(stored.baseSize, 13);
    assert.deepEqual(stored.hidden, ['intro']);
    await preview.getByRole('button', { name: 'Vorschau schließen' }).click();
  });

  test("a kind's layout is saved in the settings with its sample", async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Dokumente', exact: true }).click();
    await page.getByRole('tablist', { name: 'Dokumenttyp' }).getByRole('tab', { name: /Gutschrift/ }).click();
    await page.getByRole('img', { name: /Muster|Seite 1/ }).first().waitFor({ timeout: 20000 });
    await page.getByLabel('Rand seitl.').fill('24');
    await page.getByRole('button', { name: 'Layout für Gutschrift speichern' }).click();
    await page.getByText('Layout für Gutschrift gespeichert.').waitFor({ timeout: 15000 });
    await shot(page, 'druck-layouts');
    const rows = (await rest('GET', '/rest/v1/document_layouts?select=doc_type,ebene,design')).body;
    assert.equal(rows.length, 1);
    assert.equal(rows[0].doc_type, 'credit_note');
    assert.equal(rows[0].ebene, 'unternehmen');
    assert.equal(rows[0].design.marginX, 24);
  });

  test('an area letterhead of its own keeps what it leaves empty from the company', async () => {
    await page.getByRole('tab', { name: 'Belegkopf & Nummern' }).click();
    const name = page.getByLabel('Firmenname');
    await name.and(page.locator(':disabled')).waitFor({ timeout: 15000 });
    assert.equal(await name.getAttribute('placeholder'), 'vom Unternehmen: Druckhaus Łódź GmbH');
    const head = page.getByRole('radiogroup', { name: 'Belegkopf' });
    await head.getByRole('radio', { name: 'Eigener' }).click();
    await head.getByRole('radio', { name: 'Eigener', checked: true }).waitFor({ timeout: 15000 });
    await name.and(page.locator(':enabled')).fill('Druckhaus Nord');
    await name.blur();
    const area = async () => (await rest('GET', '/rest/v1/workspaces?select=beleg_ebene,beleg_absender')).body[0];
    for (let i = 0; i < 50 && (await area()).beleg_absender?.name !== 'Druckhaus Nord'; i++) await page.waitForTimeout(100);
    const stored = await area();
    assert.equal(stored.beleg_ebene, 'bereich');
    assert.deepEqual(stored.beleg_absender, { name: 'Druckhaus Nord' });
    await shot(page, 'druck-belegkopf');
  });
});
