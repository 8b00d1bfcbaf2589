import { defineConfig } from 'vitest/config';

// Page tests: the built pages (ui/dist) in Debian's Chromium, driven by playwright-core, each
// page talking to an in-browser fake core instead of the real program.
export default defineConfig({
  test: {
    include: ['tests/pages/**/*.test.ts'],
    globalSetup: ['tests/pages/global-setup.ts'],
    testTimeout: 30000,
    hookTimeout: 30000,
    fileParallelism: false,
    // A busy machine can take seconds for a first render: polls wait long enough for it.
    expect: { poll: { timeout: 10000 } },
  },
});
