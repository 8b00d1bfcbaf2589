import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL, type FakeAnswer } from './fake-core';
import { calls, openPage, useBrowser } from './harness';
import { encodePng } from './png';

const browser = useBrowser();
let page: Page | undefined;

const LABEL = 'pin-1765000000123';
const PICTURE_B64 = encodePng(20, 10, (x) => (x < 10 ? [255, 0, 0] : [0, 0, 255])).toString('base64');

async function open(getPicture: FakeAnswer): Promise<Page> {
  page = await openPage(browser(), 'pin.html', {
    label: LABEL,
    viewport: { width: 400, height: 200 },
    handlers: fakeHandlers({
      ...QUIET_SHELL,
      get_settings: { value: { theme: 'dark' } },
      get_pin_image: getPicture,
      copy_png: { value: null },
      close_pin: { value: null },
      'shell:window_start_drag': { value: null },
    }),
  });
  await expect.poll(async () => (await calls(page!)).map((c) => c.name)).toContain('get_pin_image');
  return page;
}

const sent = async (p: Page, name: string) => (await calls(p)).filter((c) => c.name === name);
const button = (p: Page, name: string) => p.getByRole('button', { name });

describe('pin page', () => {
  test('shows its picture over the whole window; copy, opacity, drag and the ways to close', async () => {
    const p = await open({ value: `data:image/png;base64,${PICTURE_B64}` });
    expect((await sent(p, 'get_pin_image'))[0].args).toEqual({ label: LABEL });
    const picture = p.getByRole('img', { name: 'pinned' });
    await expect.poll(() => picture.count()).toBe(1);
    expect(await picture.boundingBox()).toEqual({ x: 0, y: 0, width: 400, height: 200 });
    expect(await p.locator('.pin-root').getAttribute('title')).toBe(
      "Sudrab ko'chiring · ikki marta bosish yoki Esc = yopish",
    );

    // The controls appear while the pointer is over the pin.
    const tag = p.getByText('100%');
    expect(await tag.evaluate((e) => getComputedStyle(e).opacity)).toBe('0');
    await p.mouse.move(200, 100);
    await expect.poll(() => tag.evaluate((e) => getComputedStyle(e).opacity)).toBe('1');

    await button(p, 'Nusxa').click();
    await expect.poll(async () => (await sent(p, 'copy_png')).map((c) => c.args)).toEqual([{ pngB64: PICTURE_B64 }]);

    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      await button(p, 'Shaffoflik').click();
      seen.push((await p.locator('.pin-opacity').textContent()) ?? '');
      if (i === 0) await expect.poll(() => picture.evaluate((e) => getComputedStyle(e).opacity)).toBe('0.8');
    }
    expect(seen).toEqual(['80%', '60%', '40%', '100%']);
    expect(await sent(p, 'shell:window_start_drag')).toHaveLength(0); // button clicks never move the window

    // Pressing on the picture and moving hands the window to the window manager.
    await p.mouse.move(100, 100);
    await p.mouse.down();
    await p.mouse.move(110, 104, { steps: 3 });
    await p.mouse.up();
    await expect.poll(async () => (await sent(p, 'shell:window_start_drag')).map((c) => c.args)).toEqual([
      { x: 100, y: 100 },
    ]);

    // Escape closes even with a button focused, and the button is not pressed by it.
    await button(p, 'Shaffoflik').focus();
    await p.keyboard.press('Escape');
    await expect.poll(async () => (await sent(p, 'close_pin')).map((c) => c.args)).toEqual([{ label: LABEL }]);
    expect(await p.locator('.pin-opacity').textContent()).toBe('100%');

    await p.mouse.dblclick(300, 150);
    await expect.poll(async () => (await sent(p, 'close_pin')).length).toBe(2);
  });

  test('a pin whose picture cannot be had stays an empty frame that copies nothing and still closes', async () => {
    const p = await open({ error: 'pin rasmi topilmadi' });
    await p.mouse.move(200, 100);
    await button(p, 'Nusxa').click();
    expect(await p.getByRole('img', { name: 'pinned' }).count()).toBe(0);
    const root = await p.locator('.pin-root').boundingBox();
    expect(root).toEqual({ x: 0, y: 0, width: 400, height: 200 });

    await button(p, 'Yopish (Esc)').click();
    await expect.poll(async () => (await sent(p, 'close_pin')).map((c) => c.args)).toEqual([{ label: LABEL }]);
    expect(await sent(p, 'copy_png')).toHaveLength(0);
  });
});
