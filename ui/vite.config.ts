import { defineConfig } from 'vite';
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));

// Every route is also its own start document, so a window opened on "editor.html" shows
// the editor at once without client-side routing.
const pages = ['index', 'overlay', 'editor', 'pin', 'history', 'settings'];

export default defineConfig({
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: Object.fromEntries(pages.map((p) => [p, resolve(here, `${p}.html`)])),
    },
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'tests/pages/**'],
    environment: 'node',
  },
} as any);
