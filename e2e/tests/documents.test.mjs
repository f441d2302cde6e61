// Documents in a real browser against a real server: a quote with two tax rates
// becomes an invoice draft, the invoice is finalised with its number and opens as issued, a payment is
// reversed by a counter-booking, an overpayment is asked for, and the invoice is
// cancelled, which marks it "Storniert" beside a negative cancellation document that
// has its own list and links back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'beleg@nordlicht.example', name: 'Bea Beleg', password: 'Kupfer-Lampe-2026', company: 'Belegwerk GmbH' };

let server;
let browser;
let page;

const menu = () => page.getByRole('navigation', { name: 'Finanzen' });
const ranges = () => page.getByRole('radiogroup', { name: 'Nummernkreis' });
const badge = (text) => page.locator('h1 ~ span').getByText(text, { exact: true });

// REST as the owner, for the set-up the address book and the company settings would
// otherwise need.
let rest;

async function confirm(label) {
  await page.getByRole('dialog').getByRole('button', { name: label, exact: true }).click();
}

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  rest = restAs(server, owner);
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  const { id: area, unternehmen_id: company } = areas.body[0];
  const letterhead = { name: 'Belegwerk GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Bea Beleg', seat: 'Hamburg' };
  assert.equal((await rest('PATCH', `/rest/v1/unternehmen?id=eq.${company}`, { company: letterhead, legal_form: 'gmbh' })).status, 200);
  const firm = await rest('POST', '/rest/v1/companies', { workspace_id: area, name: 'Hafenbau AG', address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } });
  assert.equal(firm.status, 201, JSON.stringify(firm.body));
  const person = await rest('POST', '/rest/v1/contacts', { workspace_id: area, first_name: 'Jon', last_name: 'Kai', company_id: firm.body[0].id });
  assert.equal(person.status, 201, JSON.stringify(person.body));
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('documents', () => {
  test('quote → invoice → finalised → paid in two parts → cancelled', async () => {
    await menu().getByRole('button', { name: 'Rechnungen' }).click();
    await page.getByRole('tab', { name: 'Angebote' }).click();
    await page.getByText('Noch keine Angebote.').waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Neu: Angebot' }).click();
    await page.getByRole('heading', { name: 'Neues Angebot' }).waitFor({ timeout: 15000 });

    await page.getByLabel('Empfänger').selectOption({ label: 'Jon Kai' });
    await page.getByRole('button', { name: 'Position hinzufügen' }).click();
    await page.getByRole('cell', { name: 'Noch keine Positionen.' }).waitFor({ state: 'detached', timeout: 15000 });
    await page.getByLabel('Beschreibung', { exact: true }).fill('Entwurf Logo');
    await page.getByLabel('Menge').click();
    await page.getByLabel('Menge').fill('2');
    await page.getByLabel('Einzelpreis').click();
    await page.getByLabel('Einzelpreis').fill('1.234,5');
    await page.getByLabel('Rabatt').click();
    await shot(page, 'beleg-angebot-vorher');
    await page.getByRole('definition').getByText('2.469,00 €').waitFor({ timeout: 15000 });
    await page.getByText('2.938,11 €').waitFor({ timeout: 15000 });  // 19 % on top
    // A second line at the reduced rate: two tax groups on one invoice.
    await page.getByRole('button', { name: 'Position hinzufügen' }).click();
    const second = (label) => page.getByLabel(label, { exact: true }).nth(1);
    await second('Beschreibung').waitFor({ timeout: 15000 });
    await second('Beschreibung').fill('Fachbuch');
    await second('Einzelpreis').click();
    await second('Einzelpreis').fill('20,00');
    await second('Rabatt').click();
    await second('Steuer').selectOption('reduced');
    await page.getByText('2.959,51 €').waitFor({ timeout: 15000 });  // + 20,00 € and 7 %
    await shot(page, 'beleg-angebot');

    await page.getByRole('button', { name: 'Rechnung erstellen' }).click();
    await confirm('Rechnung erstellen');
    await page.getByRole('heading', { name: 'Neue Rechnung' }).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Finalisieren' }).and(page.locator(':enabled')).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Finalisieren' }).click();
    await confirm('Finalisieren');
    const year = new Date().getFullYear();
    await page.getByRole('heading', { name: `RE-${year}-0001` }).waitFor({ timeout: 15000 });
    await badge('Offen').waitFor();
    await page.getByText(/^Prüfsumme: [0-9a-f]{32}…/).waitFor();

    // The finalised invoice opens as issued: its printed page beside the actions.
    await page.getByRole('region', { name: 'Beleg wie gedruckt' }).getByRole('img', { name: /Seite 1 von/ }).waitFor({ timeout: 15000 });

    await page.getByLabel('Betrag').fill('1000,00');
    await page.getByRole('button', { name: 'Buchen', exact: true }).click();
    await badge('Teilzahlung').waitFor({ timeout: 15000 });
    assert.equal(await page.getByLabel('Betrag').inputValue(), '1959,51');  // the rest, prefilled again

    // A wrong booking is reversed with a reason, never deleted.
    await page.getByRole('button', { name: 'Gegenbuchen', exact: true }).click();
    await page.getByLabel('Grund der Gegenbuchung').fill('Falscher Kunde');
    await page.getByRole('button', { name: /gegenbuchen$/ }).click();
    await badge('Offen').waitFor({ timeout: 15000 });
    await page.getByText('Gegenbuchung: Falscher Kunde').waitFor();
    assert.equal(await page.getByLabel('Betrag').inputValue(), '2959,51');

    // More than is open is asked for first and stays visible.
    await page.getByLabel('Betrag').fill('3000,00');
    await page.getByRole('button', { name: 'Buchen', exact: true }).click();
    await page.getByRole('dialog', { name: 'Das sind 40,49 € mehr als offen. Trotzdem buchen?' }).waitFor();
    await confirm('Trotzdem buchen');
    await badge('Bezahlt').waitFor({ timeout: 15000 });
    await page.getByText('Vollständig bezahlt.').waitFor();
    await page.getByText(/^Überzahlung: 40,49/).waitFor();
    await shot(page, 'beleg-bezahlt');

    await page.getByRole('button', { name: 'Stornieren' }).click();
    await confirm('Stornieren');
    await badge('Storniert').waitFor({ timeout: 15000 });
    await page.getByText(/^Diese Rechnung wurde storniert durch ST-\d{4}-0001\./).waitFor();
    await shot(page, 'beleg-storniert');

    // The cancellation is a document of its own, linked both ways.
    await page.getByRole('button', { name: `ST-${year}-0001` }).click();
    await page.getByRole('heading', { name: `ST-${year}-0001` }).waitFor({ timeout: 15000 });
    await badge('Storno').last().waitFor();  // the kind's label and the status read alike
    await page.getByRole('button', { name: `RE-${year}-0001` }).waitFor();
    await page.getByRole('button', { name: 'Zurück' }).click();
    await page.getByRole('tab', { name: 'Stornos' }).click();
    await page.getByRole('list', { name: 'Stornos' }).getByText(`ST-${year}-0001`).waitFor({ timeout: 15000 });

    const docs = await rest('GET', '/rest/v1/documents_view?select=doc_type,number,total_gross_cents,effective_status&order=created_at');
    const cancellation = docs.body.find((d) => d.doc_type === 'cancellation');
    assert.equal(cancellation.total_gross_cents, -295951);
    assert.equal(docs.body.find((d) => d.doc_type === 'invoice').effective_status, 'cancelled');

    await page.getByRole('tab', { name: 'Rechnungen' }).click();
    await page.getByRole('list', { name: 'Rechnungen' }).getByText('RE-' + year + '-0001').waitFor({ timeout: 15000 });
    await shot(page, 'beleg-liste');
  });

  test('settings: an overlapping tax rate is refused with the reason; the range previews its next number', async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Dokumente', exact: true }).click();
    await page.getByText('Eigene Dokumente & Felder').waitFor({ timeout: 15000 });
    await page.getByLabel('Bezeichnung', { exact: true }).last().fill('Regelsteuersatz neu');
    await page.getByRole('button', { name: 'Satz hinzufügen' }).click();
    await page.getByText(/Für diese Kategorie gilt in dem Zeitraum bereits ein Satz/).waitFor({ timeout: 15000 });
    const year = new Date().getFullYear();
    await page.getByText(`nächste: RE-${year}-0002 (= Beleg Nr. 2)`).waitFor({ timeout: 15000 });
    await shot(page, 'beleg-einstellungen');
  });

  test('an own kind with a choice field gets its tab and its field in the editor', async () => {
    await page.getByLabel('Name des neuen Typs').fill('Wartungsprotokoll');
    await page.getByRole('button', { name: 'Typ anlegen' }).click();
    await page.getByText('„Wartungsprotokoll“ angelegt.').waitFor({ timeout: 15000 });
    const fields = page.getByRole('region', { name: 'Felder: Wartungsprotokoll' });
    await fields.getByLabel('Feldname').fill('Anlage');
    await fields.getByRole('combobox').selectOption('select');
    await fields.getByLabel('Auswahl (Komma-getrennt)').fill('Heizung, Lüftung, ');
    await fields.getByRole('button', { name: 'Feld anlegen' }).click();
    await fields.getByText('Auswahl').first().waitFor({ timeout: 15000 });

    await page.getByRole('navigation', { name: 'Finanzen' }).getByRole('button', { name: 'Rechnungen' }).click();
    await page.getByRole('tab', { name: 'Wartungsprotokoll' }).click();
    await page.getByRole('button', { name: 'Neu: Wartungsprotokoll' }).click();
    await page.getByRole('heading', { name: 'Neue Rechnung' }).waitFor({ timeout: 15000 });
    await page.getByLabel('Anlage').selectOption('Lüftung');
    await page.getByText('Wartungsprotokoll', { exact: true }).first().waitFor();
    const docs = await rest('GET', '/rest/v1/documents_fin?select=custom_fields&doc_type=eq.wartungsprotokoll');
    await page.waitForTimeout(500);
    const again = await rest('GET', '/rest/v1/documents_fin?select=custom_fields&doc_type=eq.wartungsprotokoll');
    assert.deepEqual((again.body[0] ?? docs.body[0]).custom_fields, { anlage: 'Lüftung' });
  });

  test("an area's own range puts its prefix before the company's pattern", async () => {
    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await page.getByRole('tab', { name: 'Belegkopf & Nummern' }).click();
    await ranges().getByRole('radio', { name: 'Eigener' }).and(page.locator(':disabled')).waitFor({ timeout: 15000 });
    await page.getByLabel('Kürzel').fill('nl-1');
    await page.getByLabel('Kürzel').blur();
    await ranges().getByRole('radio', { name: 'Eigener' }).and(page.locator(':enabled')).click({ timeout: 15000 });
    await ranges().getByRole('radio', { name: 'Eigener', checked: true }).waitFor({ timeout: 15000 });
    await page.getByText(`Vorschau: NL1-RE-${new Date().getFullYear()}-0001`).waitFor();
    await shot(page, 'beleg-eigener-kreis');

    const area = (await rest('GET', '/rest/v1/workspaces?select=id')).body[0].id;
    const contact = (await rest('GET', '/rest/v1/contacts?select=id')).body[0].id;
    const doc = (await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: 'invoice', contact_id: contact })).body[0];
    await rest('POST', '/rest/v1/document_items', { workspace_id: area, document_id: doc.id, description: 'Prüfung', unit_price_net_cents: 5000 });
    await rest('POST', '/rest/v1/rpc/recalc_document', { p_document_id: doc.id });
    const fin = await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: doc.id });
    assert.equal(fin.status, 200, JSON.stringify(fin.body));
    assert.equal(fin.body.number, `NL1-RE-${new Date().getFullYear()}-0001`);
  });
});
