import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL } from './fake-core';
import { calls, emit, openPage, useBrowser } from './harness';
import { pngDataUrl } from './png';

const browser = useBrowser();
let page: Page | undefined;

const item = (name: string, ts: number, size = 2048) => ({ path: `/h/${name}`, name, ts, width: 4, height: 3, size });
const RED = pngDataUrl(4, 3, () => [220, 30, 30]);

/**
 * The fake core keeps the folder in window.__files; list_history waits while window.__hold is set,
 * and read_image fails for names starting with "bad".
 */
async function open(files: unknown[]): Promise<Page> {
  page = await openPage(browser(), 'history.html', {
    label: 'main',
    viewport: { width: 860, height: 620 },
    initScript: `window.__files = ${JSON.stringify(files)}; window.__hold = null;`,
    handlers: fakeHandlers({
      ...QUIET_SHELL,
      get_settings: { value: { theme: 'dark' } },
      // Kept in storage, so the size asked for before leaving the page can be read after.
      resize_main: { js: `({ width, height }) => (localStorage.setItem('resized', width + 'x' + height), null)` },
      list_history: {
        js: `async () => {
          if (window.__hold) await window.__hold;
          return window.__files;
        }`,
      },
      read_image: {
        js: `({ path }) => {
          if (path.includes('/bad')) throw "rasm o'qish: bad";
          return { data_url: ${JSON.stringify(RED)}, width: 4, height: 3 };
        }`,
      },
      delete_history_item: {
        js: `({ path }) => {
          window.__files = window.__files.filter((f) => f.path !== path);
          return null;
        }`,
      },
    }),
  });
  return page;
}

const cards = (p: Page) => p.locator('main li:not([aria-hidden])');

describe('history page', () => {
  test('cards follow the skeleton, newest first, and delete reloads the grid', async () => {
    const p = await open([item('new.png', 2_000), item('bad.png', 1_000, 1_500_000)]);
    await expect.poll(() => cards(p).count()).toBe(2);
    expect(await p.getByRole('heading', { level: 1 }).textContent()).toBe('Tarix');
    expect(await cards(p).evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')))).toEqual([
      'new.png',
      'bad.png',
    ]);
    expect(await cards(p).nth(1).locator('.hp-details').textContent()).toBe('4×3 · 1.4 MB');
    await expect.poll(() => p.getByRole('img', { name: 'new.png' }).evaluate((e) => e.tagName)).toBe('IMG');
    expect(await cards(p).nth(1).locator('img').count()).toBe(0); // the failed thumbnail keeps its stripes
    const own = (await calls(p)).filter((c) => c.name !== 'get_settings'); // the root frame's theme
    expect(own.slice(0, 2).map((c) => [c.name, c.args])).toEqual([
      ['resize_main', { width: 860, height: 620 }],
      ['list_history', {}],
    ]);

    // The action row shows only under the pointer.
    const remove = cards(p).first().getByRole('button', { name: "O'chirish" });
    const rowOpacity = () => cards(p).first().locator('.hp-actions').evaluate((e) => getComputedStyle(e).opacity);
    expect(await rowOpacity()).toBe('0');
    await cards(p).first().hover();
    await expect.poll(rowOpacity).toBe('1');

    // A reload shows the skeleton while the listing is pending.
    await p.evaluate(() => {
      (window as any).__hold = new Promise((resolve) => ((window as any).__release = resolve));
    });
    await remove.click();
    await expect.poll(() => p.locator('li[aria-hidden="true"]').count()).toBe(6);
    await p.evaluate(() => {
      (window as any).__hold = null;
      (window as any).__release();
    });
    await expect.poll(() => cards(p).count()).toBe(1);
    expect((await calls(p)).find((c) => c.name === 'delete_history_item')?.args).toEqual({ path: '/h/new.png' });

    // A file saved meanwhile appears through the change event.
    await p.evaluate(() => (window as any).__files.unshift({ path: '/h/later.png', name: 'later.png', ts: 3000, width: 1, height: 1, size: 10 }));
    await emit(p, 'vorlek://history-changed');
    await expect.poll(() => cards(p).first().getAttribute('aria-label')).toBe('later.png');
    const reads = (await calls(p)).filter((c) => c.name === 'read_image').map((c) => c.args.path);
    expect(reads.filter((r) => r === '/h/new.png')).toHaveLength(1);
  });

  test('an empty folder offers a capture that goes back to the main page', async () => {
    const p = await open([]);
    await expect.poll(() => p.getByText("Hali vorlek yo'q. Boshlash uchun ekrandan bir bo'lak oling.").count()).toBe(1);
    await p.getByRole('button', { name: 'Vorlek ol' }).click();
    await p.waitForURL(/index\.html$/);
    expect(await p.evaluate(() => localStorage.getItem('resized'))).toBe('680x580');
  });
});
