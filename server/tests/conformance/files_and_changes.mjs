// File storage and the live change feed as the web interface reaches them: the real
// velkor-server binary on a fresh data directory, driven through the client library's
// storage and realtime clients (Node 20 has no WebSocket; the `ws` package stands in).
// Anna owns two areas, Bert one; Bert must never reach Anna's files or rows.
//   VELKOR_SERVER_BIN=build-dev/server/velkor-server node --test files_and_changes.mjs
import { randomUUID } from 'node:crypto';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { keyToken, startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js');

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-files-'));
let server;

function startFilesServer() {
  return startServer(dataDir, { VELKOR_UNTERNEHMEN_ANLEGEN: 'alle', VELKOR_MAX_FILE_MIB: '1', VELKOR_TEST_FAULTS: '1' });
}

const userToken = (sub, seconds) => keyToken(server.jwtKey, sub, seconds);

function clientFor(sub) {
  const token = sub ? userToken(sub) : null;
  const db = createClient(server.url, server.apikey, {
    global: { headers: token ? { Authorization: 'Bearer ' + token } : {} },
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket, heartbeatIntervalMs: 5000 },
  });
  if (token) db.realtime.setAuth(token);
  return db;
}

async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

const anna = { id: randomUUID() };
const bert = { id: randomUUID() };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  server = await startFilesServer();
  anna.db = clientFor(anna.id);
  bert.db = clientFor(bert.id);
  const areaOf = async (person, company) =>
    (await ok(person.db.from('workspaces').select('id').eq('unternehmen_id', company.id).single())).id;
  anna.area = await areaOf(anna, await ok(anna.db.rpc('create_unternehmen', { p_name: 'Anna Bau' })));
  anna.area2 = await areaOf(anna, await ok(anna.db.rpc('create_unternehmen', { p_name: 'Anna Zwei' })));
  bert.area = await areaOf(bert, await ok(bert.db.rpc('create_unternehmen', { p_name: 'Bert Handel' })));
});

after(async () => {
  for (const p of [anna, bert]) p.db?.realtime.disconnect();
  if (server && server.proc.exitCode === null) server.proc.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
});

// ---------------------------------------------------------------------------

