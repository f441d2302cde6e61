// The REST interface as the web interface reaches it: the real velkor-server binary
// on a fresh data directory, driven only through the client library the interface
// uses. Two people (Anna, Bert) each own companies; Bert must never reach Anna's rows.
//   VELKOR_SERVER_BIN=build-dev/server/velkor-server node --test conformance.mjs
// The library comes from this folder's package-lock.json (tools/install-deps --test).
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


// ---------------------------------------------------------------------------
// The server process

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-conformance-'));
let server;  // { proc, url, apikey, jwtKey, exited: Promise<{code, signal}>, output() }

const userToken = (sub) => keyToken(server.jwtKey, sub);

// Node 20 has no WebSocket of its own and the library wants one when it is built;
// feeds are not part of this suite, so any use of the socket fails loudly.
class NoWebSocket {
  constructor() { throw new Error('Echtzeit wird in dieser Suite nicht geprüft'); }
}

function clientFor(sub) {
  const headers = sub ? { Authorization: 'Bearer ' + userToken(sub) } : {};
  return createClient(server.url, server.apikey, {
    global: { headers },
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: NoWebSocket },
  });
}

// The data of a successful answer; a failure shows the server's error.
async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

// The error code and the HTTP status the library reports for it.
async function failsWith(request, code, status) {
  const res = await request;
  assert.ok(res.error, `Fehler ${code} erwartet, erhalten: ${JSON.stringify(res.data)}`);
  assert.equal(res.error.code, code, JSON.stringify(res.error));
  assert.equal(res.status, status, `${code}: ${JSON.stringify(res.error)}`);
  return res;
}

const keysOf = (rows) => rows.map((r) => r.key);

// ---------------------------------------------------------------------------
// Two people, their companies and roles

const anna = { id: randomUUID() };
const bert = { id: randomUUID() };
let anon;
let stranger;

before(async () => {
  server = await startServer(dataDir);
  anna.db = clientFor(anna.id);
  bert.db = clientFor(bert.id);
  stranger = clientFor(randomUUID());
  anon = clientFor(null);

  anna.company = await ok(anna.db.rpc('create_unternehmen', { p_name: 'Ärzte Ölbau' }));
  anna.company2 = await ok(anna.db.rpc('create_unternehmen', { p_name: 'Zahnwerk Süd', p_slug: 'zahnwerk' }));
  bert.company = await ok(bert.db.rpc('create_unternehmen', { p_name: 'Bert Handel', p_kind: 'sales' }));
  const areaOf = async (person, companyId) =>
    (await ok(person.db.from('workspaces').select('id').eq('unternehmen_id', companyId).single())).id;
  anna.area = await areaOf(anna, anna.company.id);
  anna.area2 = await areaOf(anna, anna.company2.id);
  bert.area = await areaOf(bert, bert.company.id);

  const annaRoles = await ok(anna.db.from('roles').insert([
    { key: 'r1', name: 'Buchhaltung', workspace_id: anna.area,
      permissions: { invoices: ['view', 'create'], notiz: 'Grüße "zitiert"' } },
    { key: 'r2', name: 'Lager Nord', workspace_id: anna.area, permissions: { commerce: ['view'] } },
    { key: 'r3', name: 'Lager Süd', workspace_id: anna.area, permissions: { commerce: ['view', 'edit'], crm: ['*'] } },
    { key: 'r4', name: 'A+B Vertrieb, Innen', workspace_id: anna.area, permissions: {} },
    { key: 'r5', name: 'Äußerer Dienst', workspace_id: anna.area, permissions: { tags: ['a', 'b'] } },
    { key: 'z1', name: 'Praxis & Co. 100% (Nord)', workspace_id: anna.area2, permissions: {} },
  ]).select('id, key'));
  anna.role = Object.fromEntries(annaRoles.map((r) => [r.key, r.id]));
  const bertRoles = await ok(bert.db.from('roles').insert([
    { key: 'r1', name: 'Buchhaltung', workspace_id: bert.area, permissions: { invoices: ['view'] } },
    { key: 'b2', name: 'Kasse', workspace_id: bert.area },
  ]).select('id, key'));
  bert.role = Object.fromEntries(bertRoles.map((r) => [r.key, r.id]));
  // An integer column that compares as a number, not as text ("9" > "14" as text).
  await ok(anna.db.from('unternehmen').update({ default_payment_days: 9 }).eq('id', anna.company2.id));
});

