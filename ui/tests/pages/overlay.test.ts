import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useBrowser } from './harness';
import {
  LABEL,
  RECORD_ERRORS,
  callNames,
  callsOf,
  comparePng,
  consoleErrors,
  drag,
  encodeForRoute,
  hintText,
  openOverlay,
  ready,
  region,
  type OverlayOptions,
} from './overlay-fixture';
import { positionPixel } from './png';

const browser = useBrowser();
let page: Page | undefined;

async function open(o: OverlayOptions = {}): Promise<Page> {
  page = await openOverlay(browser(), o);
  await ready(page);
  return page;
}

const IDLE_HINT = 'Tanlash uchun torting · Esc bekor';
const PROPOSAL_HINT = 'Oxirgi region · Enter tasdiq · yangi torting · Esc bekor';
const WINDOW_HINT = "Oyna ustiga boring · bosing — o'sha oynani oling · Esc bekor";

function hex([r, g, b]: number[]): string {
  return `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}

const TOOLBAR = 'Annotatsiya asboblari';
const NATIVE_BACKDROP = `window.__VORLEK__ = { label: ${JSON.stringify(LABEL)}, nativeBackdrop: true };`;

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Waits for the embedded editor; the box its canvas covers on the page. */
async function editorBox(p: Page): Promise<Box> {
  await p.getByRole('toolbar', { name: TOOLBAR }).waitFor();
  return (await p.locator('.ov-editor .vk-canvas canvas').first().boundingBox())!;
}

/** Runs the editor's Copy (command+C) and returns the PNG the core received. */
async function copyFromEditor(p: Page): Promise<string> {
  await editorBox(p);
  const before = (await callsOf(p, 'copy_png')).length;
  await p.keyboard.press('Control+c');
  // Copy, then save, then the overlay editor closes the capture.
  await expect.poll(() => callsOf(p, 'close_overlay')).toEqual([{ label: LABEL }]);
  const copies = await callsOf(p, 'copy_png');
  expect(copies).toHaveLength(before + 1);
  expect(await callsOf(p, 'save_to_history')).toEqual([copies[before]]);
  return copies[before].pngB64 as string;
}

/** Waits until the element's CSS animations have run, so its box is where it comes to rest. */
async function settled(p: Page, selector: string): Promise<Box> {
  const el = p.locator(selector);
  await el.evaluate((e) => Promise.all(e.getAnimations().map((a) => a.finished)));
  return (await el.boundingBox())!;
}

async function nextPaint(p: Page): Promise<void> {
  await p.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
}

describe('selection', () => {
  test.each([
    ['top-left to bottom-right', [100, 80], [300, 200]],
    ['bottom-right to top-left', [300, 200], [100, 80]],
    ['top-right to bottom-left', [300, 80], [100, 200]],
  ] as const)('a drag %s gives the same crop and editor box', async (_name, from, to) => {
    const p = await open();
    await drag(p, [...from], [...to]);
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: region(100, 80, 200, 120) }]);
    expect(await editorBox(p)).toEqual({ x: 100, y: 80, width: 200, height: 120 });
    expect(await callsOf(p, 'close_other_overlays')).toEqual([{ keep: LABEL }]);
    expect(await comparePng(p, await copyFromEditor(p), 100, 80)).toEqual({ width: 200, height: 120, mismatches: 0 });
  });

  test('on a 2× display a 100 × 50 selection crops 200 × 100 picture pixels with export ratio 2', async () => {
    const p = await open({ scale: 2 });
    await p.mouse.move(100, 100);
    await p.mouse.down();
    await p.mouse.move(200, 150, { steps: 4 });
    expect(await p.locator('.ov-size').textContent()).toBe('200 × 100');
    await p.mouse.up();
    const phys = { width: 1600, height: 1200 };
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: region(200, 200, 200, 100, phys) }]);
    expect(await editorBox(p)).toEqual({ x: 100, y: 100, width: 100, height: 50 });
    // Exported at the picture's resolution: export ratio 2.
    expect(await comparePng(p, await copyFromEditor(p), 200, 200)).toEqual({ width: 200, height: 100, mismatches: 0 });
  });

  test('a click or a drag under 3 px commits nothing; a small box stays until the next press', async () => {
    const p = await open();
    await p.mouse.click(50, 50);
    expect(await hintText(p)).toBe(IDLE_HINT);
    await drag(p, [50, 50], [52, 100]);
    expect(await p.locator('.ov-selection').count()).toBe(1);
    expect(await p.locator('.ov-size').textContent()).toBe('2 × 50');
    expect(await hintText(p)).toBeNull();
    await drag(p, [400, 300], [400, 300]);
    expect(await hintText(p)).toBe(IDLE_HINT);
    await drag(p, [10, 10], [20, 20]);
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: region(10, 10, 10, 10) }]);
  });
});

describe('embedded editor', () => {
  test.each([
    ['below the box when there is room', [100, 100], [300, 200], 'below'],
    ['above the box when there is not', [100, 400], [300, 500], 'above'],
  ] as const)('the toolbar sits %s, 10 px off and left-aligned', async (_name, from, to, side) => {
    const p = await open();
    await drag(p, [...from], [...to]);
    const box = await editorBox(p);
    const bar = await settled(p, '[role="toolbar"]');
    const gap = side === 'below' ? bar.y - (box.y + box.height) : box.y - (bar.y + bar.height);
    expect(Math.round(gap)).toBe(10);
    expect(bar.x).toBe(box.x);
  });

  test('Escape cancels the capture while selecting; in the editor it closes through close_overlay', async () => {
    const p = await open();
    await p.keyboard.press('Escape');
    expect(await callNames(p)).toContain('cancel_capture');
    await drag(p, [100, 100], [200, 200]);
    await editorBox(p);
    await p.keyboard.press('Escape');
    await expect.poll(() => callsOf(p, 'close_overlay')).toEqual([{ label: LABEL }]);
    expect(await callsOf(p, 'cancel_capture')).toHaveLength(1);
  });

  test('presses on the editor, its toolbar or a popover keep it; one outside starts a new selection at once', async () => {
    const p = await open();
    await drag(p, [100, 100], [200, 200]);
    await editorBox(p);
    const mode = () => p.locator('.ov-surface').getAttribute('data-mode');
    await p.mouse.click(150, 150);
    await p.getByRole('button', { name: 'Rang tanlash' }).click();
    const popover = p.getByRole('dialog', { name: 'Rang' });
    await popover.getByRole('button', { name: '#35D07A' }).click();
    await popover.waitFor({ state: 'detached' });
    expect(await mode()).toBe('edit');
    await drag(p, [400, 300], [500, 350]);
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([
      { region: region(100, 100, 100, 100) },
      { region: region(400, 300, 100, 50) },
    ]);
    expect(await editorBox(p)).toEqual({ x: 400, y: 300, width: 100, height: 50 });
    expect(await callNames(p)).not.toContain('close_overlay');
  });

  test("the editor's toast sits at the bottom of the window and text recognition leaves the editor open", async () => {
    const p = await open({ handlers: { ocr_region: { value: 'salom\n dunyo' } } });
    await drag(p, [100, 100], [300, 200]);
    await editorBox(p);
    await p.getByRole('button', { name: 'OCR' }).click();
    await expect.poll(() => p.locator('.vk-toast-text').textContent()).toBe('Matn nusxalandi ✓ salom dunyo');
    const toast = await settled(p, '.vk-toast');
    expect(Math.round(toast.x + toast.width / 2)).toBe(400);
    expect(Math.round(toast.y + toast.height)).toBe(600 - 20);
    expect(await p.locator('.ov-surface').getAttribute('data-mode')).toBe('edit');
    expect(await callNames(p)).not.toContain('close_overlay');
  });
});

describe('last-region proposal', () => {
  const record = region(200, 100, 300, 200);

  test.each([
    ['Enter', async (p: Page) => p.keyboard.press('Enter'), record],
    [
      'press inside and release within 4 px',
      async (p: Page) => drag(p, [300, 200], [304, 196]),
      record,
    ],
    [
      'press inside and move more than 4 px',
      async (p: Page) => {
        await p.mouse.move(300, 200);
        await p.mouse.down();
        await p.mouse.move(305, 200);
        await p.mouse.move(400, 260, { steps: 3 });
        await p.mouse.up();
      },
      region(300, 200, 100, 60),
    ],
    ['press outside', async (p: Page) => drag(p, [600, 400], [700, 500]), region(600, 400, 100, 100)],
  ] as const)('%s', async (_name, act, expected) => {
    const p = await open({ lastRegion: record });
    expect(await hintText(p)).toBe(PROPOSAL_HINT);
    expect(await p.locator('.ov-selection').boundingBox()).toEqual({ x: 200, y: 100, width: 300, height: 200 });
    await act(p);
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: expected }]);
  });

  test('a region remembered on a 2× monitor is proposed in CSS pixels and committed unchanged', async () => {
    const phys = { width: 1600, height: 1200 };
    const remembered = region(401, 201, 600, 400, phys);
    const p = await open({ scale: 2, lastRegion: remembered });
    expect(await p.locator('.ov-selection').boundingBox()).toEqual({ x: 200.5, y: 100.5, width: 300, height: 200 });
    await p.keyboard.press('Enter');
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: remembered }]);
  });

  test.each([
    ['another monitor', { ...record, label: 'overlay-1' }],
    ['another resolution', { ...record, phys_width: 1600, phys_height: 1200 }],
    ['zero width', { ...record, width: 0 }],
  ])('a region from %s is not proposed', async (_name, lastRegion) => {
    const p = await open({ lastRegion });
    expect(await hintText(p)).toBe(IDLE_HINT);
    await p.keyboard.press('Enter');
    expect(await callsOf(p, 'set_last_region')).toEqual([]);
  });
});

describe('window picking', () => {
  // Global coordinates; this monitor starts at x = 1000. Front-most first.
  const windows = [
    { x: 1100, y: 100, width: 200, height: 150, z: 9, title: 'Front', app: 'Editor' },
    { x: 1150, y: 150, width: 300, height: 200, z: 8, title: '', app: 'Back' },
    { x: 900, y: 400, width: 300, height: 100, z: 7, title: '', app: '' },
    { x: 1798, y: 300, width: 100, height: 100, z: 6, title: 'Sliver', app: '' },
    { x: 0, y: 0, width: 500, height: 500, z: 5, title: 'Elsewhere', app: '' },
  ];
  const picking: OverlayOptions = {
    settings: { capture_mode: 'window' },
    state: { mon_x: 1000, mon_y: 0 },
    windows: { value: windows },
  };

  test('hovering shows the front-most window under the pointer with its caption', async () => {
    const p = await open(picking);
    expect(await hintText(p)).toBe(WINDOW_HINT);
    expect(await p.locator('.ov-surface').evaluate((el) => getComputedStyle(el).cursor)).toBe('pointer');
    expect(await p.locator('.ov-loupe').count()).toBe(0);
    expect(await p.locator('.ov-dim').count()).toBe(1);
    for (const [x, y, caption] of [
      [200, 200, 'Front'],
      [400, 300, 'Back'],
      [50, 450, 'Oyna'],
    ] as const) {
      await p.mouse.move(x, y);
      await expect.poll(() => p.locator('.ov-window-tag').textContent()).toBe(caption);
    }
    expect(await p.locator('.ov-dim').count()).toBe(0);
  });

  test.each([
    ['overlapping windows: the front-most', [200, 200], region(100, 100, 200, 150)],
    ['a window partly off this monitor: clipped', [50, 450], region(0, 400, 200, 100)],
    ['a window showing 2 px: refused', [799, 350], null],
    ['no window under the pointer: nothing', [700, 50], null],
  ] as const)('click on %s', async (_name, at, expected) => {
    const p = await open(picking);
    await p.mouse.click(at[0], at[1]);
    if (expected) {
      await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: expected }]);
      const { x, y, width, height } = expected;
      expect(await editorBox(p)).toEqual({ x, y, width, height });
    } else {
      expect(await callsOf(p, 'set_last_region')).toEqual([]);
      expect(await p.locator('.ov-surface').getAttribute('data-mode')).toBe('select');
    }
  });

  test.each([
    ['force_select', { force_select: true }],
    ['auto_commit', { auto_commit: true }],
  ])('never with %s', async (_name, state) => {
    const p = await open({ ...picking, state: { ...picking.state, ...state } });
    expect(await callNames(p)).not.toContain('list_capture_windows');
    expect(await hintText(p)).toBe(IDLE_HINT);
    expect(await p.locator('.ov-surface').evaluate((el) => getComputedStyle(el).cursor)).toBe('crosshair');
  });

  test.each([
    ['the capture asks for window picking over a region setting', 'region', 'window', WINDOW_HINT],
    ['the capture asks for a region over a window setting', 'window', 'region', IDLE_HINT],
  ])('%s', async (_name, setting, asked, hint) => {
    const p = await open({ ...picking, settings: { capture_mode: setting }, state: { ...picking.state, capture_mode: asked } });
    expect(await hintText(p)).toBe(hint);
  });

  test('a failing window list leaves picking on with nothing to pick', async () => {
    const p = await open({ ...picking, windows: { error: 'oyna ro\'yxati: xato' }, initScript: RECORD_ERRORS });
    expect(await hintText(p)).toBe(WINDOW_HINT);
    expect((await consoleErrors(p)).some((l) => l.startsWith("oyna ro'yxati:"))).toBe(true);
    await p.mouse.click(180, 130);
    expect(await callsOf(p, 'set_last_region')).toEqual([]);
  });

  test('a remembered region is still committed by Enter while picking', async () => {
    const p = await open({ ...picking, lastRegion: region(10, 20, 30, 40) });
    expect(await p.locator('.ov-selection').count()).toBe(0);
    await p.keyboard.press('Enter');
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: region(10, 20, 30, 40) }]);
  });
});

describe('quick copy', () => {
  test.each([
    [1, { label: LABEL, x: 100, y: 50, width: 160, height: 120 }],
    [2, { label: LABEL, x: 200, y: 100, width: 320, height: 240 }],
  ])('at scale %d the core cuts the crop in picture pixels, then the page dismisses; no editor', async (scale, rect) => {
    const p = await open({ scale, settings: { quick_copy: true } });
    await drag(p, [100, 50], [260, 170]);
    const sent = ['set_last_region', 'copy_capture_region', 'dismiss_to_background'];
    await expect.poll(async () => (await callNames(p)).filter((n) => sent.includes(n))).toEqual(sent);
    expect(await callsOf(p, 'copy_capture_region')).toEqual([rect]);
    const names = await callNames(p);
    expect(names).not.toContain('copy_png');
    expect(names).not.toContain('save_to_history');
    expect(names).not.toContain('close_other_overlays');
    expect(await p.locator('.vk-editor').count()).toBe(0);
  });

  test('a drag released before the picture has decoded is still copied', async () => {
    const p = (page = await openOverlay(browser(), {
      settings: { quick_copy: true },
      // A picture that cannot load: the core's own copy of it is all a quick copy needs.
      state: { img_data_url: 'vorlek://app/never-there.png' },
    }));
    await p.locator('.ov-surface[data-listening="true"]').waitFor();
    expect(await p.locator('.ov-surface[data-ready="true"]').count()).toBe(0);
    await drag(p, [100, 50], [260, 170]);
    await expect.poll(() => callsOf(p, 'copy_capture_region')).toEqual([
      { label: LABEL, x: 100, y: 50, width: 160, height: 120 },
    ]);
    await expect.poll(() => callNames(p)).toContain('dismiss_to_background');
  });

  test.each([
    ['released while the page was starting is copied as it listens', true],
    ['still held as the page listens ends with the page\'s own release', false],
  ])('a drag the window held: %s', async (_name, released) => {
    const held = { press: { x: 100, y: 50 }, at: { x: 260, y: 170 }, released };
    const p = await open({
      settings: { quick_copy: true },
      initScript: NATIVE_BACKDROP,
      handlers: { 'shell:overlay_listening': { value: held } },
    });
    await p.locator('.ov-surface[data-listening="true"]').waitFor();
    if (!released) {
      await expect.poll(() => callsOf(p, 'shell:overlay_listening')).toHaveLength(1);
      expect(await callsOf(p, 'copy_capture_region')).toEqual([]);
      await p.mouse.move(260, 170);
      await p.mouse.up();
    }
    await expect.poll(() => callsOf(p, 'copy_capture_region')).toEqual([
      { label: LABEL, x: 100, y: 50, width: 160, height: 120 },
    ]);
  });

  test('a press the page heard itself wins over a drag the window held', async () => {
    const p = await open({
      settings: { quick_copy: true },
      initScript: NATIVE_BACKDROP,
      // The answer comes late: the user has pressed again on the listening page meanwhile.
      handlers: {
        'shell:overlay_listening': {
          js: '() => new Promise((ok) => { window.__answerHeld = () => ok({ press: { x: 5, y: 5 }, at: { x: 50, y: 50 }, released: true }); })',
        },
      },
    });
    await expect.poll(() => callsOf(p, 'shell:overlay_listening')).toHaveLength(1);
    await drag(p, [300, 200], [420, 300]);
    await p.evaluate(() => (window as unknown as { __answerHeld: () => void }).__answerHeld());
    await expect.poll(() => callsOf(p, 'copy_capture_region')).toEqual([
      { label: LABEL, x: 300, y: 200, width: 120, height: 100 },
    ]);
    await nextPaint(p);
    expect(await callsOf(p, 'copy_capture_region')).toHaveLength(1);
  });

  test('when the core cannot copy the editor opens on the crop', async () => {
    const p = await open({
      settings: { quick_copy: true },
      handlers: { copy_capture_region: { error: 'clipboard: band' } },
      initScript: RECORD_ERRORS,
    });
    await drag(p, [100, 50], [260, 170]);
    expect(await editorBox(p)).toEqual({ x: 100, y: 50, width: 160, height: 120 });
    const names = await callNames(p);
    expect(names).not.toContain('dismiss_to_background');
    expect(await consoleErrors(p)).toContain('tez-nusxa xato: clipboard: band');
    // The editor still shows the exact crop: its own Copy sends it.
    const png = await copyFromEditor(p);
    expect(await comparePng(p, png, 100, 50)).toEqual({ width: 160, height: 120, mismatches: 0 });
  });
});

describe('automatic commits', () => {
  test('capture mode "fullscreen" selects the whole monitor as soon as the picture is ready', async () => {
    const p = await open({ settings: { capture_mode: 'fullscreen' } });
    await expect.poll(() => callsOf(p, 'set_last_region')).toEqual([{ region: region(0, 0, 800, 600) }]);
    expect(await editorBox(p)).toEqual({ x: 0, y: 0, width: 800, height: 600 });
    // No room outside a full-screen box: the toolbar sits inside it, on screen.
    const bar = await settled(p, '[role="toolbar"]');
    expect(Math.round(bar.y + bar.height)).toBe(600 - 18);
  });

  test('capture mode "fullscreen" with force_select waits for a selection', async () => {
    const p = await open({ settings: { capture_mode: 'fullscreen' }, state: { force_select: true } });
    expect(await hintText(p)).toBe(IDLE_HINT);
    expect(await callsOf(p, 'set_last_region')).toEqual([]);
  });

  test('auto_commit with a matching region copies the crop and opens the editor', async () => {
    const p = await open({ state: { auto_commit: true }, lastRegion: region(40, 30, 120, 90) });
    expect(await editorBox(p)).toEqual({ x: 40, y: 30, width: 120, height: 90 });
    const [copied] = await callsOf(p, 'copy_png');
    expect(await comparePng(p, copied.pngB64 as string, 40, 30)).toEqual({ width: 120, height: 90, mismatches: 0 });
    expect(await callNames(p)).not.toContain('save_to_history');
  });

  test('auto_commit: a failing copy is logged and the editor still opens', async () => {
    const p = await open({
      state: { auto_commit: true },
      lastRegion: region(40, 30, 120, 90),
      handlers: { copy_png: { error: 'clipboard: band' } },
      initScript: RECORD_ERRORS,
    });
    await editorBox(p);
    expect(await consoleErrors(p)).toContain('oxirgi-region avto-nusxa xato: clipboard: band');
  });

  test('auto_commit without a matching region waits for a normal selection', async () => {
    const p = await open({ state: { auto_commit: true }, settings: { capture_mode: 'fullscreen' } });
    expect(await hintText(p)).toBe(IDLE_HINT);
    expect(await callNames(p)).not.toContain('copy_png');
    expect(await callsOf(p, 'set_last_region')).toEqual([]);
  });
});

describe('magnifier', () => {
  test.each([
    [1, [100, 100], { left: 120, top: 120 }],
    [1, [700, 500], { left: 540, top: 340 }],
    [1, [700, 100], { left: 540, top: 120 }],
    [2, [100, 450], { left: 120, top: 290 }],
  ] as const)('at scale %d, pointer %j: placed at %j with the colour under the pointer', async (scale, at, place) => {
    const p = await open({ scale });
    const loupe = p.locator('.ov-loupe');
    expect(await loupe.boundingBox()).toMatchObject({ x: 20, y: 20 });
    await p.mouse.move(at[0], at[1]);
    const cx = at[0] * scale;
    const cy = at[1] * scale;
    const colour = hex(positionPixel(cx, cy));
    await expect.poll(() => p.locator('.ov-loupe-colour').textContent()).toBe(colour);
    expect(await loupe.boundingBox()).toMatchObject({ x: place.left, y: place.top });
    // Canvas pixels 60..63 show picture pixel (cx, cy), four times enlarged.
    const shown = await p.locator('.ov-loupe canvas').evaluate((c: HTMLCanvasElement) => {
      const d = c.getContext('2d')!.getImageData(62, 62, 1, 1).data;
      return [d[0], d[1], d[2]];
    });
    expect(hex(shown)).toBe(colour);
  });
});

test('the magnifier shows what is under the pointer as soon as the picture is ready, without a new move', async () => {
  page = await openOverlay(browser(), { standby: true, initScript: NATIVE_BACKDROP });
  const p = page;
  await expect.poll(() => callNames(p)).toEqual(['shell:overlay_standby']);
  await p.evaluate(() => window.__vorlekOverlay!.show());
  await p.locator('.ov-surface').waitFor();
  await p.mouse.move(100, 100); // before the capture's picture is there
  await p.evaluate(() => window.__vorlekOverlay!.begin());
  await ready(p);
  await expect.poll(() => p.locator('.ov-loupe-colour').textContent()).toBe(hex(positionPixel(100, 100)));
});

describe('start-up and picture', () => {
  test('a failing overlay state leaves the dim and hint, and no key is heard', async () => {
    page = await openOverlay(browser(), { handlers: { get_overlay_state: { error: 'holat topilmadi' } } });
    const p = page;
    await expect.poll(() => callNames(p)).toContain('get_overlay_state');
    expect(await hintText(p)).toBe(IDLE_HINT);
    expect(await p.locator('.ov-dim').count()).toBe(1);
    expect(await p.locator('.ov-picture').count()).toBe(0);
    await p.keyboard.press('Escape');
    expect(await callNames(p)).not.toContain('cancel_capture');
    expect(await callNames(p)).not.toContain('get_last_region');
  });

  test('the page paints the frozen picture itself unless the window draws it natively', async () => {
    const p = await open();
    expect(await p.locator('.ov-picture img').count()).toBe(1);
    await p.context().close();

    const native = await open({ initScript: NATIVE_BACKDROP });
    expect(await native.locator('.ov-picture').count()).toBe(0);
    const backgrounds = await native.evaluate(() =>
      [document.documentElement, document.body, document.querySelector('.ov-surface')!].map(
        (el) => getComputedStyle(el).backgroundColor,
      ),
    );
    expect(backgrounds).toEqual(['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
    expect(await native.locator('.ov-dim').count()).toBe(1);
    // The picture is still loaded for crops.
    await drag(native, [10, 10], [30, 40]);
    expect(await comparePng(native, await copyFromEditor(native), 10, 10)).toEqual({ width: 20, height: 30, mismatches: 0 });
  });

  test.each([
    ['with a native backdrop, once, as soon as its layers are painted', true],
    ['never without a native backdrop', false],
  ])('the page tells the core its layers are up: %s', async (_name, native) => {
    const p = await open({
      initScript: native ? NATIVE_BACKDROP : undefined,
      // Records whether the page's dim was already there when the signal arrived.
      handlers: { 'shell:overlay_ready': { js: "() => { window.__dimAtReady = !!document.querySelector('.ov-dim'); return null; }" } },
    });
    if (native) {
      await expect.poll(() => callsOf(p, 'shell:overlay_ready')).toHaveLength(1);
      const names = await callNames(p);
      expect(names.indexOf('get_overlay_state')).toBeLessThan(names.indexOf('shell:overlay_ready'));
      expect(await p.evaluate(() => (window as unknown as { __dimAtReady: boolean }).__dimAtReady)).toBe(true);
    }
    await drag(p, [100, 100], [200, 200]);
    await editorBox(p);
    await nextPaint(p);
    expect(await callsOf(p, 'shell:overlay_ready')).toHaveLength(native ? 1 : 0);
  });

  test('a page loaded in standby draws nothing and asks nothing until the core shows and begins it', async () => {
    page = await openOverlay(browser(), { standby: true, initScript: NATIVE_BACKDROP });
    const p = page;
    await expect.poll(() => callNames(p)).toEqual(['shell:overlay_standby']);
    await nextPaint(p);
    expect(await p.locator('.ov-surface').count()).toBe(0);

    // Shown over the frozen picture: the whole settled look (dim and hint) in one go, before
    // the capture's state exists.
    await p.evaluate(() => window.__vorlekOverlay!.show());
    await p.locator('.ov-dim').waitFor();
    expect(await hintText(p)).toBe(IDLE_HINT);
    await nextPaint(p);
    expect(await callNames(p)).not.toContain('get_overlay_state');

    // Begun: the usual start-up, and a drag works as on a page loaded for its capture.
    await p.evaluate(() => window.__vorlekOverlay!.begin());
    await ready(p);
    expect(await callNames(p)).toContain('get_overlay_state');
    expect(await p.locator('.ov-dim').count()).toBe(1);
    await drag(p, [10, 10], [30, 40]);
    expect(await comparePng(p, await copyFromEditor(p), 10, 10)).toEqual({ width: 20, height: 30, mismatches: 0 });
  });

  test('a window-picking capture shows its own hint in the first frame, before its state is in', async () => {
    page = await openOverlay(browser(), {
      standby: true,
      initScript: NATIVE_BACKDROP,
      settings: { capture_mode: 'window' },
    });
    const p = page;
    await expect.poll(() => callNames(p)).toEqual(['shell:overlay_standby']);
    await p.evaluate(() => window.__vorlekOverlay!.show({ picksWindows: true }));
    await p.locator('.ov-dim').waitFor();
    expect(await hintText(p)).toBe(WINDOW_HINT);
    await p.evaluate(() => window.__vorlekOverlay!.begin({ picksWindows: true }));
    await ready(p);
    expect(await hintText(p)).toBe(WINDOW_HINT);
  });

  test('a standby page begun straight away (its capture came while it loaded) starts up at once', async () => {
    page = await openOverlay(browser(), { standby: true, initScript: NATIVE_BACKDROP });
    const p = page;
    await expect.poll(() => callNames(p)).toEqual(['shell:overlay_standby']);
    await p.evaluate(() => window.__vorlekOverlay!.begin());
    await ready(p);
    expect(await hintText(p)).toBe(IDLE_HINT);
    expect(await p.locator('.ov-surface').count()).toBe(1);
  });

  test.each([
    ['nothing drawn: an empty drawing', false],
    ['a rectangle drawn: only its part of the layer, placed in picture pixels', true],
  ])('Copy in the editor sends only the drawing with its capture region: %s', async (_name, draw) => {
    const p = await open({ scale: 2, handlers: { copy_capture_drawing: { value: 'vorlek-2.png' } } });
    await drag(p, [100, 100], [300, 250]);
    const box = await editorBox(p);
    if (draw) {
      await p.keyboard.press('r');
      await p.mouse.move(box.x + 50, box.y + 40);
      await p.mouse.down();
      await p.mouse.move(box.x + 90, box.y + 70, { steps: 4 });
      await p.mouse.up();
    }
    await p.keyboard.press('Control+c');
    await expect.poll(() => callsOf(p, 'close_overlay')).toEqual([{ label: LABEL }]);
    expect(await callsOf(p, 'copy_png')).toEqual([]);
    const [sent] = await callsOf(p, 'copy_capture_drawing');
    expect({ ...sent, pngB64: undefined, layer_x: undefined, layer_y: undefined }).toEqual({
      label: LABEL,
      x: 200,
      y: 200,
      width: 400,
      height: 300,
      pngB64: undefined,
      layer_x: undefined,
      layer_y: undefined,
    });
    if (!draw) {
      expect(sent.pngB64).toBe('');
      return;
    }
    // The rectangle spans (50, 40)-(90, 70) in the editor, twice that in picture pixels, plus its stroke.
    const size = await p.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      return { width: img.naturalWidth, height: img.naturalHeight };
    }, sent.pngB64 as string);
    const [x, y] = [sent.layer_x as number, sent.layer_y as number];
    expect(x).toBeGreaterThanOrEqual(80);
    expect(x).toBeLessThanOrEqual(100);
    expect(y).toBeGreaterThanOrEqual(60);
    expect(y).toBeLessThanOrEqual(80);
    expect(x + size.width).toBeGreaterThanOrEqual(180);
    expect(x + size.width).toBeLessThanOrEqual(200);
    expect(y + size.height).toBeGreaterThanOrEqual(140);
    expect(y + size.height).toBeLessThanOrEqual(160);
  });

  test('a same-origin img_url is loaded instead of the data URL', async () => {
    page = await openOverlay(browser(), {
      state: { img_data_url: 'data:image/png;base64,AAAA', img_url: './__capture/overlay-0.png?t=1' },
    });
    const p = page;
    await p.route('**/__capture/overlay-0.png*', (route) =>
      route.fulfill({ status: 200, contentType: 'image/png', body: encodeForRoute(800, 600) }),
    );
    await p.reload();
    await ready(p);
    expect(await p.locator('.ov-picture img').getAttribute('src')).toBe('./__capture/overlay-0.png?t=1');
    await drag(p, [300, 300], [340, 320]);
    expect(await comparePng(p, await copyFromEditor(p), 300, 300)).toEqual({ width: 40, height: 20, mismatches: 0 });
  });
});
