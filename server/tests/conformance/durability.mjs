// Acknowledged invoice numbers survive the server's sudden end: the real velkor-server
// on a fresh data directory finalises invoices while it is killed with SIGKILL, starts
// again on the same data, and every number it acknowledged is there, once, with an
// intact chain; numbering goes on without a gap. Runs on SQLite and, with
// VELKOR_TEST_POSTGRES, on PostgreSQL.
//
// SIGKILL ends the process but not the operating system, so writes the kernel already
// holds still reach the disk: this proves that the server acknowledges only what it
// has committed. That a commit is also on the platter before the answer (a power cut)
// is the engine's sync mode, which the start output names and the test checks here.
//   VELKOR_SERVER_BIN=build/server/velkor-server node --test durability.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js');

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-dauer-'));
const owner = { email: 'inhaberin@example.de', password: 'Lange-Passwort-7x' };
const postgres = Boolean(process.env.VELKOR_TEST_POSTGRES);
let server;

class NoWebSocket { constructor() { throw new Error('keine Echtzeit in dieser Suite'); } }

after(() => {
  if (server && server.proc.exitCode === null) server.proc.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
});

async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

// Starts the server, checks that it names a durable mode, signs the owner in.
async function start() {
  server = await startServer(dataDir, { VELKOR_UNTERNEHMEN_ANLEGEN: 'alle' });
  const mode = server.output().match(/^Datenbank: (.*)$/m)?.[1];
  if (postgres) assert.match(mode ?? '', /^PostgreSQL \(synchronous_commit=on[,:]/);
  else assert.equal(mode, 'SQLite (WAL, synchronous=FULL: jede bestätigte Änderung ist auf der Platte)');
  if (server.ownerToken) {
    const res = await fetch(`${server.url}/functions/v1/einladung`, {
      method: 'POST',
      headers: { apikey: server.apikey, 'content-type': 'application/json' },
      body: JSON.stringify({ action: 'annehmen', token: server.ownerToken, passwort: owner.password,
        name: 'Ines Inhaberin', email: owner.email }),
    });
    assert.equal(res.status, 200, await res.text());
  }
  const db = createClient(server.url, server.apikey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: NoWebSocket },
  });
  await ok(db.auth.signInWithPassword(owner));
  return db;
}

// An area whose company has what a finalised invoice needs, and a customer.
async function setUp(db) {
  const company = await ok(db.rpc('create_unternehmen', { p_name: 'Anna Bau' }));
  const area = (await ok(db.from('workspaces').select('id').eq('unternehmen_id', company.id).single())).id;
  await ok(db.rpc('einstellungen_speichern', { p_workspace_id: area, p_unternehmen: {
    legal_form: 'gmbh', default_payment_terms: 'Zahlbar in 14 Tagen.',
    company: { name: 'Anna Bau GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg', country: 'DE',
      vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Anna Bau', seat: 'Hamburg' } } }));
  const firm = await ok(db.from('companies').insert({ workspace_id: area, name: 'Hafenbau AG',
    address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } }).select('id').single());
  const person = await ok(db.from('contacts').insert({ workspace_id: area, first_name: 'Jon', last_name: 'Kai',
    email: 'jon@example.org', company_id: firm.id }).select('id').single());
  return { area, contact: person.id };
}

async function draft(db, { area, contact }, cents) {
  const doc = await ok(db.from('documents_fin').insert({ workspace_id: area, doc_type: 'invoice', contact_id: contact })
    .select('id').single());
  await ok(db.from('document_items').insert({ workspace_id: area, document_id: doc.id, position: 0,
    description: 'Posten', quantity: 1, unit_price_net_cents: cents, tax_category: 'standard' }));
  await ok(db.rpc('recalc_document', { p_document_id: doc.id }));
  return doc.id;
}

const counter = (number) => Number(number.match(/(\d+)$/)[1]);

test('finalisations acknowledged before a SIGKILL are there after the restart', async () => {
  let db = await start();
  const setup = await setUp(db);
  const acknowledged = new Map();  // document id → number, over all rounds
  const drafts = [];
  const rounds = 3;
  const perRound = 8;

  for (let round = 0; round < rounds; round++) {
    const ids = [];
    for (let i = 0; i < perRound; i++) ids.push(await draft(db, setup, 100 + round * perRound + i));
    drafts.push(...ids);
    // All at once; the kill comes as soon as half of them are acknowledged, while the
    // others are queued or running. A response that left the server before it died
    // counts as acknowledged even when it arrives afterwards.
    let enough;
    const half = new Promise((resolve) => { enough = resolve; });
    let answered = 0;
    const calls = ids.map((id) => db.rpc('finalize_document', { p_document_id: id }).then((res) => {
      if (!res.error) acknowledged.set(id, res.data.number);
      if (!res.error && ++answered >= perRound / 2) enough();
    }, () => {}));
    await Promise.race([half, Promise.all(calls)]);
    server.proc.kill('SIGKILL');
    await server.exited;
    await Promise.all(calls);

    db = await start();
    const rows = await ok(db.from('documents_fin').select('id,status,number').in('id', drafts));
    assert.equal(rows.length, drafts.length, 'jeder angelegte Entwurf ist noch da');
    const stored = new Map(rows.map((r) => [r.id, r]));
    for (const [id, number] of acknowledged) {
      assert.equal(stored.get(id).status, 'finalized', `bestätigt, aber nicht finalisiert: ${number}`);
      assert.equal(stored.get(id).number, number, 'dieselbe Nummer wie bestätigt');
    }
    // Numbers 1…n without gaps or repeats, whatever the kill cut short.
    const finalized = rows.filter((r) => r.status === 'finalized').map((r) => counter(r.number)).sort((x, y) => x - y);
    assert.deepEqual(finalized, Array.from({ length: finalized.length }, (_, i) => i + 1));
    const chain = await ok(db.rpc('beleg_kette_pruefen', { p_workspace_id: setup.area }));
    assert.equal(chain.intakt, true, JSON.stringify(chain));
  }
  assert.ok(acknowledged.size >= rounds * perRound / 2);

  // The drafts the kills left open are finalised now and continue the numbering.
  const rows = await ok(db.from('documents_fin').select('id,status').in('id', drafts));
  for (const r of rows.filter((x) => x.status !== 'finalized')) {
    await ok(db.rpc('finalize_document', { p_document_id: r.id }));
  }
  const all = await ok(db.from('documents_fin').select('number').in('id', drafts));
  assert.deepEqual(all.map((r) => counter(r.number)).sort((x, y) => x - y),
    Array.from({ length: drafts.length }, (_, i) => i + 1));
  server.proc.kill('SIGTERM');
  await server.exited;
});