after(async () => {
  if (server && server.proc.exitCode === null && server.proc.signalCode === null) server.proc.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
});

// Anna's five roles in her first area, ordered by key.
const annaRoles = (select = 'key') =>
  anna.db.from('roles').select(select).eq('workspace_id', anna.area).order('key');

// ---------------------------------------------------------------------------

describe('reading', () => {
  test('column lists, aliases, JSON and boolean columns', async () => {
    const row = await ok(annaRoles('key, bezeichnung:name, permissions, is_system').eq('key', 'r1').single());
    assert.deepEqual(row, {
      key: 'r1', bezeichnung: 'Buchhaltung', is_system: false,
      permissions: { invoices: ['view', 'create'], notiz: 'Grüße "zitiert"' },
    });
    const path = await ok(annaRoles('key, notiz:permissions->>notiz, rechte:permissions->invoices').eq('key', 'r1'));
    assert.deepEqual(path, [{ key: 'r1', notiz: 'Grüße "zitiert"', rechte: ['view', 'create'] }]);
  });

  test('embeds: to-one object, to-many array, nested, aliased', async () => {
    const role = await ok(annaRoles('key, bereich:workspaces(name, firma:unternehmen(name))').eq('key', 'r2').single());
    assert.deepEqual(role, { key: 'r2', bereich: { name: 'Ärzte Ölbau', firma: { name: 'Ärzte Ölbau' } } });

    const companies = await ok(anna.db.from('unternehmen')
      .select('name, workspaces(slug, roles(key))')
      .order('slug', { nullsFirst: true })
      .order('key', { referencedTable: 'workspaces.roles', ascending: false }));
    assert.deepEqual(companies, [
      { name: 'Ärzte Ölbau', workspaces: [{ slug: null, roles: [5, 4, 3, 2, 1].map((n) => ({ key: `r${n}` })) }] },
      { name: 'Zahnwerk Süd', workspaces: [{ slug: 'zahnwerk', roles: [{ key: 'z1' }] }] },
    ]);

    // A system role belongs to no area: its to-one embed is null.
    const shipped = await ok(anna.db.from('roles').select('key, workspaces(name)').eq('key', 'owner').single());
    assert.deepEqual(shipped, { key: 'owner', workspaces: null });
  });

  test('embedded filters, limits and counts; !inner keeps only parents with a match', async () => {
    const counts = await ok(anna.db.from('workspaces').select('name, roles(count)').order('slug', { nullsFirst: true }));
    assert.deepEqual(counts, [{ name: 'Ärzte Ölbau', roles: [{ count: 5 }] }, { name: 'Zahnwerk Süd', roles: [{ count: 1 }] }]);

    const inner = await ok(anna.db.from('workspaces').select('name, roles!inner(key)').eq('roles.key', 'z1'));
    assert.deepEqual(inner, [{ name: 'Zahnwerk Süd', roles: [{ key: 'z1' }] }]);

    // Without !inner the parent stays and only the children are filtered.
    const outer = await ok(anna.db.from('workspaces').select('name, roles(key)').eq('roles.key', 'z1')
      .order('slug', { nullsFirst: true }));
    assert.deepEqual(outer, [{ name: 'Ärzte Ölbau', roles: [] }, { name: 'Zahnwerk Süd', roles: [{ key: 'z1' }] }]);

    const limited = await ok(anna.db.from('workspaces').select('name, roles(key)').eq('id', anna.area)
      .or('key.eq.r5,key.lt.r3', { referencedTable: 'roles' })
      .order('key', { referencedTable: 'roles' })
      .limit(2, { referencedTable: 'roles' }));
    assert.deepEqual(limited, [{ name: 'Ärzte Ölbau', roles: [{ key: 'r1' }, { key: 'r2' }] }]);
  });

  // Each case narrows Anna's roles r1…r5 and names the keys that remain.
  const filterCases = [
    ['eq', (q) => q.eq('key', 'r2'), ['r2']],
    ['neq', (q) => q.neq('key', 'r2'), ['r1', 'r3', 'r4', 'r5']],
    ['gt', (q) => q.gt('key', 'r3'), ['r4', 'r5']],
    ['gte', (q) => q.gte('key', 'r3'), ['r3', 'r4', 'r5']],
    ['lt', (q) => q.lt('key', 'r2'), ['r1']],
    ['lte', (q) => q.lte('key', 'r2'), ['r1', 'r2']],
    ['like with %', (q) => q.like('name', 'Lager%'), ['r2', 'r3']],
    ['like is case-sensitive', (q) => q.like('name', '%lager%'), []],
    ['like with * and umlaut', (q) => q.like('name', '*Süd'), ['r3']],
    ['ilike', (q) => q.ilike('name', '%LAGER%'), ['r2', 'r3']],
    ['ilike folds Ä and ß', (q) => q.ilike('name', 'äusserer%'), ['r5']],
    ['eq with plus, comma and space', (q) => q.eq('name', 'A+B Vertrieb, Innen'), ['r4']],
    ['in with quoted items', (q) => q.in('name', ['Buchhaltung', 'A+B Vertrieb, Innen']), ['r1', 'r4']],
    ['in, empty list', (q) => q.in('key', []), []],
    ['is false on a boolean', (q) => q.is('is_system', false), ['r1', 'r2', 'r3', 'r4', 'r5']],
    ['eq on a JSON path', (q) => q.eq('permissions->>notiz', 'Grüße "zitiert"'), ['r1']],
    ['not in', (q) => q.not('key', 'in', '(r1,r2)'), ['r3', 'r4', 'r5']],
    ['not like', (q) => q.not('name', 'like', 'Lager*'), ['r1', 'r4', 'r5']],
    ['or', (q) => q.or('key.eq.r1,key.eq.r5'), ['r1', 'r5']],
    ['or with nested and', (q) => q.or('key.eq.r1,and(name.like.Lager*,key.gt.r2)'), ['r1', 'r3']],
    ['or with a quoted value', (q) => q.or('name.eq."A+B Vertrieb, Innen",key.eq.r2'), ['r2', 'r4']],
    ['or negated inside', (q) => q.or('not.and(key.gte.r2,key.lte.r4),key.eq.r3'), ['r1', 'r3', 'r5']],
    ['two filters are both applied', (q) => q.like('name', 'Lager*').neq('key', 'r3'), ['r2']],
    ['contains, whole member', (q) => q.contains('permissions', { invoices: ['view', 'create'] }), ['r1']],
    ['contains, nested array', (q) => q.contains('permissions->tags', ['b']), ['r5']],
    ['contains {} holds for all', (q) => q.contains('permissions', {}), ['r1', 'r2', 'r3', 'r4', 'r5']],
    ['not contains', (q) => q.not('permissions', 'cs', '{"crm":["*"]}'), ['r1', 'r2', 'r4', 'r5']],
    ['or with contains inside', (q) => q.or('permissions.cs.{"crm":["*"]},key.eq.r1'), ['r1', 'r3']],
    ['match', (q) => q.match({ key: 'r2', name: 'Lager Nord' }), ['r2']],
    ['filter with in', (q) => q.filter('key', 'in', '(r1,r4)'), ['r1', 'r4']],
  ];
  for (const [name, narrow, expected] of filterCases) {
    test(`filter: ${name}`, async () => {
      assert.deepEqual(keysOf(await ok(narrow(annaRoles()))), expected);
    });
  }

  // JSON containment is recursive: {"commerce":["view"]} lies inside
  // {"commerce":["view","edit"]}.
  const recursiveContainment = [
    ['contains, part of a member', (q) => q.contains('permissions', { commerce: ['view'] }), ['r2', 'r3']],
    ['containedBy', (q) => q.containedBy('permissions', { commerce: ['view', 'edit'], crm: ['*'], invoices: ['view'] }),
      ['r2', 'r3', 'r4']],
  ];
  for (const [name, narrow, expected] of recursiveContainment) {
    test(`filter: ${name}`, async () => {
      assert.deepEqual(keysOf(await ok(narrow(annaRoles()))), expected);
    });
  }

  test('is null, not is null', async () => {
    const shipped = await ok(anna.db.from('roles').select('key').is('workspace_id', null).order('key'));
    assert.deepEqual(keysOf(shipped), ['admin', 'guest', 'member', 'owner']);
    const own = await ok(anna.db.from('roles').select('key').not('workspace_id', 'is', null).order('key'));
    assert.deepEqual(keysOf(own), ['r1', 'r2', 'r3', 'r4', 'r5', 'z1']);
  });

  test('ilike folds umlauts both ways; numbers compare as numbers', async () => {
    for (const pattern of ['%ärzte%', '%ÄRZTE%', 'ärzte ölbau', '*ÖLBAU']) {
      const rows = await ok(anna.db.from('unternehmen').select('name').ilike('name', pattern));
      assert.deepEqual(rows, [{ name: 'Ärzte Ölbau' }], pattern);
    }
    const late = await ok(anna.db.from('unternehmen').select('name, default_payment_days').gt('default_payment_days', 10));
    assert.deepEqual(late, [{ name: 'Ärzte Ölbau', default_payment_days: 14 }]);
    const few = await ok(anna.db.from('unternehmen').select('name').in('default_payment_days', [9, 30]));
    assert.deepEqual(few, [{ name: 'Zahnwerk Süd' }]);
  });

  test('order by several columns, nulls first or last', async () => {
    const shippedDesc = ['owner', 'member', 'guest', 'admin'];
    const first = await ok(anna.db.from('roles').select('key')
      .order('workspace_id', { nullsFirst: true }).order('key', { ascending: false }));
    assert.deepEqual(keysOf(first).slice(0, 4), shippedDesc);
    const last = await ok(anna.db.from('roles').select('key, workspace_id')
      .order('workspace_id', { ascending: false, nullsFirst: false }).order('key', { ascending: false }));
    assert.deepEqual(keysOf(last).slice(-4), shippedDesc);
    const areaFirst = anna.area > anna.area2 ? ['r5', 'r4', 'r3', 'r2', 'r1', 'z1'] : ['z1', 'r5', 'r4', 'r3', 'r2', 'r1'];
    assert.deepEqual(keysOf(last).slice(0, 6), areaFirst);
  });

  test('limit, range with exact count, head counts', async () => {
    assert.deepEqual(keysOf(await ok(annaRoles().limit(2))), ['r1', 'r2']);

    const page = await anna.db.from('roles').select('key', { count: 'exact' })
      .eq('workspace_id', anna.area).order('key').range(1, 3);
    assert.equal(page.error, null);
    assert.deepEqual(keysOf(page.data), ['r2', 'r3', 'r4']);
    assert.equal(page.count, 5);

    const head = await anna.db.from('roles').select('*', { count: 'exact', head: true }).eq('workspace_id', anna.area);
    assert.equal(head.error, null);
    assert.equal(head.data, null);
    assert.equal(head.count, 5);
    const filtered = await anna.db.from('roles').select('id', { count: 'exact', head: true }).like('name', 'Lager*');
    assert.equal(filtered.count, 2);
  });

  test('values with URL and grammar characters reach the filter unchanged', async () => {
    const name = 'Praxis & Co. 100% (Nord)';
    const cases = [
      (q) => q.eq('name', name),
      (q) => q.in('name', [name, 'gibt es nicht']),
      (q) => q.or(`name.eq."${name}",key.eq.nichts`),
      (q) => q.like('name', 'Praxis & Co. 100*'),
      (q) => q.ilike('name', '*(nord)'),
    ];
    for (const narrow of cases) {
      const rows = await ok(narrow(anna.db.from('roles').select('key')));
      assert.deepEqual(keysOf(rows), ['z1'], narrow.toString());
    }
  });

  test('a range past the end, counts with an inner embed', async () => {
    await failsWith(anna.db.from('roles').select('key', { count: 'exact' }).eq('workspace_id', anna.area).range(10, 12),
      'PGRST103', 416);
    const inner = await anna.db.from('workspaces').select('id, roles!inner(key)', { count: 'exact', head: true })
      .eq('roles.key', 'z1');
    assert.equal(inner.count, 1);
  });

  // Names are German; an alphabetical list puts Ä with A, not after Z.
  test('order by text follows German alphabetical order', async () => {
    const rows = await ok(anna.db.from('unternehmen').select('name').order('name'));
    assert.deepEqual(rows.map((r) => r.name), ['Ärzte Ölbau', 'Zahnwerk Süd']);
  });

  // Timestamps are stored as UTC text; a value with an offset names the same instant.
  test('timestamp filters with a time-zone offset', async () => {
    const { created_at: created } = await ok(anna.db.from('unternehmen').select('created_at').eq('id', anna.company.id).single());
    const earlier = new Date(Date.parse(created) - 30 * 60000);
    const berlinSummer = new Date(earlier.getTime() + 2 * 3600000).toISOString().replace('Z', '+02:00');
    const rows = await ok(anna.db.from('unternehmen').select('name').eq('id', anna.company.id).gt('created_at', berlinSummer));
    assert.deepEqual(rows, [{ name: 'Ärzte Ölbau' }]);
  });

  test('single and maybeSingle', async () => {
    assert.equal((await ok(annaRoles().eq('key', 'r3').single())).key, 'r3');
    await failsWith(annaRoles().eq('key', 'nichts').single(), 'PGRST116', 406);
    await failsWith(annaRoles().single(), 'PGRST116', 406);
    assert.equal(await ok(annaRoles().eq('key', 'nichts').maybeSingle()), null);
    assert.equal((await ok(annaRoles().eq('key', 'r4').maybeSingle())).key, 'r4');
    await failsWith(annaRoles().maybeSingle(), 'PGRST116', 406);
  });
});

