// One `ai` call through the server beside the same request sent with curl straight to
// the stand-in provider, alternating in one run: what the server adds (rights, key
// decryption, budget reservation and booking, the stream read) at p50 and p99.
//   node bench/ai_call_bench.mjs build/server/velkor-server [calls]
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [bin, countText] = process.argv.slice(2);
if (!bin) throw new Error('Aufruf: node bench/ai_call_bench.mjs PFAD/velkor-server [ANZAHL]');
process.env.VELKOR_SERVER_BIN = bin;
const { keyToken, startServer } = await import('../server/tests/conformance/server.mjs');
const calls = Number(countText ?? 200);

// The stand-in runs in a process of its own.
const fakeProc = spawn(process.execPath, [new URL('../tools/fakes/ai-provider.mjs', import.meta.url).pathname], { stdio: ['ignore', 'pipe', 'inherit'] });
const fake = await new Promise((resolve) => {
  let out = '';
  fakeProc.stdout.on('data', (d) => {
    out += d;
    if (out.includes('\n')) resolve(JSON.parse(out.split('\n')[0]));
  });
});
const dir = mkdtempSync(join(tmpdir(), 'velkor-ai-bench-'));
const server = await startServer(dir, { VELKOR_KI_ADRESSE_OPENAI: fake.url, VELKOR_UNTERNEHMEN_ANLEGEN: 'alle' });
const user = '0b000000-0000-4000-8000-000000000001';
const token = keyToken(server.jwtKey, user);
const headers = { apikey: server.apikey, authorization: `Bearer ${token}`, 'content-type': 'application/json' };
const post = async (path, body) => {
  const r = await fetch(`${server.url}${path}`, { method: 'POST', headers, body: JSON.stringify(body) });
  const text = await r.text();
  if (!r.ok) throw new Error(`${path}: ${r.status} ${text}`);
  return JSON.parse(text);
};

try {
  await post('/rest/v1/rpc/create_unternehmen', { p_name: 'Bank' });
  const areas = await (await fetch(`${server.url}/rest/v1/workspaces?select=id`, { headers })).json();
  const area = areas[0].id;
  await post('/functions/v1/ai-keys', { workspace_id: area, provider: 'openai', secret: 'test-bench-abcd' });
  const request = { workspace_id: area, module: 'assistant', task: 'chat', messages: [{ role: 'user', content: 'Sag Hallo.' }] };
  const direct = {
    model: 'gpt-4o-mini', max_tokens: 1024, stream: true, stream_options: { include_usage: true },
    messages: [{ role: 'user', content: 'Sag Hallo.' }],
  };
  // curl runs without blocking this process: the server's output comes through a pipe
  // that must keep being read, else the server waits on a full pipe.
  const run = promisify(execFile);
  const curl = async (url, hdrs, body) =>
    Number((await run('curl', ['-s', '--max-time', '60', '-o', '/dev/null', '-w', '%{time_total}', '-X', 'POST', url, ...hdrs.flatMap((h) => ['-H', h]),
      '--data-binary', JSON.stringify(body)])).stdout) * 1000;
  const through = [];
  const straight = [];
  for (let i = 0; i < calls; i++) {
    if (process.env.AI_BENCH_DEBUG) console.error(i, new Date().toISOString());
    through.push(await curl(`${server.url}/functions/v1/ai`, [`apikey: ${server.apikey}`, `authorization: Bearer ${token}`,
      'content-type: application/json'], request));
    straight.push(await curl(`${fake.url}/v1/chat/completions`, ['authorization: Bearer test-bench-abcd',
      'content-type: application/json', 'x-velkor-aufgabe: assistant/chat'], direct));
  }
  const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))];
  for (const p of [50, 99]) {
    const a = pct(through, p);
    const b = pct(straight, p);
    console.log(`p${p}: über den Server ${a.toFixed(2)} ms, direkt ${b.toFixed(2)} ms, Verhältnis ${(a / b).toFixed(2)}`);
  }
} finally {
  server.proc.kill('SIGTERM');
  await server.exited;
  fakeProc.kill('SIGTERM');
  rmSync(dir, { recursive: true, force: true });
}
