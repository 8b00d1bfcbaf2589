// Opens the overlay page against a fake core with a position-coded picture.
import type { Browser, Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL, type FakeAnswer } from './fake-core';
import { calls, openPage } from './harness';
import { pngDataUrl, positionPixel } from './png';

export const VIEW = { width: 800, height: 600 };
export const LABEL = 'overlay-0';

const pictures = new Map<string, string>();
export function picture(width: number, height: number): string {
  const key = `${width}x${height}`;
  if (!pictures.has(key)) pictures.set(key, pngDataUrl(width, height, positionPixel));
  return pictures.get(key)!;
}

export interface OverlayOptions {
  scale?: number;
  settings?: Record<string, unknown>;
  state?: Record<string, unknown>;
  lastRegion?: unknown;
  windows?: FakeAnswer;
  handlers?: Record<string, FakeAnswer>;
  initScript?: string;
  /** Loaded ahead of its capture: waits for the core's show() and begin(). */
  standby?: boolean;
}

export async function openOverlay(browser: Browser, o: OverlayOptions = {}): Promise<Page> {
  const scale = o.scale ?? 1;
  const phys = { width: VIEW.width * scale, height: VIEW.height * scale };
  const state = {
    img_data_url: picture(phys.width, phys.height),
    width: VIEW.width,
    height: VIEW.height,
    scale,
    phys_width: phys.width,
    phys_height: phys.height,
    force_select: false,
    auto_commit: false,
    mon_x: 0,
    mon_y: 0,
    ...o.state,
  };
  const handlers = fakeHandlers({
    ...QUIET_SHELL,
    get_overlay_state: { value: state },
    get_settings: { value: { theme: 'dark', quick_copy: false, capture_mode: 'region', ...o.settings } },
    list_capture_windows: o.windows ?? { value: [] },
    get_last_region: { value: o.lastRegion ?? null },
    set_last_region: { value: null },
    copy_png: { value: null },
    save_to_history: { value: 'vorlek-1.png' },
    copy_capture_region: { value: 'vorlek-1.png' },
    dismiss_to_background: { value: null },
    close_other_overlays: { value: null },
    close_overlay: { value: null },
    cancel_capture: { value: null },
    'shell:overlay_ready': { value: null },
    'shell:overlay_standby': { value: null },
    ...o.handlers,
  });
  return openPage(browser, o.standby ? 'overlay.html?standby' : 'overlay.html', {
    label: LABEL,
    handlers,
    viewport: VIEW,
    deviceScaleFactor: scale,
    initScript: o.initScript,
  });
}

/** Waits until start-up has run and the full-resolution copy is built. */
export async function ready(page: Page): Promise<void> {
  await page.locator('.ov-surface[data-ready="true"][data-listening="true"]').waitFor();
}

export async function drag(page: Page, from: [number, number], to: [number, number]): Promise<void> {
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  await page.mouse.move(to[0], to[1], { steps: 4 });
  await page.mouse.up();
}

export async function callsOf(page: Page, name: string): Promise<Record<string, unknown>[]> {
  return (await calls(page)).filter((c) => c.name === name).map((c) => c.args);
}

export async function callNames(page: Page): Promise<string[]> {
  return (await calls(page)).map((c) => c.name);
}

export async function hintText(page: Page): Promise<string | null> {
  const hint = page.locator('.ov-hint');
  if ((await hint.count()) === 0) return null;
  return hint.evaluate((el) => [...el.children].map((c) => c.textContent).join(' '));
}

/**
 * Decodes a PNG (base64) in the page and counts pixels that differ from the test picture
 * starting at picture pixel (ox, oy).
 */
export async function comparePng(
  page: Page,
  b64: string,
  ox: number,
  oy: number,
): Promise<{ width: number; height: number; mismatches: number }> {
  return page.evaluate(
    async ([data, fnSource, x0, y0]) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      const pixel = new Function(`return (${fnSource});`)() as (x: number, y: number) => number[];
      let mismatches = 0;
      for (let y = 0; y < c.height; y++) {
        for (let x = 0; x < c.width; x++) {
          const want = pixel((x0 as number) + x, (y0 as number) + y);
          const i = (y * c.width + x) * 4;
          if (d[i] !== want[0] || d[i + 1] !== want[1] || d[i + 2] !== want[2] || d[i + 3] !== 255) mismatches++;
        }
      }
      return { width: c.width, height: c.height, mismatches };
    },
    [b64, positionPixel.toString(), ox, oy] as const,
  );
}

/** Init script that records console.error lines in window.__errors. */
export const RECORD_ERRORS = `(() => {
  window.__errors = [];
  const original = console.error.bind(console);
  console.error = (...args) => { window.__errors.push(args.map(String).join(' ')); original(...args); };
})();`;

export async function consoleErrors(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __errors: string[] }).__errors ?? []);
}

export function region(x: number, y: number, width: number, height: number, phys = { width: 800, height: 600 }) {
  return { label: LABEL, x, y, width, height, phys_width: phys.width, phys_height: phys.height };
}

/** The test picture's PNG bytes, for answering a same-origin picture request. */
export function encodeForRoute(width: number, height: number): Buffer {
  return Buffer.from(picture(width, height).split(',')[1], 'base64');
}
