// The vault's lock as the web interface meets it through the client library: two real
// sign-ins of one account, one opened and one closed. The closed one gets 42501
// "tresor_zwang" for protected tables, procedures and live channels; the frame stays
// reachable; a lock stops a running channel and an unlock brings the data back.
//   VELKOR_SERVER_BIN=build/server/velkor-server node --test vault.mjs
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js');

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-vault-'));
const owner = { email: 'tresor@example.de', password: 'Lange-Passwort-7x' };
let server;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const b64 = (n) => randomBytes(n).toString('base64');
const verifier = (authKey) => createHash('sha256').update(authKey).digest('hex');
const way = () => ({ salt: b64(16), authKey: b64(32), wrapped: b64(60) });

async function signedInClient() {
  const c = createClient(server.url, server.apikey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket, heartbeatIntervalMs: 5000 },
  });
  const { data, error } = await c.auth.signInWithPassword(owner);
  assert.equal(error, null);
  c.realtime.setAuth(data.session.access_token);
  return c;
}

async function ok(request) {
  const res = await request;
  assert.equal(res.error, null, `unerwarteter Fehler: ${JSON.stringify(res.error)}`);
  return res.data;
}

function assertLocked(res) {
  assert.equal(res.error?.code, '42501', JSON.stringify(res.error));
  assert.match(res.error.message, /tresor_zwang/);
}

// Resolves with the channel's final status: SUBSCRIBED or CHANNEL_ERROR with its reason.
function join_(client, name, seen) {
  const channel = client
    .channel(name)
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'contacts' }, (p) => seen.push(p));
  return new Promise((resolve) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED' || status === 'CHANNEL_ERROR') resolve({ channel, status, reason: err?.message });
    });
  });
}

let opened;
let closed;
let area;
const password = way();

before(async () => {
  server = await startServer(dataDir, { VELKOR_UNTERNEHMEN_ANLEGEN: 'alle' });
  const res = await fetch(`${server.url}/functions/v1/einladung`, {
    method: 'POST',
    headers: { apikey: server.apikey, 'content-type': 'application/json' },
    body: JSON.stringify({ action: 'annehmen', token: server.ownerToken, passwort: owner.password, name: 'Tina', email: owner.email }),
  });
  assert.equal(res.status, 200);
  opened = await signedInClient();
  closed = await signedInClient();
  const company = await ok(opened.rpc('create_unternehmen', { p_name: 'Tresor GmbH' }));
  area = (await ok(opened.from('workspaces').select('id').eq('unternehmen_id', company.id).single())).id;
  const codes = Array.from({ length: 10 }, way);
  await ok(
    opened.rpc('tresor_einrichten', {
      p_salt: password.salt,
      p_verifier: verifier(password.authKey),
      p_umhuellter_mk: password.wrapped,
      p_kdf: 'argon2id',
      p_kdf_params: { m: 65536, t: 3, p: 1 },
      p_leerlauf_s: 900,
      p_notfall: codes.map((c) => ({ salt: c.salt, verifier: verifier(c.authKey), umhuellter_mk: c.wrapped })),
      p_notschluessel: null,
    }),
  );
});

after(async () => {
  for (const c of [opened, closed]) c?.realtime.disconnect();
  if (server && server.proc.exitCode === null) server.proc.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
});

test('a closed sign-in is refused protected data; the frame and the lock screen answer', async () => {
  assertLocked(await closed.from('contacts').select('id'));
  assertLocked(await closed.from('contacts').insert({ workspace_id: area, first_name: 'Zu' }));
  assertLocked(await closed.rpc('papierkorb', { p_workspace_id: area }));
  // Storage errors keep only the message; the page knows the lock by it.
  const files = await closed.storage.from('documents').list(area);
  assert.equal(files.error?.status, 403);
  assert.match(files.error.message, /tresor_zwang/);
  await ok(closed.from('workspaces').select('id'));
  const [state] = await ok(closed.rpc('tresor_vorbereitung'));
  assert.deepEqual([state.hat_tresor, state.offen, state.codes_offen], [true, false, 10]);
  await ok(opened.from('contacts').select('id'));
});

test('a channel of protected rows is refused while closed and goes quiet when the vault closes', async () => {
  const refused = await join_(closed, 'zu', []);
  assert.equal(refused.status, 'CHANNEL_ERROR');
  assert.match(refused.reason ?? '', /tresor_zwang/);
  await closed.removeChannel(refused.channel);

  const seen = [];
  const live = await join_(opened, 'offen', seen);
  assert.equal(live.status, 'SUBSCRIBED');
  await ok(opened.from('contacts').insert({ workspace_id: area, first_name: 'Erste' }));
  for (let i = 0; i < 250 && seen.length === 0; i++) await sleep(20);
  assert.equal(seen.length, 1);

  await ok(opened.rpc('tresor_sperren'));
  // Written by the other sign-in once it is open: the closed channel must not deliver it.
  const [unlocked] = await ok(
    closed.rpc('tresor_entsperren', {
      p_schluessel_id: (await ok(closed.rpc('tresor_vorbereitung')))[0].schluessel_id,
      p_auth_key: password.authKey,
    }),
  );
  assert.equal(unlocked.ok, true);
  assert.equal(unlocked.umhuellter_mk, password.wrapped);
  await ok(closed.from('contacts').insert({ workspace_id: area, first_name: 'Zweite' }));
  await sleep(500);
  assert.equal(seen.length, 1, 'nothing reaches a closed sign-in');
  await ok(closed.from('contacts').select('id'));
  await opened.removeChannel(live.channel);
});
