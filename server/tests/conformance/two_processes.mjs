// Two velkor-server processes on one PostgreSQL database, as behind a load balancer:
// what is written through one process reaches the live feeds of the other, and only
// for people who may read the row. Runs with VELKOR_TEST_POSTGRES (a test cluster).
//   VELKOR_SERVER_BIN=… VELKOR_TEST_POSTGRES=postgresql://… node --test two_processes.mjs
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { keyToken, postgresFor, startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js');

if (!process.env.VELKOR_TEST_POSTGRES) throw new Error('VELKOR_TEST_POSTGRES nennt den PostgreSQL-Testserver');

// Both processes share the data directory (keys, files) and the database.
const dataDir = mkdtempSync(join(tmpdir(), 'velkor-two-'));
const env = { VELKOR_UNTERNEHMEN_ANLEGEN: 'alle' };
let a;
let b;

function clientFor(server, sub) {
  const token = keyToken(server.jwtKey, sub);
  const db = createClient(server.url, server.apikey, {
    global: { headers: { Authorization: 'Bearer ' + token } },
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket, heartbeatIntervalMs: 5000 },
  });
  db.realtime.setAuth(token);
  return db;
}

async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

async function subscribe(db, name, config) {
  const seen = [];
  const channel = db.channel(name).on('postgres_changes', config, (p) => seen.push(p));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name}: kein SUBSCRIBED`)), 8000);
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') { clearTimeout(timer); resolve(); }
      if (status === 'CHANNEL_ERROR') { clearTimeout(timer); reject(err); }
    });
  });
  return { channel, seen };
}

async function until(check, what, ms = 8000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.fail(`nicht eingetroffen: ${what}`);
}

const anna = { id: randomUUID() };
const bert = { id: randomUUID() };
const clients = [];

before(async () => {
  a = await startServer(dataDir, { ...env, VELKOR_DATABASE_URL: postgresFor(dataDir) });
  b = await startServer(dataDir, { ...env, VELKOR_DATABASE_URL: postgresFor(dataDir) });
  for (const p of [anna, bert]) {
    p.onA = clientFor(a, p.id);
    p.onB = clientFor(b, p.id);
    clients.push(p.onA, p.onB);
  }
  const areaOf = async (db, company) =>
    (await ok(db.from('workspaces').select('id').eq('unternehmen_id', company.id).single())).id;
  anna.company = await ok(anna.onA.rpc('create_unternehmen', { p_name: 'Anna Bau' }));
  anna.area = await areaOf(anna.onA, anna.company);
  bert.area = await areaOf(bert.onB, await ok(bert.onB.rpc('create_unternehmen', { p_name: 'Bert Handel' })));
});

after(async () => {
  for (const c of clients) c.realtime.disconnect();
  for (const s of [a, b]) if (s && s.proc.exitCode === null) s.proc.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
});

describe('two processes on one database', () => {
  test('a change written through one process reaches a subscriber of the other', async () => {
    const annas = await subscribe(anna.onB, 'rollen-anna', {
      event: '*', schema: 'public', table: 'roles', filter: `workspace_id=eq.${anna.area}` });
    const berts = await subscribe(bert.onB, 'rollen-bert', { event: '*', schema: 'public', table: 'roles' });

    const row = await ok(anna.onA.from('roles').insert({ key: 'lager', name: 'Lager', workspace_id: anna.area })
      .select('id').single());
    await ok(anna.onA.from('roles').update({ name: 'Lager Nord' }).eq('id', row.id));
    await ok(anna.onA.from('roles').delete().eq('id', row.id));
    await until(() => annas.seen.length >= 3, 'drei Änderungen aus Prozess A');
    assert.deepEqual(annas.seen.map((c) => c.eventType), ['INSERT', 'UPDATE', 'DELETE']);
    assert.equal(annas.seen[0].new.name, 'Lager');
    assert.equal(annas.seen[0].new.workspace_id, anna.area);
    assert.equal(annas.seen[1].new.name, 'Lager Nord');
    assert.deepEqual(annas.seen[2].old, { id: row.id });

    // Bert's own change, written through A, arrives after Anna's: none of hers reached him.
    await ok(bert.onA.from('roles').insert({ key: 'kasse', name: 'Kasse', workspace_id: bert.area }));
    await until(() => berts.seen.length >= 1, 'Berts Änderung');
    assert.deepEqual(berts.seen.map((c) => c.new.key), ['kasse']);
    for (const c of [annas, berts]) await c.channel.unsubscribe();
  });

  test('rights changed through one process count in the other at once', async () => {
    // A company made through A makes Anna a member of a new area; B's feed delivers the
    // new area to her, because it reads her rights again before delivering.
    const areas = await subscribe(anna.onB, 'bereiche', { event: 'INSERT', schema: 'public', table: 'workspaces' });
    const company = await ok(anna.onA.rpc('create_unternehmen', { p_name: 'Anna Zwei' }));
    await until(() => areas.seen.length >= 1, 'der neue Bereich');
    assert.equal(areas.seen[0].new.unternehmen_id, company.id);
    await areas.channel.unsubscribe();
  });

  test('50 finalisations spread over both processes number 1 to 50 without gaps', async () => {
    // The issuer's data that a finalised invoice needs, as the settings would store it.
    const company = JSON.stringify({ name: 'Anna Bau GmbH', street: 'Kai 1', zip: '20457', city: 'Hamburg',
      country: 'DE', vat_id: 'DE123456704', register_number: 'HRB 1', representatives: 'Anna Bau', seat: 'Hamburg' });
    execFileSync('psql', [postgresFor(dataDir), '-qXc', `UPDATE unternehmen SET company = '${company}',`
      + ` legal_form = 'gmbh', default_payment_terms = 'Zahlbar in 14 Tagen.' WHERE id = '${anna.company.id}'`]);
    const firm = await ok(anna.onA.from('companies').insert({ workspace_id: anna.area, name: 'Hafenbau AG',
      address: { street: 'Deich 5', zip: '28195', city: 'Bremen', country: 'DE' } }).select('id').single());
    const person = await ok(anna.onA.from('contacts').insert({ workspace_id: anna.area, first_name: 'Jon',
      last_name: 'Kai', email: 'jon@example.org', company_id: firm.id }).select('id').single());
    const drafts = [];
    for (let i = 0; i < 50; i++) {
      const doc = await ok(anna.onA.from('documents_fin').insert({ workspace_id: anna.area, doc_type: 'invoice',
        contact_id: person.id }).select('id').single());
      await ok(anna.onA.from('document_items').insert({ workspace_id: anna.area, document_id: doc.id, position: 0,
        description: 'Posten', quantity: 1, unit_price_net_cents: 100 + i, tax_category: 'standard' }));
      await ok(anna.onA.rpc('recalc_document', { p_document_id: doc.id }));
      drafts.push(doc.id);
    }
    const done = await Promise.all(drafts.map((id, i) =>
      ok((i % 2 ? anna.onB : anna.onA).rpc('finalize_document', { p_document_id: id }))));
    const counters = done.map((d) => Number(d.number.match(/(\d+)$/)[1])).sort((x, y) => x - y);
    assert.deepEqual(counters, Array.from({ length: 50 }, (_, i) => i + 1));
    const chain = await ok(anna.onB.rpc('beleg_kette_pruefen', { p_workspace_id: anna.area }));
    assert.equal(chain.intakt, true, JSON.stringify(chain));
  });
});
