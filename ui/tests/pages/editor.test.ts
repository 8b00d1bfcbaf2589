// The editor page in Chromium: real pointer and key input on the canvas, checked through the
// PNG the page hands to the fake core.
import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { calls, emit, useBrowser, openPage } from './harness';

const PIC_W = 1200;
const PIC_H = 800;
// 1100 × 700 leaves 1060 × 580 free: the picture shows at 870 × 580.
const VIEWPORT = { width: 1100, height: 700 };
const RATIO = PIC_W / 870;

// The fake core draws the picture itself: mid grey, with a black-and-white chequer (8 px cells)
// in the right half so that pixelation has something to average.
const HANDLERS = `{
  get_editor_image: () => {
    const w = window.__picW ?? ${PIC_W}, h = window.__picH ?? ${PIC_H};
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#808080';
    g.fillRect(0, 0, w, h);
    for (let y = 0; y < h; y += 8) for (let x = w / 2; x < w; x += 8) {
      g.fillStyle = ((x + y) / 8) % 2 ? '#000000' : '#ffffff';
      g.fillRect(x, y, 8, 8);
    }
    window.__picture = c.toDataURL('image/png');
    return { data_url: window.__picture, width: w, height: h };
  },
  copy_png: () => null,
  save_to_history: () => '/home/u/Rasmlar/Vorlek/vorlek-1700000000000.png',
  'shell:window_close': () => null,
}`;

const browser = useBrowser();
let page: Page | undefined;

async function openEditor(): Promise<Page> {
  page = await openPage(browser(), 'editor.html', { label: 'editor', handlers: HANDLERS, viewport: VIEWPORT });
  await page.getByRole('toolbar', { name: 'Annotatsiya asboblari' }).waitFor();
  return page;
}

/** Page coordinates of a stage point (display pixels from the picture's top-left). */
async function at(p: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  const box = await p.locator('.vk-canvas canvas').first().boundingBox();
  return { x: box!.x + x, y: box!.y + y };
}

async function drag(p: Page, from: [number, number], to: [number, number], steps = 8): Promise<void> {
  const a = await at(p, ...from);
  const b = await at(p, ...to);
  await p.mouse.move(a.x, a.y);
  await p.mouse.down();
  await p.mouse.move(b.x, b.y, { steps });
  await p.mouse.up();
}

async function click(p: Page, x: number, y: number): Promise<void> {
  const a = await at(p, x, y);
  await p.mouse.click(a.x, a.y);
}

/** Copies through the toolbar and returns the PNG the core received. */
async function exportPng(p: Page): Promise<string> {
  const before = (await calls(p)).filter((c) => c.name === 'copy_png').length;
  await p.getByRole('button', { name: 'Nusxa' }).click();
  await expect.poll(async () => (await calls(p)).filter((c) => c.name === 'copy_png').length).toBe(before + 1);
  const copies = (await calls(p)).filter((c) => c.name === 'copy_png');
  return copies[copies.length - 1].args.pngB64 as string;
}

interface Diff {
  width: number;
  height: number;
  /** Pixels inside the rectangle that differ clearly from the picture as received. */
  changed: number;
  /** The exported colour at the rectangle's centre. */
  centre: [number, number, number];
}

/** Compares an exported PNG with the received picture inside a rectangle of display pixels. */
async function diff(p: Page, pngB64: string, x: number, y: number, w: number, h: number): Promise<Diff> {
  const rect = [x, y, w, h].map((v) => Math.round(v * RATIO));
  return p.evaluate(
    async ([png, r]) => {
      const load = (src: string) =>
        new Promise<HTMLImageElement>((ok, fail) => {
          const img = new Image();
          img.onload = () => ok(img);
          img.onerror = fail;
          img.src = src;
        });
      const pixels = (img: HTMLImageElement) => {
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d')!;
        g.drawImage(img, 0, 0);
        return g.getImageData(r[0], r[1], r[2], r[3]).data;
      };
      const out = await load('data:image/png;base64,' + png);
      const orig = await load((window as any).__picture);
      const a = pixels(out);
      const b = pixels(orig);
      let changed = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 48) changed++;
      }
      const mid = ((Math.floor(r[3] / 2) * r[2] + Math.floor(r[2] / 2)) * 4) | 0;
      return {
        width: out.naturalWidth,
        height: out.naturalHeight,
        changed,
        centre: [a[mid], a[mid + 1], a[mid + 2]] as [number, number, number],
      };
    },
    [pngB64, rect] as const,
  );
}

