// Shared helpers for page tests: one Chromium per test file, pages opened with a fake core.
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, inject } from 'vitest';

export const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/**
 * One Chromium for the calling test file, started before its tests and closed after them; every
 * page a test opened is closed when the test ends. Returns the way to reach the browser.
 */
export function useBrowser(): () => Browser {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser.close();
  });
  afterEach(async () => {
    await Promise.all(browser.contexts().map((context) => context.close()));
  });
  return () => browser;
}

/**
 * A fake core for one page: `handlers` maps command names to functions (name, args) => result;
 * a handler that throws a string rejects the call with that text. Unknown commands reject with
 * a text naming them. Every call is recorded in window.__calls as {name, args}.
 * Events are sent with emit(page, name, payload).
 */
export interface FakeOptions {
  label: string;
  /** Source of an object literal: { get_settings: (args) => ({...}), ... } evaluated in the page. */
  handlers: string;
  viewport?: { width: number; height: number };
  deviceScaleFactor?: number;
  /** Script source run in the page before its own scripts, after the fake core is installed. */
  initScript?: string;
}

export async function openPage(browser: Browser, path: string, opts: FakeOptions): Promise<Page> {
  const context = await browser.newContext({
    viewport: opts.viewport ?? { width: 800, height: 600 },
    deviceScaleFactor: opts.deviceScaleFactor ?? 1,
  });
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`[page console] ${m.text()}`);
  });
  page.on('pageerror', (e) => console.log(`[page error] ${e.message}`));
  await page.addInitScript(
    `(() => {
      const handlers = (${opts.handlers});
      window.__calls = [];
      window.__VORLEK_FAKE__ = {
        label: ${JSON.stringify(opts.label)},
        async invoke(name, args) {
          window.__calls.push({ name, args });
          const h = handlers[name];
          if (!h) throw 'unknown command ' + name;
          return await h(args);
        },
      };
    })();`,
  );
  if (opts.initScript) await page.addInitScript(opts.initScript);
  await page.goto(new URL(path, inject('baseUrl')).toString());
  return page;
}

export async function emit(page: Page, name: string, payload: unknown = null): Promise<void> {
  await page.evaluate(([n, p]) => window.__vorlekEmit?.(n as string, p), [name, payload]);
}

export async function calls(page: Page): Promise<{ name: string; args: Record<string, unknown> }[]> {
  return page.evaluate(() => (window as any).__calls);
}
