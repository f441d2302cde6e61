// Tax reports in a real browser against a real server: a small fixture month (two
// domestic rates, a §13b service to Austria, goods to France, a §13b purchase from
// Ireland, goods from the Netherlands, office supplies) shows in the compact return
// with its further Kennzahlen, the EÜR with its monthly chart, and the tax view's §13b
// and ZM blocks; the compact return's CSV arrives from the server.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'steuer@nordlicht.example', name: 'Theo Steuer', password: 'Kupfer-Lampe-2026', company: 'Steuerwerk GmbH' };

let server;
let browser;
let page;
let rest;

const menu = () => page.getByRole('navigation', { name: 'Finanzen' });
// The previous month, where the reports view opens.
const now = new Date();
const prev = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - 1, 5));
const day = prev.toISOString().slice(0, 10);

async function invoice(area, partner, lines) {
  const doc = await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: 'invoice', company_id: partner, issue_date: day });
  assert.equal(doc.status, 201, JSON.stringify(doc.body));
  const id = doc.body[0].id;
  for (const [description, cents, category] of lines) {
    const item = await rest('POST', '/rest/v1/document_items', { workspace_id: area, document_id: id, description, quantity: 1, unit_price_net_cents: cents, tax_category: category });
    assert.equal(item.status, 201, JSON.stringify(item.body));
  }
  const done = await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: id });
  assert.equal(done.status, 200, JSON.stringify(done.body));
}

async function expense(area, row) {
  const e = await rest('POST', '/rest/v1/expenses', { workspace_id: area, expense_date: day, paid_on: day, status: 'review', ...row });
  assert.equal(e.status, 201, JSON.stringify(e.body));
  const c = await rest('POST', '/rest/v1/rpc/confirm_expense', { p_expense_id: e.body[0].id });
  assert.equal(c.status, 200, JSON.stringify(c.body));
}

async function firm(area, name, vat_id, country) {
  const f = await rest('POST', '/rest/v1/companies', { workspace_id: area, name, vat_id, address: { street: 'Weg 1', zip: '1010', city: 'Stadt', country } });
  assert.equal(f.status, 201, JSON.stringify(f.body));
  return f.body[0].id;
}

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE', acceptDownloads: true });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  rest = restAs(server, owner);
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  const { id: area, unternehmen_id: company } = areas.body[0];
  const letterhead = { name: 'Steuerwerk GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Theo Steuer', seat: 'Hamburg' };
  assert.equal((await rest('PATCH', `/rest/v1/unternehmen?id=eq.${company}`, { company: letterhead, legal_form: 'gmbh', taxation: 'accrual' })).status, 200);
  const accounts = Object.fromEntries((await rest('GET', '/rest/v1/accounts?select=id,code')).body.map((a) => [a.code, a.id]));
  await invoice(area, await firm(area, 'Hafenbau AG', null, 'DE'), [
    ['Wartung', 100000, 'standard'],
    ['Fachbuch', 5000, 'reduced'],
  ]);
  await invoice(area, await firm(area, 'Wien Digital GmbH', 'ATU13585627', 'AT'), [['Beratung', 123499, 'reverse_charge']]);
  await invoice(area, await firm(area, 'Lyon Atelier SARL', 'FR40303265045', 'FR'), [['Maschine', 250000, 'intra_community']]);
  await expense(area, { supplier: 'Büro Nord', gross_cents: 11900, tax_cents: 1900, net_cents: 10000, account_id: accounts['4930'] });
  await expense(area, { supplier: 'Ads Ltd', gross_cents: 20000, tax_cents: 0, net_cents: 20000, tax_category: 'reverse_charge', steuersatz: 19, supplier_country: 'IE', account_id: accounts['4600'] });
  await expense(area, { supplier: 'Tulp BV', gross_cents: 30000, tax_cents: 0, net_cents: 30000, tax_category: 'intra_community_acquisition', steuersatz: 19, supplier_country: 'NL', account_id: accounts['3425'] });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('tax reports', () => {
  test('compact return with its further Kennzahlen and its CSV; the EÜR with its chart', async () => {
    await menu().getByRole('button', { name: 'Auswertungen' }).click();
    const row = (kz) => page.locator(`tr[data-kz="${kz}"]`);
    await row('81').waitFor({ timeout: 15000 });
    assert.match(await row('81').innerText(), /1\.000,00 €/);
    assert.match(await row('86').innerText(), /50,00 €/);
    assert.match(await row('41').innerText(), /2\.500,00 €/);
    assert.match(await row('66').innerText(), /19,00 €/);
    // Beyond the six rows: the §13b purchase, the acquisition and their input tax.
    for (const kz of ['21', '46', '47', '89', '61', '67']) await row(kz).waitFor();
    await page.getByText('Soll-Versteuerung: Es zählt das Rechnungsdatum, nicht der Zahlungseingang.', { exact: false }).waitFor();
    await shot(page, 'steuer-ustva-kompakt');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'CSV' }).click()]);
    assert.match(download.suggestedFilename(), /^ustva-\d{4}-\d{2}-01-\d{4}-\d{2}-\d{2}\.csv$/);
    const chunks = [];
    for await (const c of await download.createReadStream()) chunks.push(c);
    const text = Buffer.concat(chunks).toString('utf8');
    assert.ok(text.startsWith('\uFEFF"Kennzahl";"Bezeichnung";"Betrag EUR"\r\n'));
    assert.ok(text.includes('"81";"Steuerpflichtige Umsätze zum Steuersatz von 19 % — Bemessungsgrundlage";"1000,00"'));

    await page.getByRole('tab', { name: 'EÜR' }).click();
    await page.getByRole('figure', { name: 'Umsatz und Ausgaben je Monat' }).waitFor({ timeout: 15000 });
    await page.getByText('Betriebsausgaben nach Zeile der Anlage EÜR').waitFor();
    await page.getByText(/festgeschriebene Rechnungen über .* sind zum Jahresende noch offen/).waitFor();
    await shot(page, 'steuer-euer');
  });

  test('the tax view shows the §13b rows and the ZM in whole euros', async () => {
    await menu().getByRole('button', { name: 'Gewinn' }).click();
    await page.getByLabel('Zeitraum', { exact: true }).selectOption('alles');
    const rc = page.getByRole('region', { name: 'Jeder einzelne Posten' });
    await rc.getByText('Ads Ltd').waitFor({ timeout: 15000 });
    await rc.getByText(/1 von 1 Posten · 38,00 € Steuer/).waitFor();
    const zm = page.getByRole('region', { name: 'Zusammenfassende Meldung (§ 18a UStG)' });
    await zm.getByLabel('Zeitraum der Meldung').selectOption({ index: 1 });
    const austria = zm.locator('tr[data-zm="ATU13585627"]');
    await austria.waitFor({ timeout: 15000 });
    assert.match(await austria.innerText(), /1\.234,99 €\s+1234/);
    await zm.locator('tr[data-zm="FR40303265045"]').waitFor();
    await zm.getByText(/Das sind 0,99 € weniger als die Summe darüber\./).waitFor();
    await shot(page, 'steuer-ansicht');
  });
});
