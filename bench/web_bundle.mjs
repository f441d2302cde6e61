// First load of the built interface: the JavaScript and CSS that index.html pulls in
// before any view is opened (entry script, its preloaded chunks, style sheets), as
// gzip bytes. Lazy view chunks are listed apart. Exits 1 when the first load passes
// the budget (250 KB gzip), so CTest keeps it there.
//   node bench/web_bundle.mjs [web/dist]
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const kBudget = 250 * 1024;
const dist = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'dist'));
const html = readFileSync(join(dist, 'index.html'), 'utf8');

const initial = new Set();
for (const m of html.matchAll(/<(?:script|link)\b[^>]*?(?:src|href)="\/?(assets\/[^"]+\.(?:js|css))"/g)) initial.add(m[1]);
// Static imports of the entry load at once as well, even when not preloaded.
const queue = [...initial].filter((f) => f.endsWith('.js'));
while (queue.length) {
  const file = queue.pop();
  const code = readFileSync(join(dist, file), 'utf8');
  for (const m of code.matchAll(/(?:^|[;}\n])\s*import\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+\.js)["']/g)) {
    const dep = `assets/${m[1]}`;
    if (!initial.has(dep)) {
      initial.add(dep);
      queue.push(dep);
    }
  }
}

const gz = (file) => gzipSync(readFileSync(join(dist, file)), { level: 9 }).length;
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
let js = 0;
let css = 0;
console.log('Erster Aufruf (gzip):');
for (const f of [...initial].sort()) {
  const size = gz(f);
  if (f.endsWith('.css')) css += size;
  else js += size;
  console.log(`  ${f.padEnd(48)} ${kb(size).padStart(10)}`);
}
console.log(`  JavaScript ${kb(js)}, CSS ${kb(css)}, zusammen ${kb(js + css)} (Grenze ${kb(kBudget)})`);
const lazy = readdirSync(join(dist, 'assets')).filter((f) => f.endsWith('.js') && !initial.has(`assets/${f}`));
if (lazy.length) {
  console.log('Später geladen (gzip):');
  for (const f of lazy.sort()) console.log(`  assets/${f.padEnd(41)} ${kb(gz(`assets/${f}`)).padStart(10)}`);
}
if (js + css > kBudget) {
  console.error(`Der erste Aufruf ist ${kb(js + css)} groß, erlaubt sind ${kb(kBudget)}.`);
  process.exit(1);
}