describe('writing', () => {
  test('insert one and many; the server fills id and created_at', async () => {
    const one = await ok(anna.db.from('roles')
      .insert({ key: 'w1', name: 'Einzeln', workspace_id: anna.area2, permissions: { crm: ['view'] } })
      .select().single());
    assert.match(one.id, /^[0-9a-f-]{36}$/);
    assert.match(one.created_at, /^\d{4}-\d\d-\d\dT/);
    assert.deepEqual(one.permissions, { crm: ['view'] });
    assert.equal(one.is_system, false);

    const many = await ok(anna.db.from('roles').insert([
      { key: 'w2', name: 'Zwei', workspace_id: anna.area2 },
      { key: 'w3', name: 'Drei', workspace_id: anna.area2 },
    ]).select('key, name'));
    assert.deepEqual(many.sort((a, b) => a.key.localeCompare(b.key)), [{ key: 'w2', name: 'Zwei' }, { key: 'w3', name: 'Drei' }]);

    // Without .select() the answer carries no rows.
    const minimal = await anna.db.from('roles').insert({ key: 'w4', name: 'Vier', workspace_id: anna.area2 });
    assert.equal(minimal.error, null);
    assert.equal(minimal.status, 201);
    assert.equal(minimal.data, null);

    await failsWith(anna.db.from('roles').insert({ id: randomUUID(), key: 'x', name: 'x', workspace_id: anna.area2 }), '42501', 403);
  });

  test('update and delete by filter, with the changed rows in the answer', async () => {
    // Role names are unique per area, so the bulk update changes the rights.
    const changed = await ok(anna.db.from('roles').update({ permissions: { crm: ['view'] } })
      .eq('workspace_id', anna.area2).in('key', ['w2', 'w3']).select('key, permissions').order('key'));
    assert.deepEqual(changed, [{ key: 'w2', permissions: { crm: ['view'] } }, { key: 'w3', permissions: { crm: ['view'] } }]);

    // single() on a write that touches two rows undoes it.
    await failsWith(anna.db.from('roles').update({ permissions: { crm: ['edit'] } })
      .eq('workspace_id', anna.area2).in('key', ['w2', 'w3']).select().single(), 'PGRST116', 406);
    const rights = await ok(anna.db.from('roles').select('permissions').eq('workspace_id', anna.area2).in('key', ['w2', 'w3']));
    assert.deepEqual(rights, [{ permissions: { crm: ['view'] } }, { permissions: { crm: ['view'] } }]);

    const gone = await ok(anna.db.from('roles').delete().eq('workspace_id', anna.area2).like('key', 'w*').select('key').order('key'));
    assert.deepEqual(keysOf(gone), ['w1', 'w2', 'w3', 'w4']);
    assert.deepEqual(await ok(anna.db.from('roles').select('key').eq('workspace_id', anna.area2).like('key', 'w*')), []);
    // Nothing left to delete is not an error.
    assert.deepEqual(await ok(anna.db.from('roles').delete().eq('key', 'w1').select()), []);
  });

  test('upsert merges on conflict or ignores duplicates', async () => {
    const id = (await ok(anna.db.from('roles')
      .insert({ key: 'u1', name: 'Alt', workspace_id: anna.area2 }).select('id').single())).id;
    const merged = await ok(anna.db.from('roles')
      .upsert({ id, key: 'u1', name: 'Neu', workspace_id: anna.area2 }, { onConflict: 'id' }).select('id, name'));
    assert.deepEqual(merged, [{ id, name: 'Neu' }]);

    const ignored = await ok(anna.db.from('roles')
      .upsert({ id, key: 'u1', name: 'Ignoriert', workspace_id: anna.area2 }, { onConflict: 'id', ignoreDuplicates: true })
      .select('name'));
    assert.deepEqual(ignored, []);

    const fresh = randomUUID();
    const mixed = await ok(anna.db.from('roles').upsert([
      { id, key: 'u1', name: 'Wieder', workspace_id: anna.area2 },
      { id: fresh, key: 'u2', name: 'Frisch', workspace_id: anna.area2 },
    ], { onConflict: 'id' }).select('id, name').order('name'));
    assert.deepEqual(mixed, [{ id: fresh, name: 'Frisch' }, { id, name: 'Wieder' }]);
    const count = await anna.db.from('roles').select('*', { count: 'exact', head: true }).like('key', 'u*');
    assert.equal(count.count, 2);
    await ok(anna.db.from('roles').delete().like('key', 'u*'));
  });

  test('upsert on a column without a unique key is a client error', async () => {
    await failsWith(anna.db.from('roles').upsert({ key: 'u9', name: 'Lager Nord', workspace_id: anna.area2 }, { onConflict: 'name' }),
      '42P10', 400);
  });
});