const undoButton = (p: Page) => p.getByRole('button', { name: 'Undo', exact: true });

async function chooseSize(p: Page, size: 'S' | 'M' | 'L'): Promise<void> {
  await p.getByRole('button', { name: 'Qalinlik tanlash' }).click();
  await p.getByRole('dialog', { name: 'Qalinlik' }).getByRole('button', { name: size, exact: true }).click();
}

describe('drawing', () => {
  test('every drawing tool changes the exported picture where it draws, at the picture size', async () => {
    const p = await openEditor();
    // key, drag path, a small box (display px) on the drawn mark, a box away from it
    const cases: { key: string; from: [number, number]; to: [number, number]; on: number[] }[] = [
      { key: 'p', from: [100, 100], to: [300, 100], on: [195, 96, 10, 8] },
      { key: 'h', from: [100, 100], to: [300, 100], on: [195, 96, 10, 8] },
      { key: 'l', from: [100, 100], to: [300, 200], on: [196, 146, 8, 8] },
      { key: 'a', from: [100, 100], to: [300, 100], on: [195, 97, 10, 6] },
      { key: 'r', from: [100, 100], to: [300, 200], on: [97, 145, 6, 10] },
      { key: 'o', from: [100, 100], to: [300, 200], on: [97, 145, 6, 10] },
      { key: 'b', from: [500, 100], to: [600, 200], on: [530, 130, 40, 40] },
    ];
    for (const c of cases) {
      await p.keyboard.press(c.key);
      await drag(p, c.from, c.to);
      const png = await exportPng(p);
      const d = await diff(p, png, c.on[0], c.on[1], c.on[2], c.on[3]);
      expect({ tool: c.key, w: d.width, h: d.height }).toEqual({ tool: c.key, w: PIC_W, h: PIC_H });
      expect(d.changed, `tool ${c.key}`).toBeGreaterThan(0);
      const away = await diff(p, png, 350, 300, 40, 40);
      expect(away.changed, `tool ${c.key} away`).toBe(0);
      await p.keyboard.press('Control+z');
    }
  });

  test.each([
    { tool: 'r', size: 'M', kept: true },
    { tool: 'r', size: 'S', kept: false },
    { tool: 'o', size: 'S', kept: false },
    { tool: 'l', size: 'M', kept: true },
    { tool: 'a', size: 'S', kept: true },
  ] as const)('a click without moving, tool $tool size $size: kept $kept', async ({ tool, size, kept }) => {
    const p = await openEditor();
    await chooseSize(p, size);
    await p.keyboard.press(tool);
    await click(p, 200, 200);
    if (kept) await expect.poll(() => undoButton(p).isEnabled()).toBe(true);
    // Give a dropped object the same time to (wrongly) appear.
    await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect(await undoButton(p).isEnabled()).toBe(kept);
  });

  test.each([
    // a wavy stroke that crosses itself, over the objects below
    { tool: 'p', path: [[120, 150], [260, 90], [400, 210], [300, 260], [200, 120], [420, 110]] },
    { tool: 'h', path: [[120, 150], [260, 90], [400, 210], [300, 260], [200, 120], [420, 110]] },
    // out and back in, so the parts left behind must be cleared
    { tool: 'r', path: [[150, 120], [450, 300], [220, 160]] },
    { tool: 'a', path: [[150, 120], [450, 300], [220, 160]] },
  ] as const)('while tool $tool draws, the canvas shows what a full redraw shows', async ({ tool, path }) => {
    const p = await openEditor();
    // Objects under the drawing, the highlighter among them to blend with.
    for (const [key, from, to] of [
      ['r', [140, 100], [320, 220]],
      ['h', [100, 180], [440, 180]],
      ['o', [260, 140], [400, 280]],
    ] as const) {
      await p.keyboard.press(key);
      await drag(p, [from[0], from[1]], [to[0], to[1]]);
    }
    await p.keyboard.press(tool);
    const first = await at(p, path[0][0], path[0][1]);
    await p.mouse.move(first.x, first.y);
    await p.mouse.down();
    for (const point of path.slice(1)) {
      const q = await at(p, point[0], point[1]);
      await p.mouse.move(q.x, q.y, { steps: 12 });
    }
    const differing = await p.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));
      await frame();
      await frame();
      const canvas = document.querySelectorAll<HTMLCanvasElement>('.vk-canvas canvas')[1];
      const read = () => canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
      const shown = read();
      const layer = (window as any).Konva.stages[0].getLayers()[1];
      layer.draw();
      const full = read();
      // Edges may be smoothed a little differently when drawn in part; away from edges (where
      // the full redraw is flat) every pixel must match.
      const w = canvas.width;
      const h = canvas.height;
      const alpha = (x: number, y: number) => full[(y * w + x) * 4 + 3];
      let n = 0;
      for (let y = 1; y < h - 1; y++) {
        for (let x = 1; x < w - 1; x++) {
          let lo = 255;
          let hi = 0;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              lo = Math.min(lo, alpha(x + dx, y + dy));
              hi = Math.max(hi, alpha(x + dx, y + dy));
            }
          }
          if (hi - lo > 8) continue;
          const i = (y * w + x) * 4;
          let d = Math.abs(full[i + 3] - shown[i + 3]);
          for (let k = 0; k < 3; k++) d += Math.abs(full[i + k] * full[i + 3] - shown[i + k] * shown[i + 3]) / 255;
          if (d > 24) n++;
        }
      }
      return n;
    });
    await p.mouse.up();
    expect(differing).toBe(0);
  });

  test('a blur drag under 4 px adds nothing; a larger one adds an area that cannot be dragged', async () => {
    const p = await openEditor();
    await p.keyboard.press('b');
    await drag(p, [500, 100], [503, 200]);
    await drag(p, [500, 100], [600, 103]);
    expect(await undoButton(p).isEnabled()).toBe(false);
    await drag(p, [500, 100], [600, 200]);
    await expect.poll(() => undoButton(p).isEnabled()).toBe(true);

    await p.keyboard.press('v');
    await click(p, 550, 150);
    await expect.poll(() => p.getByRole('toolbar', { name: 'Obyekt' }).isVisible()).toBe(true);
    await drag(p, [550, 150], [700, 300]);
    const png = await exportPng(p);
    expect((await diff(p, png, 520, 120, 60, 60)).changed).toBeGreaterThan(0);
    expect((await diff(p, png, 680, 280, 60, 60)).changed).toBe(0);
  });
});

