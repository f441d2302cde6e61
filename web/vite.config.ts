/// <reference types="vitest/config" />
import { execSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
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

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // `@/` is `src/`; tsconfig.json names the same in `paths`, Vitest takes it from here.
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  define: {
    __VELKOR_VERSION__: JSON.stringify(pkg.version),
    __VELKOR_BUILD__: JSON.stringify(buildMark()),
    __VELKOR_BUILT_AT__: JSON.stringify(new Date().toISOString()),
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
