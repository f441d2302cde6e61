// Starts the real velkor-server binary (VELKOR_SERVER_BIN) on a data directory with
// a free port and reads what it prints: address, public key and, on a fresh
// directory, the owner's invitation. Shared by the client-library suites.
import { execFileSync, spawn } from 'node:child_process';
import { createHmac, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export const serverBin = process.env.VELKOR_SERVER_BIN;
if (!serverBin) throw new Error('VELKOR_SERVER_BIN nennt den velkor-server, der geprüft wird');

// With VELKOR_TEST_POSTGRES (the address of a test cluster's superuser) every data
// directory gets a fresh PostgreSQL database of its own, kept for later starts on the
// same directory.
const postgresBase = process.env.VELKOR_TEST_POSTGRES;
const postgresDatabases = new Map();

export function postgresFor(dataDir) {
  if (!postgresBase) return undefined;
  if (!postgresDatabases.has(dataDir)) {
    const name = `velkor_${randomBytes(6).toString('hex')}`;
    execFileSync('psql', [postgresBase, '-qXc', `CREATE DATABASE ${name}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    postgresDatabases.set(dataDir, postgresBase.replace(/\/[^/]*$/, `/${name}`));
  }
  return postgresDatabases.get(dataDir);
}

// Resolves with { proc, url, apikey, ownerToken, jwtKey, exited, output() } once the
// server has printed its address and key.
export function startServer(dataDir, env = {}) {
  return new Promise((resolve, reject) => {
    const proc = spawn(serverBin, ['--data', dataDir], {
      env: { ...process.env, VELKOR_PORT: '0', ...(postgresBase ? { VELKOR_DATABASE_URL: postgresFor(dataDir) } : {}), ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    let started = false;
    const exited = new Promise((done) => proc.on('exit', (code, signal) => done({ code, signal })));
    const fail = (e) => {
      if (started) return;
      clearTimeout(timer);
      proc.kill('SIGKILL');
      reject(new Error(`${e.message}\n--- stdout\n${out}\n--- stderr\n${err}`));
    };
    const timer = setTimeout(() => fail(new Error('velkor-server meldet sich nicht')), 20000);
    proc.on('error', fail);
    exited.then(({ code, signal }) => fail(new Error(`velkor-server endete beim Start (${code ?? signal})`)));
    proc.stderr.on('data', (d) => { err += d; });
    proc.stdout.on('data', (d) => {
      out += d;
      const url = out.match(/^Velkor läuft: (http:\/\/\S+)$/m);
      const apikey = out.match(/^Öffentlicher Schlüssel \(apikey\): (\S+)$/m);
      if (started || !url || !apikey) return;
      started = true;
      clearTimeout(timer);
      const invite = out.match(/einladung=(\S+)$/m);
      // The signing key is stored as hex text; the key itself is the decoded bytes.
      const jwtKey = Buffer.from(readFileSync(join(dataDir, 'secrets', 'jwt.key'), 'utf8').trim(), 'hex');
      resolve({ proc, url: url[1], apikey: apikey[1], ownerToken: invite?.[1], jwtKey, exited, output: () => out + err });
    });
  });
}

// An access token the installation's own tools could make with its key: no session,
// so it only serves suites that are not about sign-in.
export function keyToken(jwtKey, sub, seconds = 3600) {
  const b64url = (v) => Buffer.from(JSON.stringify(v)).toString('base64url');
  const head = b64url({ alg: 'HS256', typ: 'JWT' });
  const body = b64url({ sub, role: 'authenticated', aal: 'aal1', exp: Math.floor(Date.now() / 1000) + seconds });
  return `${head}.${body}.${createHmac('sha256', jwtKey).update(`${head}.${body}`).digest('base64url')}`;
}