describe('text', () => {
  async function openBox(p: Page, x: number, y: number) {
    await p.keyboard.press('t');
    await click(p, x, y);
    const box = p.locator('textarea.vk-textbox');
    await expect.poll(() => box.evaluate((el) => el === document.activeElement)).toBe(true);
    return box;
  }

  test('a line the box wraps stays one line; Shift+Enter breaks it', async () => {
    const p = await openEditor();
    const box = await openBox(p, 40, 60);
    const long = 'mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm';
    await p.keyboard.type(long);
    const wrapped = await box.evaluate((el) => ({ w: el.clientWidth, sh: el.scrollHeight, ch: el.clientHeight }));
    expect(wrapped.sh).toBeGreaterThan(wrapped.ch);
    await p.keyboard.press('Enter');
    await expect.poll(() => box.count()).toBe(0);
    let png = await exportPng(p);
    // Far right of the box on the first row: painted. The row below: untouched.
    expect((await diff(p, png, 40 + wrapped.w + 20, 64, 200, 20)).changed).toBeGreaterThan(0);
    expect((await diff(p, png, 40, 100, 600, 40)).changed).toBe(0);

    await p.keyboard.press('Control+z');
    await openBox(p, 40, 60);
    await p.keyboard.type('mmmm');
    await p.keyboard.press('Shift+Enter');
    await p.keyboard.type('mmmm');
    await p.keyboard.press('Enter');
    png = await exportPng(p);
    expect((await diff(p, png, 44, 92, 40, 16)).changed).toBeGreaterThan(0);
  });

  test('keys typed into the box never reach the shortcuts; Esc cancels it', async () => {
    const p = await openEditor();
    const box = await openBox(p, 40, 60);
    await p.keyboard.type('vr');
    await p.keyboard.press('Control+z');
    await p.keyboard.press('Delete');
    await p.keyboard.press('Escape');
    await expect.poll(() => box.count()).toBe(0);
    expect(await p.getByRole('button', { name: 'Matn' }).getAttribute('aria-pressed')).toBe('true');
    expect(await undoButton(p).isEnabled()).toBe(false);
    expect((await calls(p)).some((c) => c.name === 'shell:window_close')).toBe(false);
  });

  test('a press on the canvas only commits the text; blank text adds nothing', async () => {
    const p = await openEditor();
    await openBox(p, 40, 60);
    await p.keyboard.type('  ');
    await p.keyboard.press('Shift+Enter');
    await click(p, 300, 300);
    await expect.poll(() => p.locator('textarea.vk-textbox').count()).toBe(0);
    expect(await undoButton(p).isEnabled()).toBe(false);
  });
});

