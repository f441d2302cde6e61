// Live change feed and file storage under load, against the real velkor-server:
//   1. 200 WebSocket clients subscribe to one table; 1 000 inserts through /rest, one
//      after the other. Latency from sending the insert to each delivery (p50, p99),
//      and the server's CPU time per delivered change (from /proc).
//   2. Upload and download of a 20 MB file, against `cp` of the same file.
//   node bench/feed_storage_bench.mjs build/server/velkor-server
// Uses the `ws` package of server/tests/conformance (tools/install-deps --test).
import { execFileSync, spawn } from 'node:child_process';
import { createHmac, randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../server/tests/conformance/package.json', import.meta.url));
const WebSocket = require('ws');

const serverBin = process.argv[2] ?? 'build/server/velkor-server';
const SUBSCRIBERS = 200;
const INSERTS = 1000;
const dataDir = mkdtempSync(join(tmpdir(), 'velkor-bench-'));

const proc = spawn(serverBin, ['--data', dataDir], {
  env: { ...process.env, VELKOR_PORT: '0', VELKOR_UNTERNEHMEN_ANLEGEN: 'alle', VELKOR_MAX_FILE_MIB: '25' },
  stdio: ['ignore', 'pipe', 'ignore'],
});
let out = '';
await new Promise((resolve) => proc.stdout.on('data', (d) => { out += d; if (/apikey\): \S+/.test(out)) resolve(); }));
const url = out.match(/Velkor läuft: (\S+)/)[1];
const apikey = out.match(/apikey\): (\S+)/)[1];
const jwtKey = Buffer.from(readFileSync(join(dataDir, 'secrets', 'jwt.key'), 'utf8').trim(), 'hex');
const b64 = (v) => Buffer.from(JSON.stringify(v)).toString('base64url');
const user = randomUUID();
const head = b64({ alg: 'HS256', typ: 'JWT' });
const body = b64({ sub: user, role: 'authenticated', exp: Math.floor(Date.now() / 1000) + 3600 });
const token = `${head}.${body}.${createHmac('sha256', jwtKey).update(`${head}.${body}`).digest('base64url')}`;
const headers = { apikey, authorization: `Bearer ${token}`, 'content-type': 'application/json' };

const post = async (path, payload) => {
  const res = await fetch(url + path, { method: 'POST', headers, body: JSON.stringify(payload) });
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
  return res.json();
};
await post('/rest/v1/rpc/create_unternehmen', { p_name: 'Bench' });
const area = (await (await fetch(`${url}/rest/v1/workspaces?select=id`, { headers })).json())[0].id;

const cpuTicks = () => {
  const f = readFileSync(`/proc/${proc.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(f[11]) + Number(f[12]);  // utime + stime
};
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

// --- 1. change feed
const sentAt = new Map();
const latencies = [];
let delivered = 0;
const sockets = [];
await Promise.all(Array.from({ length: SUBSCRIBERS }, (_, i) => new Promise((resolve, reject) => {
  const ws = new WebSocket(`${url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${apikey}&vsn=2.0.0`);
  sockets.push(ws);
  ws.on('open', () => ws.send(JSON.stringify(['1', '1', `realtime:b${i}`, 'phx_join', {
    config: { postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'roles' }] }, access_token: token }])));
  ws.on('message', (d) => {
    const [, ref, , event, payload] = JSON.parse(d.toString());
    if (event === 'phx_reply' && ref === '1') return payload.status === 'ok' ? resolve() : reject(payload);
    if (event !== 'postgres_changes') return;
    latencies.push(performance.now() - sentAt.get(payload.data.record.key));
    delivered += 1;
  });
  ws.on('error', reject);
})));

const cpuBefore = cpuTicks();
const started = performance.now();
for (let i = 0; i < INSERTS; ++i) {
  const key = `k${i}`;
  sentAt.set(key, performance.now());
  const res = await fetch(`${url}/rest/v1/roles`, { method: 'POST', headers,
    body: JSON.stringify({ key, name: `Rolle ${i}`, workspace_id: area }) });
  if (res.status !== 201) throw new Error(`insert ${i}: ${res.status}`);
}
while (delivered < SUBSCRIBERS * INSERTS && performance.now() - started < 120000)
  await new Promise((r) => setTimeout(r, 20));
const elapsed = performance.now() - started;
const cpuSeconds = (cpuTicks() - cpuBefore) / ticksPerSecond;
for (const ws of sockets) ws.close();
console.log(`feed: ${SUBSCRIBERS} subscribers, ${INSERTS} inserts, ${delivered} deliveries in ${(elapsed / 1000).toFixed(1)} s`);
console.log(`feed: insert sent → delivered p50 ${quantile(latencies, 0.5).toFixed(1)} ms, ` +
            `p99 ${quantile(latencies, 0.99).toFixed(1)} ms`);
console.log(`feed: server CPU ${cpuSeconds.toFixed(2)} s in all (inserts included), ` +
            `${(cpuSeconds * 1e6 / delivered).toFixed(1)} µs per delivered change`);

// --- 2. 20 MB file, through the server and with cp
const file = join(dataDir, 'gross.bin');
writeFileSync(file, randomBytes(20 * 1000 * 1000));
const bytes = readFileSync(file);
const up = [], down = [], copy = [];
for (let i = 0; i < 5; ++i) {
  const key = `${area}/${randomUUID().slice(0, 8)}-gross.bin`;
  let t = performance.now();
  const res = await fetch(`${url}/storage/v1/object/documents/${key}`, { method: 'POST',
    headers: { ...headers, 'content-type': 'application/octet-stream' }, body: bytes });
  if (!res.ok) throw new Error(`upload: ${res.status} ${await res.text()}`);
  up.push(performance.now() - t);
  t = performance.now();
  const got = Buffer.from(await (await fetch(`${url}/storage/v1/object/documents/${key}`, { headers })).arrayBuffer());
  down.push(performance.now() - t);
  if (!got.equals(bytes)) throw new Error('download differs');
  t = performance.now();
  execFileSync('cp', [file, join(dataDir, `kopie${i}.bin`)]);
  copy.push(performance.now() - t);
}
const med = (xs) => quantile(xs, 0.5);
console.log(`file 20 MB: upload ${med(up).toFixed(0)} ms, download ${med(down).toFixed(0)} ms, cp ${med(copy).toFixed(0)} ms`);
console.log(`file 20 MB: upload/cp ${(med(up) / med(copy)).toFixed(1)}×, download/cp ${(med(down) / med(copy)).toFixed(1)}×`);

proc.kill('SIGTERM');
rmSync(dataDir, { recursive: true, force: true });
process.exit(0);
