// The sign-in service as the web interface reaches it: the real velkor-server binary
// on a fresh data directory, its mails in the outbox, and the client library's auth
// client for every flow (password, refresh, sign-out, recovery, e-mail change, PKCE).
//   VELKOR_SERVER_BIN=build-dev/server/velkor-server node --test auth.mjs
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startCaptchaFake } from '../../../tools/fakes/captcha.mjs';
import { startSmtpFake } from '../../../tools/fakes/smtp.mjs';
import { startServer } from './server.mjs';

const { createClient } = await import('@supabase/supabase-js');

const dataDir = mkdtempSync(join(tmpdir(), 'velkor-auth-'));
let server;

class NoWebSocket { constructor() { throw new Error('keine Echtzeit in dieser Suite'); } }

// A client as the interface builds it, with its own in-memory sign-in store.
function client(options = {}) {
  return createClient(server.url, server.apikey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, ...options },
    realtime: { transport: NoWebSocket },
  });
}

async function fn(name, body, token, target = server) {
  const headers = { apikey: target.apikey, 'content-type': 'application/json' };
  if (token) headers.authorization = 'Bearer ' + token;
  const res = await fetch(`${target.url}/functions/v1/${name}`, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
}

// The newest mail to an address, with the first link of its text part.
function lastMailTo(address) {
  const dir = join(dataDir, 'outbox');
  const files = readdirSync(dir).sort();
  for (const f of files.reverse()) {
    const raw = readFileSync(join(dir, f), 'utf8');
    if (!raw.includes(`To: <${address}>`)) continue;
    const part = raw.split('Content-Type: text/plain; charset=utf-8')[1].split('\r\n\r\n')[1].split('--')[0];
    const text = Buffer.from(part.replace(/\s+/g, ''), 'base64').toString('utf8');
    return { raw, text, link: text.match(/https?:\/\/\S+/)[0] };
  }
  throw new Error('keine Mail an ' + address);
}

const owner = { email: 'inhaberin@example.de', password: 'Lange-Passwort-7x' };

before(async () => {
  server = await startServer(dataDir);
  const info = await fn('einladung', { action: 'info', token: server.ownerToken });
  assert.equal(info.body.valid, true);
  assert.equal(info.body.email, undefined);  // the owner types the address
  const accepted = await fn('einladung', { action: 'annehmen', token: server.ownerToken, passwort: owner.password,
    name: 'Ines Inhaberin', email: 'Inhaberin@Example.de' });
  assert.deepEqual(accepted.body, { hatte_konto: false, email: owner.email });
});

after(async () => {
  server?.proc.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
});

describe('invitations', () => {
  test('an invitation is single use and a wrong token is no invitation', async () => {
    const again = await fn('einladung', { action: 'annehmen', token: server.ownerToken, passwort: 'x'.repeat(12), name: 'X', email: 'x@example.de' });
    assert.equal(again.status, 400);
    assert.equal(again.body.error, 'Diese Einladung wurde bereits angenommen. Bitte melde dich einfach an.');
    const info = await fn('einladung', { action: 'info', token: server.ownerToken });
    assert.deepEqual([info.body.valid, info.body.accepted], [false, true]);
    const unknown = await fn('einladung', { action: 'info', token: 'erfunden' });
    assert.deepEqual([unknown.body.valid, unknown.body.accepted, unknown.body.expired], [false, false, false]);
  });
});

describe('password sign-in, refresh and sign-out', () => {
  test('anmelden answers a session, "ungueltig" alike for wrong passwords and unknown accounts', async () => {
    const ok = await fn('anmelden', { email: owner.email, passwort: owner.password });
    assert.equal(ok.status, 200);
    assert.ok(ok.body.sitzung.access_token && ok.body.sitzung.refresh_token);
    const wrong = await fn('anmelden', { email: owner.email, passwort: 'falsch-falsch-1' });
    const nobody = await fn('anmelden', { email: 'niemand@example.de', passwort: 'falsch-falsch-1' });
    assert.deepEqual([wrong.status, wrong.body], [400, { error: 'ungueltig' }]);
    assert.deepEqual([nobody.status, nobody.body], [400, { error: 'ungueltig' }]);
    // The tokens sign the interface in, as setSession does after anmelden.
    const c = client();
    const { error } = await c.auth.setSession(ok.body.sitzung);
    assert.equal(error, null);
    assert.equal((await c.auth.getUser()).data.user.email, owner.email);
  });

  test('signInWithPassword, refresh with rotation, reuse ends the session', async () => {
    const c = client();
    const { data, error } = await c.auth.signInWithPassword(owner);
    assert.equal(error, null);
    assert.equal(data.user.user_metadata.full_name, 'Ines Inhaberin');
    const firstRefresh = data.session.refresh_token;
    const refreshed = await c.auth.refreshSession();
    assert.equal(refreshed.error, null);
    assert.notEqual(refreshed.data.session.refresh_token, firstRefresh);
    // Someone replays the old refresh token: the whole session ends.
    const thief = await fetch(`${server.url}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST', headers: { apikey: server.apikey, 'content-type': 'application/json' },
      body: JSON.stringify({ refresh_token: firstRefresh }) });
    assert.equal(thief.status, 400);
    assert.equal((await thief.json()).code, 'refresh_token_already_used');
    // Its access token stops working at once, for the tables as for the account.
    const rest = await fetch(`${server.url}/rest/v1/workspaces`, {
      headers: { apikey: server.apikey, authorization: 'Bearer ' + refreshed.data.session.access_token } });
    assert.equal(rest.status, 401);
    assert.equal((await rest.json()).code, 'PGRST301');
    const { error: after } = await c.auth.getUser();
    assert.ok(after, 'the session should have ended');
  });

  test('sign-out local ends one session, global ends all', async () => {
    const a = client();
    const b = client();
    await a.auth.signInWithPassword(owner);
    await b.auth.signInWithPassword(owner);
    assert.equal((await a.auth.signOut({ scope: 'local' })).error, null);
    assert.equal((await b.auth.getUser()).error, null);
    const c = client();
    await c.auth.signInWithPassword(owner);
    assert.equal((await c.auth.signOut({ scope: 'global' })).error, null);
    const { error } = await b.auth.getUser();
    assert.equal(error?.name, 'AuthSessionMissingError');
  });

  test('wrong audience and forged tokens are refused', async () => {
    const c = client();
    const { data } = await c.auth.signInWithPassword(owner);
    const [head, body] = data.session.access_token.split('.');
    const claims = JSON.parse(Buffer.from(body, 'base64url').toString());
    const forged = `${head}.${Buffer.from(JSON.stringify({ ...claims, aud: 'andere' })).toString('base64url')}.${data.session.access_token.split('.')[2]}`;
    const res = await fetch(`${server.url}/auth/v1/user`, { headers: { apikey: server.apikey, authorization: 'Bearer ' + forged } });
    assert.equal(res.status, 401);
    assert.equal((await res.json()).code, 'bad_jwt');
  });

  test('sitzung_beenden ends only the caller\'s own sessions', async () => {
    const mine = client();
    const { data } = await mine.auth.signInWithPassword(owner);
    const sid = JSON.parse(Buffer.from(data.session.access_token.split('.')[1], 'base64url').toString()).session_id;
    const other = client();
    await other.auth.signInWithPassword(owner);
    assert.equal((await other.rpc('sitzung_beenden', { p_session_id: sid })).data, true);
    assert.ok((await mine.auth.getUser()).error);
    assert.equal((await other.rpc('sitzung_beenden', { p_session_id: '00000000-0000-4000-8000-00000000abcd' })).data, false);
    assert.equal((await other.rpc('darf_unternehmen_anlegen')).data, true);  // the installation's owner
    assert.equal((await other.rpc('konto_gesperrt')).data, false);
  });
});

describe('recovery and e-mail change by mail', () => {
  test('a recovery link raises PASSWORD_RECOVERY and sets a new password (PKCE)', async () => {
    const c = client({ flowType: 'pkce' });
    const events = [];
    c.auth.onAuthStateChange((event) => events.push(event));
    const redirectTo = `${server.url}/neues-passwort`;
    assert.equal((await c.auth.resetPasswordForEmail(owner.email, { redirectTo })).error, null);
    const mail = lastMailTo(owner.email);
    assert.match(mail.raw, /Subject: =\?UTF-8\?B\?/);  // German subject, encoded
    const res = await fetch(mail.link, { redirect: 'manual' });
    assert.equal(res.status, 303);
    const location = new URL(res.headers.get('location'));
    assert.equal(location.origin + location.pathname, redirectTo);
    const { error } = await c.auth.exchangeCodeForSession(location.searchParams.get('code'));
    assert.equal(error, null);
    assert.ok(events.includes('PASSWORD_RECOVERY'), events.join(','));
    assert.equal((await c.auth.updateUser({ password: owner.password })).error?.code, 'same_password');
    owner.password = 'Neues-Passwort-8y';
    assert.equal((await c.auth.updateUser({ password: owner.password })).error, null);
    // The link works once only.
    const replay = await fetch(mail.link, { redirect: 'manual' });
    assert.match(replay.headers.get('location'), /error_code=otp_expired/);
    assert.equal((await client().auth.signInWithPassword(owner)).error, null);
  });

  test('recovery for an unknown address answers the same and sends nothing; foreign redirects fall back', async () => {
    const before = readdirSync(join(dataDir, 'outbox')).length;
    assert.equal((await client().auth.resetPasswordForEmail('niemand@example.de')).error, null);
    assert.equal(readdirSync(join(dataDir, 'outbox')).length, before);
    await client().auth.resetPasswordForEmail(owner.email, { redirectTo: 'https://boese.example/fang' });
    const res = await fetch(lastMailTo(owner.email).link, { redirect: 'manual' });
    assert.ok(res.headers.get('location').startsWith(server.url + '#access_token='));
  });

  test('an e-mail change waits for the confirmation link sent to the new address', async () => {
    const c = client();
    await c.auth.signInWithPassword(owner);
    const { data, error } = await c.auth.updateUser({ email: 'Neu@Example.de' });
    assert.equal(error, null);
    assert.equal(data.user.email, owner.email);  // unchanged until confirmed
    assert.equal(data.user.new_email, 'neu@example.de');
    const res = await fetch(lastMailTo('neu@example.de').link, { redirect: 'manual' });
    assert.equal(res.status, 303);
    assert.equal((await c.auth.getUser()).data.user.email, 'neu@example.de');
    owner.email = 'neu@example.de';
    assert.equal((await client().auth.signInWithPassword(owner)).error, null);
  });
});

describe('lockout', () => {
  test('repeated failures lock the account for every way in', async () => {
    const victim = { email: owner.email, password: 'falsch-falsch-2' };
    let last;
    for (let i = 0; i < 5; i++) last = await fn('anmelden', { email: victim.email, passwort: victim.password });
    assert.equal(last.status, 429);
    assert.equal(last.body.error, 'gesperrt');
    assert.ok(last.body.wartesekunden > 0 && last.body.wartesekunden <= 60);
    // Even the right password waits, and the token endpoint gives no way around it.
    const right = await fn('anmelden', { email: owner.email, passwort: owner.password });
    assert.equal(right.body.error, 'gesperrt');
    const { error } = await client().auth.signInWithPassword(owner);
    assert.equal(error?.status, 429);
  });
});

describe('captcha', () => {
  test('with a secret set, anmelden needs a token the verify service accepts', async () => {
    const fake = await startCaptchaFake();
    const dir = mkdtempSync(join(tmpdir(), 'velkor-captcha-'));
    const guarded = await startServer(dir, { VELKOR_CAPTCHA_SECRET: 'geheim', VELKOR_CAPTCHA_VERIFY_URL: fake.url });
    try {
      const email = 'chefin@example.de';
      await fn('einladung', { action: 'annehmen', token: guarded.ownerToken, passwort: 'Lange-Passwort-7x', name: 'C', email }, null, guarded);
      const cases = [
        [undefined, 400],
        ['problem:300030', 400],
        ['falsch', 400],
        ['gut', 200],
      ];
      for (const [turnstile, status] of cases) {
        const r = await fn('anmelden', { email, passwort: 'Lange-Passwort-7x', turnstile }, null, guarded);
        assert.equal(r.status, status, `${turnstile}: ${JSON.stringify(r.body)}`);
        if (status !== 200) assert.ok(r.body.error && r.body.error !== 'ungueltig', r.body.error);
      }
      assert.equal(fake.state.requests.at(-1).secret, 'geheim');
      fake.state.broken = true;
      const down = await fn('anmelden', { email, passwort: 'Lange-Passwort-7x', turnstile: 'gut' }, null, guarded);
      assert.equal(down.status, 503);
      assert.equal(down.body.error, 'Die Bot-Prüfung ist gerade nicht erreichbar. Bitte später erneut versuchen.');
    } finally {
      guarded.proc.kill('SIGTERM');
      fake.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('mail server', () => {
  test('with SMTP settings, mails go to the mail server instead of the outbox', async () => {
    const smtp = await startSmtpFake();
    const dir = mkdtempSync(join(tmpdir(), 'velkor-smtp-'));
    const mailing = await startServer(dir, {
      VELKOR_SMTP_HOST: smtp.host, VELKOR_SMTP_PORT: String(smtp.port), VELKOR_SMTP_TLS: 'none',
      VELKOR_MAIL_FROM: 'system@velkor.test' });
    try {
      const email = 'chef@example.de';
      await fn('einladung', { action: 'annehmen', token: mailing.ownerToken, passwort: 'Lange-Passwort-7x', name: 'C', email }, null, mailing);
      const c = createClient(mailing.url, mailing.apikey, { auth: { persistSession: false, autoRefreshToken: false }, realtime: { transport: NoWebSocket } });
      assert.equal((await c.auth.resetPasswordForEmail(email)).error, null);
      assert.equal(smtp.messages.length, 1);
      const [message] = smtp.messages;
      assert.equal(message.from, '<system@velkor.test>');
      assert.deepEqual(message.to, ['<chef@example.de>']);
      assert.match(message.data, /Content-Type: multipart\/alternative/);
      assert.deepEqual(readdirSync(dir).filter((f) => f === 'outbox'), []);
    } finally {
      mailing.proc.kill('SIGTERM');
      smtp.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
