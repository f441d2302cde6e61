// Expenses through the client library the interface uses: a confirmed row refuses
// every change but payment date, due date and note; a second counter-entry is refused;
// supplier names with "%" and "_" link only their own firm and search as text.
//   VELKOR_SERVER_BIN=build/server/velkor-server node --test expenses.mjs
import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { keyToken, startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js').catch((e) => {
  throw new Error(`@supabase/supabase-js fehlt (${e.message}); bitte tools/install-deps --test ausführen`);
});

class NoWebSocket {
  constructor() { throw new Error('Echtzeit wird in dieser Suite nicht geprüft'); }
}

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-expenses-'));
let server;
let db;
let area;

async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

async function refused(request) {
  const res = await request;
  assert.ok(res.error, `Fehler erwartet, erhalten: ${JSON.stringify(res.data)}`);
  assert.ok(res.status >= 400, JSON.stringify(res.error));
  return res.error;
}

const expense = async (row) =>
  (await ok(db.from('expenses').insert({ workspace_id: area, expense_date: '2030-01-20', status: 'review', ...row }).select('*')))[0];

before(async () => {
  server = await startServer(dataDir, { VELKOR_UNTERNEHMEN_ANLEGEN: 'alle' });
  const me = randomUUID();
  db = createClient(server.url, server.apikey, {
    global: { headers: { Authorization: 'Bearer ' + keyToken(server.jwtKey, me) } },
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: NoWebSocket },
  });
  const company = await ok(db.rpc('create_unternehmen', { p_name: 'Belegbau' }));
  area = (await ok(db.from('workspaces').select('id').eq('unternehmen_id', company.id).single())).id;
});

after(async () => {
  server?.proc.kill('SIGTERM');
  await server?.exited;
  rmSync(dataDir, { recursive: true, force: true });
});

describe('expenses', () => {
  test('a confirmed expense refuses every change but payment date, due date and note', async () => {
    const row = await expense({ supplier: 'Büro Nord', gross_cents: 11900, tax_cents: 1900, net_cents: 10000 });
    const done = await ok(db.rpc('confirm_expense', { p_expense_id: row.id }));
    assert.equal(done.status, 'confirmed');
    assert.equal(done.hash.length, 64);
    for (const patch of [{ gross_cents: 1 }, { supplier: 'X' }, { expense_date: '2030-01-01' }, { status: 'draft' }, { deleted_at: new Date().toISOString() }]) {
      await refused(db.from('expenses').update(patch).eq('id', row.id).select('*'));
    }
    await refused(db.from('expenses').delete().eq('id', row.id));
    const kept = await ok(db.from('expenses').update({ paid_on: '2030-02-01', notes: 'Überwiesen', faellig_am: '2030-02-14' }).eq('id', row.id).select('*'));
    assert.equal(kept[0].paid_on, '2030-02-01');
    assert.equal(kept[0].gross_cents, 11900);
    assert.equal(kept[0].hash, done.hash);
  });

  test('a row is reversed once', async () => {
    const row = await expense({ supplier: 'Druck Süd', gross_cents: 5950, tax_cents: 950, net_cents: 5000 });
    await ok(db.rpc('confirm_expense', { p_expense_id: row.id }));
    const counter = await ok(db.rpc('reverse_expense', { p_expense_id: row.id, p_grund: 'Doppelt' }));
    assert.equal(counter.gross_cents, -5950);
    assert.equal(counter.reverses_id, row.id);
    const again = await refused(db.rpc('reverse_expense', { p_expense_id: row.id, p_grund: null }));
    assert.match(again.message, /schon eine Gegenbuchung/);
    await refused(db.rpc('reverse_expense', { p_expense_id: counter.id }));
  });

  test('supplier names with % and _ are text, never patterns', async () => {
    const plain = await ok(db.rpc('firma_zu_name', { p_workspace_id: area, p_name: 'Bau AG' }));
    const odd = await ok(db.rpc('firma_zu_name', { p_workspace_id: area, p_name: 'Bau_AG%' }));
    assert.notEqual(odd.id, plain.id);
    assert.equal(odd.neu, true);
    await expense({ supplier: 'Bau_AG%', supplier_id: odd.id, gross_cents: 1190, tax_cents: 190, net_cents: 1000, expense_date: '2031-05-05' });
    await expense({ supplier: 'Bau AG', supplier_id: plain.id, gross_cents: 1190, tax_cents: 190, net_cents: 1000, expense_date: '2031-05-05' });
    const figures = (suche) => ok(db.rpc('ausgaben_kennzahlen', { p_workspace_id: area, p_von: '2031-05-01', p_bis: '2031-05-31', p_suche: suche }));
    assert.equal((await figures('_AG%')).anzahl, 1);
    assert.equal((await figures('%')).anzahl, 1);
    assert.equal((await figures('bau')).anzahl, 2);
  });
});
