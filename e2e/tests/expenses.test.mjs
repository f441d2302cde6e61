// Expenses in a real browser against a real server: a PDF receipt (made by the
// server's own document printer) is dropped, stored and opens in review; confirmed, it
// shows its lock text and gets one counter-entry; a contract shows its notice date in
// red; "Bezahlt" removes an open item.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'ausgabe@nordlicht.example', name: 'Ada Ausgabe', password: 'Kupfer-Lampe-2026', company: 'Ausgabewerk GmbH' };

let server;
let browser;
let page;
let rest;
let area;
let receipt;

const menu = () => page.getByRole('navigation', { name: 'Finanzen' });
const isoDay = (offset) => new Date(Date.now() + offset * 86400000).toISOString().slice(0, 10);

// A finalised invoice of this installation, printed to PDF by beleg-pdf: the receipt to drop.
async function printedInvoice() {
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  area = areas.body[0].id;
  const company = areas.body[0].unternehmen_id;
  const letterhead = { name: 'Ausgabewerk GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Ada Ausgabe', seat: 'Hamburg' };
  assert.equal((await rest('PATCH', `/rest/v1/unternehmen?id=eq.${company}`, { company: letterhead, legal_form: 'gmbh' })).status, 200);
  const firm = await rest('POST', '/rest/v1/companies', { workspace_id: area, name: 'Papierhaus KG', address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } });
  const doc = await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: 'invoice', company_id: firm.body[0].id });
  assert.equal(doc.status, 201, JSON.stringify(doc.body));
  const id = doc.body[0].id;
  await rest('POST', '/rest/v1/document_items', { workspace_id: area, document_id: id, description: 'Papier', quantity: 1, unit_price_net_cents: 10000, tax_category: 'standard' });
  assert.equal((await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: id })).status, 200);
  const token = (
    await (
      await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
        method: 'POST',
        headers: { apikey: server.apikey, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: owner.email, password: owner.password }),
      })
    ).json()
  ).access_token;
  const pdf = await fetch(`${server.url}/functions/v1/beleg-pdf`, {
    method: 'POST',
    headers: { apikey: server.apikey, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ document_id: id }),
  });
  assert.equal(pdf.status, 200);
  return Buffer.from(await pdf.arrayBuffer());
}

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  rest = restAs(server, owner);
  receipt = await printedInvoice();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('expenses', () => {
  test('a dropped PDF is stored and in review → confirmed → lock text → counter-entry', async () => {
    await menu().getByRole('button', { name: 'Ausgaben' }).click();
    await page.getByText('Noch keine Ausgaben erfasst.').waitFor({ timeout: 15000 });
    // A drop hands the file to the same intake as the picker.
    const drop = await page.evaluateHandle((bytes) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], 'rechnung.pdf', { type: 'application/pdf' }));
      return dt;
    }, [...receipt]);
    await page.getByTestId('beleg-dropzone').dispatchEvent('drop', { dataTransfer: drop });
    await page.getByTestId('beleg-quelle').filter({ hasText: 'Aus der E-Rechnung' }).waitFor({ timeout: 30000 });
    await page.getByText('Status: Zu prüfen').waitFor();
    const files = await rest('GET', `/rest/v1/files?select=id,entity_type,mime_type&workspace_id=eq.${area}`);
    assert.equal(files.body.length, 1);
    assert.equal(files.body[0].mime_type, 'application/pdf');

    await page.getByLabel('Lieferant').fill('Papierhaus KG');
    await page.getByLabel('Rechnungsnummer').fill('RE-1');
    await page.getByLabel('Brutto').fill('119,00');
    await page.getByLabel('Umsatzsteuer').fill('18,97');
    // Three cents off: confirmation waits for the numbers.
    await page.getByText('Die Zahlen gehen nicht auf').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Bestätigen und buchen' }).isDisabled(), true);
    await page.getByRole('button', { name: 'Aus Brutto und 19 % neu berechnen' }).click();
    await page.getByText('Die Zahlen gehen nicht auf').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Bestätigen und buchen' }).click();
    await page.getByText(/Festgeschrieben am .*Beträge, Lieferant, Datum und Konto sind unveränderbar/).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Zahldatum und Notiz speichern' }).waitFor();
    await shot(page, 'ausgabe-festgeschrieben');
    const saved = await rest('GET', `/rest/v1/expenses?select=id,status,supplier_id,file_id,hash&workspace_id=eq.${area}`);
    assert.equal(saved.body[0].status, 'confirmed');
    assert.equal(saved.body[0].file_id, files.body[0].id);
    assert.ok(saved.body[0].supplier_id);
    assert.equal(saved.body[0].hash.length, 64);

    await page.getByRole('button', { name: 'Schließen' }).click();
    await page.getByText(/Festgeschrieben am .* — unveränderbar \(GoBD\)\./).waitFor();
    await page.getByRole('button', { name: 'Gegenbuchung erstellen (Korrektur)' }).click();
    await page.getByRole('dialog').getByLabel('Grund (optional)').fill('Doppelt erfasst');
    await page.getByRole('dialog').getByRole('button', { name: 'Übernehmen' }).click();
    await page.getByText('Gegenbuchung erstellt und festgeschrieben.').waitFor({ timeout: 15000 });
    await page.getByText('-119,00 €').first().waitFor();
    // Reversed once: the button is gone.
    await page.getByRole('button', { name: 'Gegenbuchung erstellen (Korrektur)' }).waitFor({ state: 'detached' });
    await shot(page, 'ausgabe-gegenbuchung');
  });

  test('a contract shows its notice date in red; "Bezahlt" removes the open item', async () => {
    const contract = await rest('POST', '/rest/v1/recurring_expenses', {
      workspace_id: area,
      supplier: 'Versicherung AG',
      gross_cents: 30000,
      interval_months: 3,
      next_due: isoDay(40),
      contract_end: isoDay(120),
      notice_days: 90,
    });
    assert.equal(contract.status, 201, JSON.stringify(contract.body));
    const open = await rest('POST', '/rest/v1/expenses', { workspace_id: area, supplier: 'Druckerei Ost', gross_cents: 5950, expense_date: isoDay(-3), faellig_am: isoDay(-1), status: 'review' });
    assert.equal(open.status, 201, JSON.stringify(open.body));
    await page.reload();
    await menu().getByRole('button', { name: 'Ausgaben' }).click();

    await page.getByRole('button', { name: /Wiederkehrende Ausgaben/ }).click();
    await page.getByText('1 laufend · 100,00 € im Monat').waitFor({ timeout: 15000 });
    const notice = page.getByTestId('kuendbar');
    await notice.waitFor();
    assert.match(await notice.getAttribute('class'), /text-danger/);

    const items = page.getByRole('region', { name: 'Offene Posten' });
    await items.getByText('seit gestern überfällig').waitFor({ timeout: 15000 });
    await shot(page, 'ausgaben-offene-posten');
    await items.getByRole('button', { name: 'Bezahlt' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Bezahlt' }).click();
    await page.getByText('Als bezahlt vermerkt.').waitFor({ timeout: 15000 });
    await items.waitFor({ state: 'detached', timeout: 15000 });
    const paid = await rest('GET', `/rest/v1/expenses?select=paid_on&id=eq.${open.body[0].id}`);
    assert.ok(paid.body[0].paid_on);
  });

  test('the chart of accounts in settings: the starter chart, a new revenue account with its tax category', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Steuern & Konten' }).click();
    const chart = page.getByRole('table', { name: 'Kontenrahmen' });
    await chart.getByRole('cell', { name: 'Bewirtungskosten' }).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Konto anlegen' }).click();
    await page.getByLabel('Nummer').fill('8338');
    await page.getByLabel('Bezeichnung').fill('Erlöse Ausland');
    await page.getByLabel('Art').selectOption('income');
    await page.getByLabel('Steuerart der Erlöse').selectOption('reverse_charge');
    await page.getByRole('button', { name: 'Speichern' }).click();
    await chart.getByRole('cell', { name: 'Erlöse Ausland' }).waitFor({ timeout: 15000 });
    await shot(page, 'kontenrahmen');
    const made = await rest('GET', '/rest/v1/accounts?select=kind,tax_category&code=eq.8338');
    assert.deepEqual(made.body, [{ kind: 'income', tax_category: 'reverse_charge' }]);
  });
});