describe('procedures and errors', () => {
  test('procedures answer; unknown ones are named', async () => {
    assert.match(await ok(anna.db.rpc('schema_stand')), /^\d{4}$/);
    assert.match(await ok(anon.rpc('schema_stand')), /^\d{4}$/);
    assert.match(await ok(anna.db.rpc('schema_stand', {}, { get: true })), /^\d{4}$/);
    assert.equal(anna.company.name, 'Ärzte Ölbau');
    assert.equal(bert.company.name, 'Bert Handel');
    await failsWith(anna.db.rpc('gibt_es_nicht'), 'PGRST202', 404);
    await failsWith(anna.db.rpc('create_unternehmen', { p_name: 'x', p_farbe: 'rot' }), 'PGRST202', 404);
    await failsWith(anon.rpc('create_unternehmen', { p_name: 'Anonym GmbH' }), '42501', 401);
  });

  test('unknown tables and columns', async () => {
    await failsWith(anna.db.from('gibt_es_nicht').select(), 'PGRST205', 404);
    await failsWith(anna.db.from('roles').select('key, farbe'), '42703', 400);
    await failsWith(anna.db.from('roles').select('key').eq('farbe', 'rot'), '42703', 400);
    await failsWith(anna.db.from('roles').select('key').order('farbe'), '42703', 400);
    await failsWith(anna.db.from('roles').select('key, workspaces(farbe)'), '42703', 400);
    await failsWith(anna.db.from('roles').insert({ key: 'x', name: 'x', workspace_id: anna.area, farbe: 'rot' }), 'PGRST204', 400);
    await failsWith(anna.db.from('roles').select('key, gibt_es_nicht(name)'), 'PGRST200', 400);
  });
});