describe('popovers, selection and history', () => {
  test('Esc with an open popover closes only the popover; a second Esc closes the window', async () => {
    const p = await openEditor();
    await p.getByRole('button', { name: 'Rang tanlash' }).click();
    const dialog = p.getByRole('dialog', { name: 'Rang' });
    await dialog.waitFor();
    await p.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    expect((await calls(p)).some((c) => c.name === 'shell:window_close')).toBe(false);
    await p.keyboard.press('Escape');
    await expect.poll(async () => (await calls(p)).some((c) => c.name === 'shell:window_close')).toBe(true);
  });

  test('the object bar recolours the selection; the popover only sets the colour for new objects', async () => {
    const p = await openEditor();
    await drag(p, [100, 100], [300, 200]);
    await p.keyboard.press('v');
    await click(p, 100, 150);
    const bar = p.getByRole('toolbar', { name: 'Obyekt' });
    await bar.getByRole('button', { name: '#4F9DFF' }).click();
    let d = await diff(p, await exportPng(p), 99, 149, 3, 3);
    expect(d.centre[2]).toBeGreaterThan(200);
    expect(d.centre[0]).toBeLessThan(120);

    await click(p, 100, 150);
    await p.getByRole('button', { name: 'Rang tanlash' }).click();
    await p.getByRole('dialog', { name: 'Rang' }).getByRole('button', { name: '#35D07A' }).click();
    d = await diff(p, await exportPng(p), 99, 149, 3, 3);
    expect(d.centre[2]).toBeGreaterThan(200);

    // Undo the recolour: red again.
    await p.keyboard.press('Control+z');
    d = await diff(p, await exportPng(p), 99, 149, 3, 3);
    expect(d.centre[0]).toBeGreaterThan(200);
    expect(d.centre[2]).toBeLessThan(120);
  });

  test('delete then undo brings the object back on top of the others', async () => {
    const p = await openEditor();
    await drag(p, [100, 100], [300, 200]); // red rectangle; its left edge crosses y = 150 at x = 100
    await p.getByRole('button', { name: 'Rang tanlash' }).click();
    await p.getByRole('dialog', { name: 'Rang' }).getByRole('button', { name: '#4F9DFF' }).click();
    await drag(p, [50, 150], [150, 150]); // blue rectangle drawn as a 0-high line over that edge
    const crossing = async () => (await diff(p, await exportPng(p), 99, 149, 3, 3)).centre;
    expect((await crossing())[2]).toBeGreaterThan(200);

    await p.keyboard.press('v');
    await click(p, 100, 190);
    await p.keyboard.press('Delete');
    await p.keyboard.press('Control+z');
    const c = await crossing();
    expect(c[0]).toBeGreaterThan(200);
    expect(c[2]).toBeLessThan(120);
  });

  test('dragging an object moves it in one undoable step', async () => {
    const p = await openEditor();
    await drag(p, [100, 100], [200, 160]);
    await p.keyboard.press('v');
    await drag(p, [100, 130], [300, 330], 10);
    let png = await exportPng(p);
    expect((await diff(p, png, 97, 125, 6, 10)).changed).toBe(0);
    expect((await diff(p, png, 297, 325, 6, 10)).changed).toBeGreaterThan(0);
    await p.keyboard.press('Control+z');
    png = await exportPng(p);
    expect((await diff(p, png, 97, 125, 6, 10)).changed).toBeGreaterThan(0);
    expect((await diff(p, png, 297, 325, 6, 10)).changed).toBe(0);
    // The add is still there to undo.
    expect(await undoButton(p).isEnabled()).toBe(true);
  });

  test('an export clears the selection: no frame or handles in the picture', async () => {
    const p = await openEditor();
    await drag(p, [200, 200], [400, 300]);
    await p.keyboard.press('v');
    await click(p, 200, 250);
    const bar = p.getByRole('toolbar', { name: 'Obyekt' });
    await bar.waitFor();
    const png = await exportPng(p);
    // The rotation handle sits 50 px above the top edge's middle; a side handle reaches past
    // the right edge's stroke.
    expect((await diff(p, png, 290, 140, 20, 20)).changed).toBe(0);
    expect((await diff(p, png, 404, 245, 4, 10)).changed).toBe(0);
    await expect.poll(() => bar.count()).toBe(0);
  });
});

