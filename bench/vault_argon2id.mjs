// The master password's derivation (Argon2id, m 65536 KiB, t 3, p 1, 64 bytes) as people
// wait for it at every unlock: in Debian's Chromium through the page's libsodium build
// (WebAssembly), against native libsodium's crypto_pwhash on the same machine in the
// same run. Prints the medians and the ratio.
//   node bench/vault_argon2id.mjs [runs]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const runs = Number(process.argv[2] ?? 5);
const root = new URL('..', import.meta.url).pathname;
const require = createRequire(join(root, 'e2e/package.json'));
const { chromium } = require('playwright-core');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function native() {
  const dir = mkdtempSync(join(tmpdir(), 'velkor-argon-'));
  try {
    writeFileSync(
      join(dir, 'a.c'),
      `#include <sodium.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  unsigned char out[64], salt[16] = {0};
  for (int i = 0; i < atoi(argv[1]); i++) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    if (crypto_pwhash(out, 64, "Korrekt Pferd Batterie", 22, salt, 3, 65536ull * 1024, crypto_pwhash_ALG_ARGON2ID13)) return 2;
    clock_gettime(CLOCK_MONOTONIC, &b);
    printf("%f\\n", (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
  }
  return 0;
}`,
    );
    execFileSync('cc', ['-O2', '-include', 'stdlib.h', join(dir, 'a.c'), '-o', join(dir, 'a'), '-lsodium']);
    return execFileSync(join(dir, 'a'), [String(runs)], { encoding: 'utf8' }).trim().split('\n').map(Number);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function browser() {
  const files = {
    '/wrappers.mjs': join(root, 'web/node_modules/libsodium-wrappers-sumo/dist/modules-sumo-esm/libsodium-wrappers.mjs'),
    '/sodium.mjs': join(root, 'web/node_modules/libsodium-sumo/dist/modules-sumo-esm/libsodium-sumo.mjs'),
  };
  const b = await chromium.launch({ executablePath: process.env.VELKOR_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
  try {
    const page = await b.newPage();
    await page.route('http://bench.velkor.invalid/**', (route) => {
      const path = new URL(route.request().url()).pathname;
      if (files[path]) return route.fulfill({ body: readFileSync(files[path]), contentType: 'text/javascript' });
      return route.fulfill({ body: '<!doctype html><script type="importmap">{"imports":{"libsodium-sumo":"/sodium.mjs"}}</script>', contentType: 'text/html' });
    });
    await page.goto('http://bench.velkor.invalid/');
    return await page.evaluate(async (n) => {
      const { default: sodium } = await import('/wrappers.mjs');
      await sodium.ready;
      const times = [];
      for (let i = 0; i < n; i++) {
        const t = performance.now();
        sodium.crypto_pwhash(64, 'Korrekt Pferd Batterie', new Uint8Array(16), 3, 65536 * 1024, sodium.crypto_pwhash_ALG_ARGON2ID13);
        times.push(performance.now() - t);
      }
      return times;
    }, runs);
  } finally {
    await b.close();
  }
}

const n = median(native());
const c = median(await browser());
console.log(`Argon2id m=64 MiB t=3 p=1, Median aus ${runs} Läufen`);
console.log(`  libsodium nativ:            ${n.toFixed(0)} ms`);
console.log(`  Chromium (libsodium.js):    ${c.toFixed(0)} ms  (${(c / n).toFixed(2)} × nativ)`);
