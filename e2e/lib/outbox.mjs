// Mails the server wrote to its outbox (no SMTP configured): the newest to an address
// and the first link of its text part.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export function lastLinkTo(dataDir, address) {
  const dir = join(dataDir, 'outbox');
  for (const f of readdirSync(dir).sort().reverse()) {
    const raw = readFileSync(join(dir, f), 'utf8');
    if (!raw.includes(`To: <${address}>`)) continue;
    const part = raw.split('Content-Type: text/plain; charset=utf-8')[1].split('\r\n\r\n')[1].split('--')[0];
    return Buffer.from(part.replace(/\s+/g, ''), 'base64').toString('utf8').match(/https?:\/\/\S+/)[0];
  }
  throw new Error(`keine Mail an ${address}`);
}