describe('storage', () => {
  const files = () => anna.db.storage.from('documents');
  const keyIn = (area, name) => `${area}/${randomUUID().slice(0, 8)}-${name}`;
  const pdf = Buffer.from('%PDF-1.7 Rechnung RE-2026-0001\n');

  test('upload never overwrites; the download keeps the stored content type', async () => {
    const key = keyIn(anna.area, 'Rechnung.pdf');
    const blob = new Blob([pdf], { type: 'application/pdf' });
    const first = await ok(files().upload(key, blob, { cacheControl: '3600', upsert: false }));
    assert.equal(first.path, key);

    // A second upload, even one that asks to replace, is the library's duplicate error.
    for (const upsert of [false, true]) {
      const again = await files().upload(key, new Blob(['anders'], { type: 'text/plain' }), { upsert });
      assert.ok(again.error, 'zweites Hochladen muss scheitern');
      assert.equal(again.error.statusCode, '409');
      assert.match(again.error.message, /already exists/);
    }
    const data = await ok(files().download(key));
    assert.equal(data.type, 'application/pdf');
    assert.deepEqual(Buffer.from(await data.arrayBuffer()), pdf);

    // A raw body keeps its declared type too; the key's ".pdf" decides nothing.
    const raw = keyIn(anna.area, 'notiz.pdf');
    await ok(files().upload(raw, Buffer.from('nur Text'), { contentType: 'text/plain;charset=UTF-8' }));
    assert.equal((await ok(files().download(raw))).type, 'text/plain;charset=utf-8');
  });

  test('signed links work without a session, for their file only, until they expire', async () => {
    const key = keyIn(anna.area, 'Angebot.pdf');
    await ok(files().upload(key, new Blob([pdf], { type: 'application/pdf' })));
    const { signedUrl } = await ok(files().createSignedUrl(key, 60));
    const res = await fetch(signedUrl);  // no key, no token: a browser following a link
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'application/pdf');
    assert.deepEqual(Buffer.from(await res.arrayBuffer()), pdf);

    const other = keyIn(anna.area, 'Anderes.pdf');
    await ok(files().upload(other, new Blob([pdf], { type: 'application/pdf' })));
    const token = new URL(signedUrl).searchParams.get('token');
    const moved = `${server.url}/storage/v1/object/sign/documents/${other}?token=${token}`;
    assert.equal((await fetch(moved)).status, 400);
    const tampered = signedUrl.replace(/token=(.)/, (m, c) => `token=${c === 'a' ? 'b' : 'a'}`);
    assert.equal((await fetch(tampered)).status, 400);

    const short = await ok(files().createSignedUrl(key, 1));
    await sleep(2100);
    const expired = await fetch(short.signedUrl);
    assert.equal(expired.status, 400);
    assert.match((await expired.json()).message, /expired/);

    // Validity has bounds; without one a link lasts an hour.
    const tooLong = await files().createSignedUrl(key, 365 * 24 * 3600);
    assert.equal(tooLong.error?.statusCode, '400');
    const res1h = await fetch(`${server.url}/storage/v1/object/sign/documents/${key}`, {
      method: 'POST', headers: { apikey: server.apikey, authorization: 'Bearer ' + userToken(anna.id),
                                 'content-type': 'application/json' }, body: '{}' });
    const link = (await res1h.json()).signedURL;
    const claims = JSON.parse(Buffer.from(new URL(link, server.url).searchParams.get('token').split('.')[1],
                                          'base64url'));
    assert.equal(claims.exp - claims.iat, 3600);
  });

  test("a member of another area can't read, sign, list, upload or remove", async () => {
    const key = keyIn(anna.area, 'Vertrag.pdf');
    await ok(files().upload(key, new Blob([pdf], { type: 'application/pdf' })));
    const theirs = bert.db.storage.from('documents');
    assert.equal((await theirs.download(key)).error?.statusCode, '404');
    assert.equal((await theirs.createSignedUrl(key, 60)).error?.statusCode, '404');
    assert.deepEqual(await ok(theirs.list(anna.area)), []);
    const upload = await theirs.upload(keyIn(anna.area, 'fremd.pdf'), new Blob([pdf]));
    assert.equal(upload.error?.statusCode, '403');
    assert.deepEqual(await ok(theirs.remove([key])), []);
    assert.equal((await ok(files().download(key))).size, pdf.length);

    // The top level shows each person only their own areas.
    const top = (await ok(theirs.list())).map((e) => e.name);
    assert.ok(!top.includes(anna.area) && !top.includes(anna.area2));
    const anon = clientFor(null).storage.from('documents');
    assert.ok((await anon.download(key)).error);
    assert.ok((await anon.upload(keyIn(anna.area, 'anon.pdf'), new Blob([pdf]))).error);
  });

  test('list and remove by key', async () => {
    const key = keyIn(anna.area2, 'Liste.pdf');
    await ok(files().upload(key, new Blob([pdf], { type: 'application/pdf' })));
    const { signedUrl } = await ok(files().createSignedUrl(key, 60));
    const listed = await ok(files().list(anna.area2, { limit: 100, sortBy: { column: 'name', order: 'asc' } }));
    const entry = listed.find((e) => `${anna.area2}/${e.name}` === key);
    assert.equal(entry.metadata.size, pdf.length);
    assert.equal(entry.metadata.mimetype, 'application/pdf');

    const removed = await ok(files().remove([key]));
    assert.deepEqual(removed.map((r) => r.name), [key]);
    assert.equal((await files().download(key)).error?.statusCode, '404');
    assert.equal((await fetch(signedUrl)).status, 404);
    assert.ok(!(await ok(files().list(anna.area2))).some((e) => `${anna.area2}/${e.name}` === key));
  });

  test('path tricks, oversized files: clear errors, nothing outside the storage folder', async () => {
    const bad = [
      '../' + anna.area + '/x.pdf',
      `${anna.area}/../${bert.area}/x.pdf`,
      `${anna.area}/%2e%2e/%2e%2e/x.pdf`,
      `${anna.area}/%252e%252e/x.pdf`,
      `${anna.area}/a%5Cb.pdf`,
      `${anna.area}/a%00.pdf`,
      `${anna.area}/a%0Ab.pdf`,
      `%2Fetc/passwd`,
      `${anna.area}//x.pdf`,
      `nicht-uuid/x.pdf`,
      `${anna.area}/${'a'.repeat(120)}.pdf`,
    ];
    for (const key of bad) {
      const res = await fetch(`${server.url}/storage/v1/object/documents/${key}`, {
        method: 'POST', body: 'x',
        headers: { apikey: server.apikey, authorization: 'Bearer ' + userToken(anna.id), 'content-type': 'text/plain' },
      });
      assert.ok([400, 403, 404].includes(res.status), `${key}: ${res.status}`);
      const body = await res.json();
      assert.ok(body.message, `${key}: ${JSON.stringify(body)}`);
    }
    const big = await files().upload(keyIn(anna.area, 'gross.bin'), new Blob([Buffer.alloc((1 << 20) + 1)]));
    assert.equal(big.error?.statusCode, '413');
    // Still serving, and every stored file lies below storage/documents/<area>/.
    await ok(files().upload(keyIn(anna.area, 'danach.pdf'), new Blob([pdf])));
    const walk = (dir) => readdirSync(dir).flatMap((n) => {
      const p = join(dir, n);
      return statSync(p).isDirectory() ? walk(p) : [relative(dataDir, p)];
    });
    const stray = walk(dataDir).filter((p) => !/^(storage\/documents\/[0-9a-f-]{36}\/[A-Za-z0-9._-]+|secrets\/.*|velkor\.db.*|outbox\/.*)$/.test(p));
    assert.deepEqual(stray, []);
  });
});

