/// <reference types="vitest/config" />
import { execSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as { version: string };

// The build mark is the short commit; a tree outside git (a source package) says "lokal".
function buildMark(): string {
  try {
    return execSync('git rev-parse --short HEAD', { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
  } catch {
    return 'lokal';
  }
}

// The data level this build is made for: the highest migration beside it ("0009"). The
// desktop program compares it with the server's `schema_stand`; without the folder (a
// source package of the interface alone) there is nothing to compare, "0000".
function dataLevel(): string {
  try {
    const numbers = readdirSync(new URL('../server/migrations/', import.meta.url))
      .map((f) => /^(\d{4})_.*\.sql$/.exec(f)?.[1])
      .filter((n): n is string => n !== undefined);
    return numbers.sort().at(-1) ?? '0000';
  } catch {
    return '0000';
  }
}

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // `@/` is `src/`; tsconfig.json names the same in `paths`, Vitest takes it from here.
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  define: {
    __VELKOR_VERSION__: JSON.stringify(pkg.version),
    __VELKOR_BUILD__: JSON.stringify(buildMark()),
    __VELKOR_BUILT_AT__: JSON.stringify(new Date().toISOString()),
    __VELKOR_DATA_LEVEL__: JSON.stringify(dataLevel()),
  },
  // The interface takes the module table from common/cases, outside its own folder.
  server: { fs: { allow: ['.', '../common/cases'] } },
  build: {
    target: 'es2022',
    // The first load stays small: views are lazy chunks, libraries their own files.
    chunkSizeWarningLimit: 400,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // Libraries in chunks of their own: they change less often than our code.
        codeSplitting: {
          groups: [
            { name: 'react', test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: 'backend', test: /node_modules[\\/](@supabase|tslib|iceberg-js)/ },
            { name: 'query', test: /node_modules[\\/]@tanstack[\\/]/ },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'lint/**/*.test.js'],
    setupFiles: ['src/testSetup.ts'],
    restoreMocks: true,
  },
});