describe('editor page', () => {
  test('copy in the window shows its toast; an editor-reload drops annotations and history', async () => {
    const p = await openEditor();
    // The live region is there before the first toast, so the first text is announced too.
    expect(await p.getByRole('status').textContent()).toBe('');
    await drag(p, [100, 100], [300, 200]);
    await exportPng(p);
    await expect.poll(() => p.getByRole('status').textContent()).toContain('Nusxalandi ✓ + tarixga saqlandi');
    const names = (await calls(p)).map((c) => c.name);
    expect(names.slice(names.indexOf('copy_png'))).toEqual(['copy_png', 'save_to_history']);

    await p.evaluate(() => {
      (window as any).__picW = 400;
      (window as any).__picH = 300;
    });
    await emit(p, 'vorlek://editor-reload');
    await expect.poll(async () => (await p.locator('.vk-canvas canvas').first().boundingBox())?.width).toBe(400);
    expect(await undoButton(p).isEnabled()).toBe(false);
  });

  test('a failing pin shows the core error behind its prefix', async () => {
    const p = await openEditor();
    await p.getByRole('button', { name: 'Pin' }).click();
    await expect.poll(() => p.getByRole('status').textContent()).toBe('Pin xato: unknown command pin_image');
    const pin = (await calls(p)).find((c) => c.name === 'pin_image')!;
    expect(pin.args).toMatchObject({ width: 870, height: 580 });
  });
});
