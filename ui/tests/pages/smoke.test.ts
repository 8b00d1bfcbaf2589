import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openPage } from './harness';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser.close();
});

test('every start document loads and renders into #root', async () => {
  for (const doc of ['index.html', 'overlay.html', 'editor.html', 'pin.html', 'history.html', 'settings.html']) {
    const page = await openPage(browser, doc, { label: 'main', handlers: '{ get_settings: () => ({ theme: "dark" }) }' });
    await expect.poll(() => page.title()).toBe('Vorlek');
    expect(await page.locator('#root').innerHTML()).not.toBe('');
    await page.context().close();
  }
});