// ---------------------------------------------------------------------------

// A subscribed channel that collects what it receives.
async function subscribe(person, name, config) {
  const seen = [];
  const statuses = [];
  const channel = person.db.channel(name).on('postgres_changes', config, (p) => seen.push(p));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name}: kein SUBSCRIBED (${statuses})`)), 8000);
    channel.subscribe((status, err) => {
      statuses.push(status);
      if (status === 'SUBSCRIBED') { clearTimeout(timer); resolve(); }
      if (status === 'CHANNEL_ERROR') { clearTimeout(timer); reject(err); }
    });
  });
  return { channel, seen, statuses };
}

async function until(check, what, ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await sleep(20);
  }
  assert.fail(`nicht eingetroffen: ${what}`);
}

describe('realtime', () => {
  test('changes arrive filtered, and only where the row may be read', async () => {
    const filtered = await subscribe(anna, 'rollen-a', {
      event: '*', schema: 'public', table: 'roles', filter: `workspace_id=eq.${anna.area}` });
    const inserts = await subscribe(anna, 'rollen-neu', { event: 'INSERT', schema: 'public', table: 'roles' });
    const stranger = await subscribe(bert, 'rollen-b', { event: '*', schema: 'public', table: 'roles' });

    const row = await ok(anna.db.from('roles').insert({ key: 'rt', name: 'Lager', workspace_id: anna.area })
      .select('id').single());
    await ok(anna.db.from('roles').update({ name: 'Lager Nord' }).eq('id', row.id));
    await ok(anna.db.from('roles').insert({ key: 'rt2', name: 'Zweiter Bereich', workspace_id: anna.area2 }));
    await ok(anna.db.from('roles').delete().eq('id', row.id));
    await until(() => filtered.seen.length >= 3, 'drei Änderungen in Bereich A');
    assert.deepEqual(filtered.seen.map((c) => c.eventType), ['INSERT', 'UPDATE', 'DELETE']);
    assert.equal(filtered.seen[0].new.name, 'Lager');
    assert.equal(filtered.seen[0].new.workspace_id, anna.area);
    assert.equal(filtered.seen[1].new.name, 'Lager Nord');
    assert.deepEqual(filtered.seen[2].old, { id: row.id });  // a DELETE reveals only the key

    // The INSERT-only channel saw both inserts, the second area's too.
    await until(() => inserts.seen.length >= 2, 'zwei INSERT');
    assert.deepEqual(inserts.seen.map((c) => c.new.key), ['rt', 'rt2']);

    // Bert sees his own change, and that after Anna's: so none of hers was on its way.
    await ok(bert.db.from('roles').insert({ key: 'bt', name: 'Kasse', workspace_id: bert.area }));
    await until(() => stranger.seen.length >= 1, 'Berts eigene Änderung');
    assert.deepEqual(stranger.seen.map((c) => c.new.key), ['bt']);
    assert.equal(filtered.seen.length, 3);
    for (const c of [filtered, inserts, stranger]) await c.channel.unsubscribe();
  });

  test('writes of procedures count, and rights follow the membership', async () => {
    const areas = await subscribe(anna, 'bereiche', { event: 'INSERT', schema: 'public', table: 'workspaces' });
    const company = await ok(anna.db.rpc('create_unternehmen', { p_name: 'Anna Drei' }));
    await until(() => areas.seen.length >= 1, 'neuer Bereich aus der Prozedur');
    assert.equal(areas.seen[0].new.unternehmen_id, company.id);
    await areas.channel.unsubscribe();
  });

  test('a new access token that fails closes the channel', async () => {
    const c = await subscribe(bert, 'rollen-token', { event: '*', schema: 'public', table: 'roles' });
    await bert.db.realtime.setAuth('kein.gültiges.token');
    await until(() => c.statuses.includes('CLOSED'), 'CLOSED nach ungültigem Token');
    bert.db.realtime.setAuth(userToken(bert.id));
  });

  // Raw frames, as a broken or hostile client would send them.
  function rawSocket(query = '') {
    const url = `${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${server.apikey}&vsn=2.0.0${query}`;
    const ws = new WebSocket(url);
    const frames = [];
    ws.on('message', (d) => frames.push(JSON.parse(d.toString())));
    const closed = new Promise((r) => ws.on('close', (code) => r(code)));
    return { ws, frames, closed, open: new Promise((r, j) => { ws.on('open', r); ws.on('error', j); }) };
  }
  const replyTo = (frames, ref) => frames.find((f) => f[1] === ref && f[3] === 'phx_reply');

  test('malformed frames and join payloads get clear errors; the connection stays', async () => {
    const s = rawSocket();
    await s.open;
    for (const text of ['kein json', '[1,2]', '{"a":1}', '[null,"1",5,"x",{}]', '[null,"2","t","e",[]]'])
      s.ws.send(text);
    const join = (ref, pc) => s.ws.send(JSON.stringify([ref, ref, 'realtime:x' + ref, 'phx_join',
      { config: { postgres_changes: pc }, access_token: userToken(anna.id) }]));
    const cases = {
      10: [{ event: '*', schema: 'public', table: 'gibt_es_nicht' }],
      11: [{ event: '*', schema: 'auth', table: 'roles' }],
      12: [{ event: 'TRUNCATE', schema: 'public', table: 'roles' }],
      13: [{ event: '*', schema: 'public', table: 'roles', filter: 'workspace_id=like.x' }],
      14: [{ event: '*', schema: 'public', table: 'roles', filter: 'unbekannt=eq.1' }],
      15: [{ event: '*', schema: 'public', table: 'storage_objects' }],
      16: 'keine Liste',
    };
    for (const [ref, pc] of Object.entries(cases)) join(ref, pc);
    s.ws.send(JSON.stringify([null, '20', 'phoenix', 'heartbeat', {}]));
    await until(() => replyTo(s.frames, '20'), 'Antwort auf den Herzschlag');
    assert.equal(s.frames.filter((f) => f[3] === 'phx_error').length, 5);
    for (const ref of Object.keys(cases)) {
      const r = replyTo(s.frames, ref);
      assert.equal(r?.[4].status, 'error', `join ${ref}`);
      assert.ok(r[4].response.reason.length > 5, `join ${ref}: ${JSON.stringify(r)}`);
    }
    assert.equal(replyTo(s.frames, '20')[4].status, 'ok');
    s.ws.send(Buffer.from([1, 2, 3]), { binary: true });  // only text is spoken here
    assert.equal(await s.closed, 1003);
  });

  test('a flood of joins is cut off; an oversized message closes; the server keeps serving', async () => {
    const flood = rawSocket();
    await flood.open;
    for (let i = 0; i < 400; ++i)
      flood.ws.send(JSON.stringify([String(i), String(i), `realtime:f${i}`, 'phx_join', { config: {} }]));
    assert.equal(await flood.closed, 1008);
    const accepted = flood.frames.filter((f) => f[3] === 'phx_reply' && f[4].status === 'ok').length;
    assert.ok(accepted >= 10 && accepted < 100, `angenommen: ${accepted}`);

    const big = rawSocket();
    await big.open;
    big.ws.send('x'.repeat((1 << 20) + 10));
    // The server closes with 1009 as soon as the frame's length is read; a client still
    // busy sending the rest may see the connection end before that close frame (1006).
    assert.ok([1009, 1006].includes(await big.closed));

    const dropped = rawSocket('&velkor_fault=drop:50');
    await dropped.open;
    assert.equal(await dropped.closed, 1006);  // cut without a close frame

    const refused = new WebSocket(`${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=falsch&vsn=2.0.0`);
    const status = await new Promise((r) => refused.on('unexpected-response', (req, res) => r(res.statusCode)));
    assert.equal(status, 401);

    const fresh = await subscribe(anna, 'danach', { event: 'INSERT', schema: 'public', table: 'roles' });
    await ok(anna.db.from('roles').insert({ key: 'nach', name: 'Danach', workspace_id: anna.area }));
    await until(() => fresh.seen.length === 1, 'Änderung nach dem Sturm');
    await fresh.channel.unsubscribe();
  });
});

// ---------------------------------------------------------------------------

describe('fault injection (test setting on)', () => {
  test('time-out, server errors and HTML pages on request', async () => {
    const call = (fault) => fetch(`${server.url}/rest/v1/roles?select=id`, {
      headers: { apikey: server.apikey, 'x-velkor-fault': fault, origin: server.url } });
    const timeout = await call('timeout');
    assert.equal(timeout.status, 500);
    assert.equal((await timeout.json()).code, '57014');
    assert.equal((await call('status:503')).status, 503);
    const html = await call('html:502');
    assert.equal(html.status, 502);
    assert.match(html.headers.get('content-type'), /text\/html/);
    assert.match(await html.text(), /^<html>/);
    const started = Date.now();
    assert.equal((await call('delay:300')).status, 200);
    assert.ok(Date.now() - started >= 300);
  });
});
