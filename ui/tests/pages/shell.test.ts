import { readFile } from 'node:fs/promises';
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL, type FakeAnswer } from './fake-core';
import { emit, useBrowser, openPage } from './harness';

const browser = useBrowser();
let page: Page | undefined;

async function open(doc: string, settings: FakeAnswer, initScript?: string): Promise<Page> {
  page = await openPage(browser(), doc, {
    label: 'main',
    handlers: fakeHandlers({ ...QUIET_SHELL, get_settings: settings }),
    initScript,
  });
  return page;
}

const storedAccent = (value: string) => `localStorage.setItem('vorlek-accent', ${JSON.stringify(value)});`;

async function look(p: Page, ...names: string[]) {
  return p.evaluate((vars) => {
    const root = document.documentElement;
    const style = getComputedStyle(root);
    return {
      theme: root.dataset.theme,
      ...Object.fromEntries(vars.map((v) => [v, style.getPropertyValue(v).trim()])),
    };
  }, names);
}

async function settled(p: Page) {
  await expect.poll(() => p.evaluate(() => document.documentElement.dataset.accent ?? null)).not.toBeNull();
}

test.each([
  [{ value: { theme: 'light' } }, 'light', '#f7f5f0'],
  [{ value: { theme: 'Light' } }, 'dark', '#0c0b0a'],
  [{ value: { theme: '' } }, 'dark', '#0c0b0a'],
  [{ error: 'settings xato' }, 'dark', '#0c0b0a'],
] as const)('get_settings %j gives the %s theme', async (answer, theme, bg) => {
  const p = await open('index.html', answer);
  await settled(p);
  expect(await look(p, '--bg')).toEqual({ theme, '--bg': bg });
});

test.each([
  ['light', 'ember', { '--accent': '#ff3d6e', '--accent-hi': '#ff6f97', '--on-molten': '#ffffff' }],
  ['dark', 'lime', { '--accent': '#b8ff3c', '--on-molten': '#16240a' }],
  ['dark', 'molten', { '--accent': '#ff7a2e', '--accent-hi': '#ffb25c' }],
  ['light', 'sapphire', { '--accent': '#e85d1a' }],
] as const)('%s theme with the stored accent %s', async (theme, accent, want) => {
  const p = await open('index.html', { value: { theme } }, storedAccent(accent));
  await settled(p);
  expect(await look(p, ...Object.keys(want))).toEqual({ theme, ...want });
});

test('a stored "molten" is exactly the default accent', async () => {
  const p = await open('index.html', { value: { theme: 'dark' } });
  await settled(p);
  const plain = await look(p, '--molten', '--glow-molten', '--brand');
  await p.context().close();
  const q = await open('index.html', { value: { theme: 'dark' } }, storedAccent('molten'));
  await settled(q);
  expect(await look(q, '--molten', '--glow-molten', '--brand')).toEqual(plain);
  expect(plain['--molten' as keyof typeof plain]).toContain('#ffa24d');
});

test('vorlek://theme-changed applies the theme and accent again', async () => {
  const p = await open('settings.html', { js: '() => ({ theme: window.__theme ?? "dark" })' });
  await settled(p);
  expect(await look(p, '--accent')).toEqual({ theme: 'dark', '--accent': '#ff7a2e' });
  await p.evaluate(() => {
    (window as unknown as { __theme: string }).__theme = 'light';
    localStorage.setItem('vorlek-accent', 'ember');
  });
  await emit(p, 'vorlek://theme-changed');
  await expect.poll(() => look(p, '--accent', '--bg')).toEqual({ theme: 'light', '--accent': '#ff3d6e', '--bg': '#f7f5f0' });
});

test('a theme change while get_settings fails leaves the window dark', async () => {
  const p = await open('index.html', { js: '() => { if (window.__fail) throw "xato"; return { theme: "light" }; }' });
  await expect.poll(() => look(p)).toEqual({ theme: 'light' });
  await p.evaluate(() => ((window as unknown as { __fail: boolean }).__fail = true));
  await emit(p, 'vorlek://theme-changed');
  await expect.poll(() => look(p)).toEqual({ theme: 'dark' });
});

test.each(['overlay.html', 'pin.html', 'editor.html'])('%s is dark before the settings answer', async (doc) => {
  // The settings never answer: whatever shows comes from the page itself.
  const p = await open(doc, { js: '() => new Promise(() => {})' });
  await p.locator('#root > *').first().waitFor();
  expect(await look(p)).toEqual({ theme: 'dark' });
});

test('an unknown route shows the error view', async () => {
  const p = await open('index.html', { value: { theme: 'dark' } });
  const indexHtml = await readFile(new URL('../../dist/index.html', import.meta.url), 'utf8');
  await p.route('**/nowhere', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: indexHtml }));
  await p.goto(new URL('nowhere', p.url()).toString());
  await expect.poll(() => p.locator('h1').textContent()).toBe('404');
  expect(await p.locator('h1 + p').textContent()).toBe('Not found: /nowhere');
});

test('with reduced motion asked for, transitions and animations take no time', async () => {
  const p = await open('index.html', { value: { theme: 'dark' } });
  await p.emulateMedia({ reducedMotion: 'reduce' });
  const timing = await p.evaluate(() => {
    const el = document.createElement('div');
    el.style.transition = 'opacity 2s linear';
    el.style.animation = 'spin 3s linear infinite';
    document.body.append(el);
    const s = getComputedStyle(el);
    return [s.transitionDuration, s.animationDuration, s.animationIterationCount];
  });
  expect(timing.map((v) => (v.endsWith('s') ? parseFloat(v) : v))).toEqual([0.000001, 0.000001, '1']);
});