describe('rights: Bert never reaches Anna\'s rows', () => {
  const annaRoleIds = () => Object.values(anna.role);

  test('reading, filtering and single objects', async () => {
    assert.deepEqual(await ok(bert.db.from('roles').select().in('id', annaRoleIds())), []);
    assert.deepEqual(await ok(bert.db.from('roles').select().eq('workspace_id', anna.area)), []);
    assert.deepEqual(await ok(bert.db.from('roles').select('key').or(`id.eq.${anna.role.r1},workspace_id.eq.${anna.area}`)), []);
    assert.deepEqual(keysOf(await ok(bert.db.from('roles').select('key').eq('key', 'r1'))), ['r1']);  // his own only
    assert.equal((await ok(bert.db.from('roles').select('workspace_id').eq('key', 'r1').single())).workspace_id, bert.area);
    await failsWith(bert.db.from('roles').select().eq('id', anna.role.r2).single(), 'PGRST116', 406);
    for (const table of ['unternehmen', 'workspaces']) {
      const ids = await ok(bert.db.from(table).select('id'));
      assert.deepEqual(ids.map((r) => r.id), [table === 'unternehmen' ? bert.company.id : bert.area], table);
    }
    assert.deepEqual(await ok(bert.db.from('unternehmen').select('name').ilike('name', '%ärzte%')), []);
    const members = await ok(bert.db.from('unternehmen_mitglieder').select('user_id'));
    assert.deepEqual(members, [{ user_id: bert.id }]);
    assert.deepEqual(await ok(bert.db.from('profiles').select('id').eq('id', anna.id)), []);
  });

  test('counting', async () => {
    const count = (q) => q.then((r) => { assert.equal(r.error, null); return r.count; });
    assert.equal(await count(bert.db.from('roles').select('*', { count: 'exact', head: true }).eq('workspace_id', anna.area)), 0);
    assert.equal(await count(bert.db.from('roles').select('*', { count: 'exact', head: true }).not('workspace_id', 'is', null)), 2);
    assert.equal(await count(bert.db.from('unternehmen').select('id', { count: 'exact' }).range(0, 0)), 1);
    assert.equal(await count(bert.db.from('workspaces').select('id', { count: 'exact', head: true })), 1);
  });

  test('embedding', async () => {
    // From his area: only his roles are counted or embedded.
    const own = await ok(bert.db.from('workspaces').select('name, roles(count), rollen:roles(key)'));
    assert.equal(own.length, 1);
    assert.deepEqual(own[0].roles, [{ count: 2 }]);
    assert.deepEqual(keysOf(own[0].rollen).sort(), ['b2', 'r1']);
    // Through the shared system roles (readable by all) Anna's area does not appear.
    const shipped = await ok(bert.db.from('roles').select('key, workspaces(name, unternehmen(name))').is('workspace_id', null));
    assert.ok(shipped.length === 4 && shipped.every((r) => r.workspaces === null), JSON.stringify(shipped));
    // Filters on an embedded table cannot find Anna's area either.
    assert.deepEqual(await ok(bert.db.from('roles').select('key, workspaces!inner(name)').eq('workspaces.name', 'Ärzte Ölbau')), []);
    assert.deepEqual(await ok(bert.db.from('unternehmen').select('name, workspaces!inner(id)').eq('workspaces.id', anna.area)), []);
    // Nor through a shared role to the memberships that use it.
    const owners = await ok(bert.db.from('roles').select('key, unternehmen_mitglieder(user_id), workspace_members(user_id)')
      .eq('key', 'owner').single());
    assert.deepEqual(owners, { key: 'owner', unternehmen_mitglieder: [{ user_id: bert.id }], workspace_members: [] });
    const members = await ok(bert.db.from('unternehmen_mitglieder').select('user_id, profiles(id), unternehmen(name)'));
    assert.deepEqual(members, [{ user_id: bert.id, profiles: { id: bert.id }, unternehmen: { name: 'Bert Handel' } }]);
  });

  test('updating, deleting and upserting Anna\'s rows changes nothing', async () => {
    assert.deepEqual(await ok(bert.db.from('roles').update({ name: 'gekapert' }).in('id', annaRoleIds()).select()), []);
    assert.deepEqual(await ok(bert.db.from('roles').update({ name: 'gekapert' }).eq('key', 'r1').select('id')),
      [{ id: bert.role.r1 }]);  // the same key in his area is his
    await ok(bert.db.from('roles').update({ name: 'Buchhaltung' }).eq('id', bert.role.r1));
    assert.deepEqual(await ok(bert.db.from('roles').delete().in('id', annaRoleIds()).select()), []);
    assert.deepEqual(await ok(bert.db.from('unternehmen').update({ name: 'gekapert' }).eq('id', anna.company.id).select()), []);
    assert.deepEqual(await ok(bert.db.from('workspaces').update({ name: 'gekapert' }).eq('id', anna.area).select()), []);
    await failsWith(bert.db.from('roles')
      .upsert({ id: anna.role.r1, key: 'r1', name: 'gekapert', workspace_id: bert.area }, { onConflict: 'id' }), '42501', 403);
    await failsWith(bert.db.from('roles')
      .upsert({ id: anna.role.r1, key: 'r1', name: 'gekapert', workspace_id: bert.area },
        { onConflict: 'id', ignoreDuplicates: true }), '42501', 403);
    await failsWith(bert.db.from('roles').insert({ key: 'x', name: 'x', workspace_id: anna.area }), '42501', 403);
    await failsWith(bert.db.from('roles').update({ workspace_id: anna.area }).eq('id', bert.role.b2), '42501', 403);

    const still = await ok(annaRoles('key, name'));
    assert.deepEqual(still.map((r) => r.name), ['Buchhaltung', 'Lager Nord', 'Lager Süd', 'A+B Vertrieb, Innen', 'Äußerer Dienst']);
    const company = await ok(anna.db.from('unternehmen').select('name').eq('id', anna.company.id).single());
    assert.equal(company.name, 'Ärzte Ölbau');
  });

  test('without membership or sign-in nothing is reachable', async () => {
    for (const [who, db] of [['stranger', stranger], ['anon', anon]]) {
      assert.deepEqual(await ok(db.from('roles').select('key').not('workspace_id', 'is', null)), [], who);
      assert.deepEqual(await ok(db.from('unternehmen').select('id')), [], who);
      assert.deepEqual(await ok(db.from('roles').update({ name: 'x' }).eq('id', anna.role.r1).select()), [], who);
    }
    await failsWith(stranger.from('roles').insert({ key: 'x', name: 'x', workspace_id: anna.area }), '42501', 403);
    await failsWith(anon.from('roles').insert({ key: 'x', name: 'x', workspace_id: anna.area }), '42501', 401);
    await failsWith(bert.db.from('roles').insert({ key: 'x', name: 'Für alle', workspace_id: null }), '42501', 403);
  });

  // The shipped roles (no area) are read by everyone and hold in every company, so
  // nobody may change them through /rest. Last in this group: a faulty server would lose one.
  test('the shared roles are read-only', async () => {
    const renamed = await bert.db.from('roles').update({ name: 'Inhaber' }).eq('key', 'owner').select('key');
    assert.ok(renamed.error || renamed.data.length === 0, `geändert: ${JSON.stringify(renamed.data)}`);
    const removed = await stranger.from('roles').delete().eq('key', 'guest').select('key');
    assert.ok(removed.error || removed.data.length === 0, `gelöscht: ${JSON.stringify(removed.data)}`);
    assert.deepEqual(keysOf(await ok(anna.db.from('roles').select('key').is('workspace_id', null).order('key'))),
      ['admin', 'guest', 'member', 'owner']);
  });
});

// Last: after every other test has run, the server stops on SIGTERM and says so.
describe('shutdown', () => {
  test('SIGTERM ends the server cleanly', async () => {
    server.proc.kill('SIGTERM');
    const timeout = new Promise((_, reject) => {
      setTimeout(() => reject(new Error('kein Ende nach SIGTERM')), 15000).unref();
    });
    const { code, signal } = await Promise.race([server.exited, timeout]);
    assert.equal(signal, null, server.output());
    assert.equal(code, 0, server.output());
    assert.match(server.output(), /Velkor beendet\./);
  });
});
