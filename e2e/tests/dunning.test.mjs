// Dunning in a real browser against a real server: an invoice is finalised, the
// server's clock moves 20 days on (a restart on the same data), "Mahnung" opens the
// dialog, "Mahnung erzeugen" records the run, files and shows the letter, "Jetzt senden" hands
// it to the mail server (a loopback fake) with the PDF attached, and the Verlauf shows
// the invoice number and the sending date.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startSmtpFake } from '../../tools/fakes/smtp.mjs';
import { startBrowser } from '../lib/browser.mjs';
import { becomeOwner, signIn } from '../lib/owner.mjs';
import { restAs } from '../lib/rest.mjs';
import { startServer } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

const owner = { email: 'mahnung@nordlicht.example', name: 'Ada Mahn', password: 'Kupfer-Lampe-2026', company: 'Mahnwerk GmbH' };

let smtp;
let server;
let browser;
let page;
let number;

const settings = (clock) => ({
  VELKOR_TEST_FAULTS: 'true',
  VELKOR_TEST_CLOCK: clock,
  VELKOR_SMTP_HOST: smtp.host,
  VELKOR_SMTP_PORT: String(smtp.port),
  VELKOR_SMTP_TLS: 'none',
});

// An invoice of 119,00 € to a firm's contact with an address, due on its issue day.
async function finalisedInvoice(rest) {
  const areas = await rest('GET', '/rest/v1/workspaces?select=id,unternehmen_id');
  const area = areas.body[0].id;
  const letterhead = { name: 'Mahnwerk GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE', email: 'buero@mahnwerk.example', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Ada Mahn', seat: 'Hamburg' };
  assert.equal((await rest('PATCH', `/rest/v1/unternehmen?id=eq.${areas.body[0].unternehmen_id}`, { company: letterhead, legal_form: 'gmbh' })).status, 200);
  const firm = await rest('POST', '/rest/v1/companies', { workspace_id: area, name: 'Hafenbau AG', address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } });
  const person = await rest('POST', '/rest/v1/contacts', { workspace_id: area, first_name: 'Jon', last_name: 'Kai', email: 'jon@hafenbau.example', company_id: firm.body[0].id });
  const doc = await rest('POST', '/rest/v1/documents_fin', { workspace_id: area, doc_type: 'invoice', contact_id: person.body[0].id, issue_date: '2026-03-02', due_date: '2026-03-02' });
  assert.equal(doc.status, 201, JSON.stringify(doc.body));
  const id = doc.body[0].id;
  await rest('POST', '/rest/v1/document_items', { workspace_id: area, document_id: id, description: 'Wartung', quantity: 1, unit_price_net_cents: 10000, tax_category: 'standard' });
  const done = await rest('POST', '/rest/v1/rpc/finalize_document', { p_document_id: id });
  assert.equal(done.status, 200, JSON.stringify(done.body));
  return (await rest('GET', `/rest/v1/documents_fin?select=number&id=eq.${id}`)).body[0].number;
}

before(async () => {
  smtp = await startSmtpFake();
  server = await startServer(settings('2026-03-02T09:00:00Z'));
  browser = await startBrowser();
  const context = await browser.browser.newContext({ viewport: { width: 1360, height: 900 }, locale: 'de-DE' });
  page = await context.newPage();
  await becomeOwner(page, server, owner);
  number = await finalisedInvoice(restAs(server, owner));
  // Twenty days later: the same data, the server's clock moved on.
  await server.stop({ keepData: true });
  server = await startServer(settings('2026-03-22T09:00:00Z'), { dataDir: server.dataDir });
  await signIn(page, server.url, owner.email, owner.password);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  smtp?.close();
});

describe('dunning', () => {
  test('Mahnung → Mahnung erzeugen → the letter → Jetzt senden → the Verlauf', async () => {
    await page.getByRole('navigation', { name: 'Finanzen' }).getByRole('button', { name: 'Mahnwesen' }).click();
    const row = page.getByTestId('mahn-kandidat').filter({ hasText: number });
    await row.waitFor({ timeout: 15000 });
    assert.match(await row.innerText(), /20 Tage überfällig/);
    await shot(page, 'mahnwesen-offen');

    await row.getByRole('button', { name: 'Mahnung' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByTestId('mahn-betreff').getByText(`Zahlungserinnerung zu Rechnung ${number}`).waitFor({ timeout: 15000 });
    await dialog.getByTestId('mahn-schreiben').getByRole('img', { name: 'Seite 1' }).waitFor({ timeout: 15000 });
    await dialog.getByRole('button', { name: 'Mahnung erzeugen' }).click();
    await dialog.getByText('Der Mahnlauf ist erfasst und ein Mail-Entwurf liegt in deinem Postausgang.', { exact: false }).waitFor({ timeout: 15000 });
    assert.ok(await dialog.getByTestId('mahn-schreiben').getByRole('img', { name: 'Seite 1' }).isVisible());
    await shot(page, 'mahnwesen-erzeugt');

    // The letter is filed while the buttons wait (busy), so it is there once they are free.
    await dialog.getByRole('button', { name: 'Jetzt senden', disabled: false }).waitFor({ timeout: 15000 });
    const files = await restAs(server, owner)('GET', '/rest/v1/files?select=name,mime_type&entity_type=eq.dunning_run');
    assert.deepEqual(files.body, [{ name: `Mahnung-${number}-Stufe1.pdf`, mime_type: 'application/pdf' }]);

    await dialog.getByRole('button', { name: 'Jetzt senden' }).click();
    await dialog.getByText('Die Mahnung ist verschickt.').first().waitFor({ timeout: 15000 });
    assert.equal(smtp.messages.length, 1);
    assert.match(smtp.messages[0].data, /Content-Type: application\/pdf/);
    assert.match(smtp.messages[0].data, /Reply-To: <buero@mahnwerk\.example>/);
    await dialog.getByRole('button', { name: 'Schließen' }).click();

    await page.getByRole('tab', { name: 'Verlauf' }).click();
    const run = page.getByTestId('mahn-lauf').filter({ hasText: number });
    await run.waitFor({ timeout: 15000 });
    const text = await run.innerText();
    assert.match(text, /22\.03\.2026/);
    assert.doesNotMatch(text, /nur berechnet/);
    await shot(page, 'mahnwesen-verlauf');
  });

  test('a level card saves fee and rate typed the German way', async () => {
    await page.getByRole('tab', { name: 'Mahnstufen' }).click();
    const card = page.getByTestId('mahnstufe-2');
    await card.waitFor({ timeout: 15000 });
    await card.getByLabel('Mahngebühr').fill('5,00');
    await card.getByLabel('Verzugszins % p. a.').fill('9,12');
    await card.getByText('Es gibt ungespeicherte Änderungen.').waitFor();
    await card.getByRole('button', { name: 'Speichern' }).click();
    await card.getByText('Es gibt ungespeicherte Änderungen.').waitFor({ state: 'detached', timeout: 15000 });
    const levels = await restAs(server, owner)('GET', '/rest/v1/dunning_levels?select=fee_cents,interest_percent&level=eq.2');
    assert.equal(levels.body[0].fee_cents, 500);
    assert.equal(Number(levels.body[0].interest_percent), 9.12);
    await page.getByText('Basiszinssatz (§ 247 BGB)').waitFor();
    await shot(page, 'mahnwesen-stufen');
  });
});
