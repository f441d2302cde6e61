// A real velkor-server on a fresh data directory and a free port, serving the built
// interface. VELKOR_SERVER_BIN names the binary, VELKOR_WEB_DIR the built web/dist.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * `env` adds settings of the installation (VELKOR_…). `dataDir` starts on the data of an
 * earlier server (stopped with `stop({ keepData: true })`), e.g. with its clock moved on.
 */
export async function startServer(env = {}, { dataDir: reuse } = {}) {
  const bin = process.env.VELKOR_SERVER_BIN;
  const webDir = process.env.VELKOR_WEB_DIR;
  if (!bin || !webDir) throw new Error('VELKOR_SERVER_BIN und VELKOR_WEB_DIR müssen gesetzt sein');
  const dataDir = reuse ?? mkdtempSync(join(tmpdir(), 'velkor-e2e-'));
  const proc = spawn(bin, ['--data', dataDir], {
    env: { ...process.env, VELKOR_PORT: '0', VELKOR_WEB_DIR: webDir, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  proc.stderr.on('data', (d) => (err += d));
  const started = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`velkor-server meldet sich nicht\n${out}\n${err}`)), 20000);
    proc.on('exit', (code) => reject(new Error(`velkor-server endete beim Start (${code})\n${out}\n${err}`)));
    proc.stdout.on('data', (d) => {
      out += d;
      const url = out.match(/^Velkor läuft: (http:\/\/\S+)$/m);
      const apikey = out.match(/^Öffentlicher Schlüssel \(apikey\): (\S+)$/m);
      if (url && apikey) {
        clearTimeout(timer);
        resolve({ url: url[1], apikey: apikey[1] });
      }
    });
  });
  return {
    ...started,
    dataDir,
    output: () => out + err,
    async stop({ keepData = false } = {}) {
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
        if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
      }
      if (!keepData) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
