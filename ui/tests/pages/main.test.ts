import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL, type FakeAnswer } from './fake-core';
import { calls, emit, useBrowser, openPage } from './harness';

const browser = useBrowser();
let page: Page | undefined;

const OK_STATUS = {
  new_region: { accelerator: 'PrintScreen', ok: true, error: null },
  last_region: { accelerator: 'Shift+PrintScreen', ok: true, error: null },
};

interface MainOptions {
  /** The stored settings record the fake core starts with (kept across reloads). */
  settings?: Record<string, unknown>;
  hotkeyStatus?: unknown;
  handlers?: Record<string, FakeAnswer>;
}

// The fake core keeps its settings in the page's storage, so a reload sees what was saved.
const SETTINGS_KEY = 'fake-core-settings';

async function open(o: MainOptions = {}): Promise<Page> {
  const settings = { theme: 'dark', hotkey: 'PrintScreen', hotkey_last_region: 'Shift+PrintScreen', capture_mode: 'fullscreen', ...o.settings };
  const handlers = fakeHandlers({
    ...QUIET_SHELL,
    get_settings: { js: `() => JSON.parse(localStorage.getItem(${JSON.stringify(SETTINGS_KEY)}))` },
    set_capture_mode: {
      js: `({ mode }) => {
        if (window.__modeError) throw window.__modeError;
        const s = JSON.parse(localStorage.getItem(${JSON.stringify(SETTINGS_KEY)}));
        s.capture_mode = mode;
        localStorage.setItem(${JSON.stringify(SETTINGS_KEY)}, JSON.stringify(s));
        return null;
      }`,
    },
    get_hotkey_status: { value: o.hotkeyStatus ?? OK_STATUS },
    capture_now: { value: null },
    ...o.handlers,
  });
  page = await openPage(browser(), 'index.html', {
    label: 'main',
    handlers,
    viewport: { width: 680, height: 580 },
    initScript: `if (localStorage.getItem(${JSON.stringify(SETTINGS_KEY)}) === null)
      localStorage.setItem(${JSON.stringify(SETTINGS_KEY)}, ${JSON.stringify(JSON.stringify(settings))});`,
  });
  await ready(page);
  return page;
}

/** The page asks for the hotkey status after subscribing to its events. */
async function ready(p: Page): Promise<void> {
  await expect.poll(() => callNames(p)).toContain('get_hotkey_status');
  await p.locator('.mp-page').waitFor();
}

async function callNames(p: Page): Promise<string[]> {
  return (await calls(p)).map((c) => c.name);
}

async function callsOf(p: Page, name: string): Promise<Record<string, unknown>[]> {
  return (await calls(p)).filter((c) => c.name === name).map((c) => c.args);
}

/** The commands that matter for a capture, in the order they were sent. */
async function captureCalls(p: Page): Promise<string[]> {
  const relevant = ['shell:window_hide', 'shell:window_show', 'set_capture_mode', 'capture_now'];
  return (await callNames(p)).filter((n) => relevant.includes(n));
}

const status = (p: Page) => p.locator('.mp-status').textContent();
const currentMode = (p: Page) => p.locator('[role="radio"][aria-checked="true"]').allTextContents();
const caps = (p: Page, which: 'capture' | 'last') => p.locator(`.mp-caps-${which} kbd`).allTextContents();

describe('start-up', () => {
  test.each([
    [
      'the settings hotkeys and mode',
      { value: { hotkey: 'Ctrl+Shift+PrintScreen', hotkey_last_region: 'Cmd+Alt+1', capture_mode: 'window' } },
      ['Ctrl', 'Shift', 'PrintScreen'],
      ['Super', 'Alt', '1'],
      ['Ilova oynasi'],
    ],
    [
      'empty hotkeys',
      { value: { hotkey: '', hotkey_last_region: '', capture_mode: 'region' } },
      ['PrintScreen'],
      [],
      ['Custom region'],
    ],
    ['a record without those keys', { value: { theme: 'dark' } }, ['PrintScreen'], [], ["To'liq ekran"]],
    ['a failing get_settings', { error: 'sozlamalar xato' }, ['PrintScreen'], [], ["To'liq ekran"]],
  ] as const)('%s', async (_name, answer, captureCaps, lastCaps, mode) => {
    const p = await open({ handlers: { get_settings: answer as FakeAnswer } });
    await expect.poll(() => caps(p, 'capture')).toEqual(captureCaps);
    await expect.poll(() => currentMode(p)).toEqual(mode);
    expect(await caps(p, 'last')).toEqual(lastCaps);
    expect(await status(p)).toBe('Tayyor');
  });

  test('outside macOS there is no screen-recording help and no permission command', async () => {
    const p = await open();
    await emit(p, 'vorlek://need-screen-permission');
    await expect.poll(() => status(p)).toBe('Screen Recording ruxsati kerak');
    expect(await callNames(p)).toContain('shell:window_show');
    const text = await p.locator('.mp-page').textContent();
    expect(text).not.toContain('«Screen Recording»');
    expect(text).not.toContain('macOS ruxsatlari');
    expect(await callNames(p)).not.toContain('screen_capture_status');
  });
});

describe('capture mode', () => {
  test('a choice is saved and still selected after a reload', async () => {
    const p = await open();
    await expect.poll(() => currentMode(p)).toEqual(["To'liq ekran"]);
    await p.getByRole('radio', { name: 'Ilova oynasi' }).click();
    await expect.poll(() => currentMode(p)).toEqual(['Ilova oynasi']);
    await expect.poll(() => callsOf(p, 'set_capture_mode')).toEqual([{ mode: 'window' }]);
    await p.reload();
    await ready(p);
    await expect.poll(() => currentMode(p)).toEqual(['Ilova oynasi']);
  });

  test('arrow keys move the choice', async () => {
    const p = await open();
    await p.getByRole('radio', { name: "To'liq ekran" }).focus();
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    await expect.poll(() => callsOf(p, 'set_capture_mode')).toEqual([{ mode: 'region' }, { mode: 'window' }]);
    expect(await currentMode(p)).toEqual(['Ilova oynasi']);
  });

  test('a choice that cannot be saved stays selected and the status says why', async () => {
    const p = await open();
    await p.evaluate(() => ((window as unknown as { __modeError: string }).__modeError = "disk to'la"));
    await p.getByRole('radio', { name: 'Custom region' }).click();
    await expect.poll(() => status(p)).toBe("Rejim saqlanmadi: disk to'la");
    expect(await currentMode(p)).toEqual(['Custom region']);
  });

  test('each mode button carries its hint', async () => {
    const p = await open();
    const hints = await p.locator('[role="radio"]').evaluateAll((els) => els.map((e) => e.getAttribute('title')));
    expect(hints).toEqual(['Butun ekran darhol', 'Drag bilan tanlash', 'Bitta oynani tanlab olish']);
  });
});

describe('capture', () => {
  test('the capture button hides the window and starts a capture; a cancel brings it back', async () => {
    const p = await open();
    await p.locator('.mp-capture').click();
    await expect.poll(() => status(p)).toBe('Olinyapti…');
    await expect.poll(() => captureCalls(p)).toEqual(['shell:window_hide', 'capture_now']);
    expect(await status(p)).toBe('Olinyapti…');
    await emit(p, 'vorlek://cancelled');
    await expect.poll(() => captureCalls(p)).toEqual(['shell:window_hide', 'capture_now', 'shell:window_show']);
    expect(await status(p)).toBe('Bekor qilindi');
  });

  test('a capture that cannot start shows the window again with the error', async () => {
    const p = await open({ handlers: { capture_now: { error: 'ekran topilmadi' } } });
    await p.locator('.mp-capture').click();
    await expect.poll(() => status(p)).toBe('Xato: ekran topilmadi');
    expect(await captureCalls(p)).toEqual(['shell:window_hide', 'capture_now', 'shell:window_show']);
  });

  test('"Oxirgi region" stores the region mode before it captures', async () => {
    const p = await open();
    await expect.poll(() => currentMode(p)).toEqual(["To'liq ekran"]);
    await p.locator('.mp-last-region').click();
    await expect.poll(() => captureCalls(p)).toEqual(['set_capture_mode', 'shell:window_hide', 'capture_now']);
    expect(await callsOf(p, 'set_capture_mode')).toEqual([{ mode: 'region' }]);
    expect(await currentMode(p)).toEqual(['Custom region']);
    expect(await p.locator('.mp-last-region').getAttribute('title')).toBe('Oxirgi region taklif qilinadi (region rejimi)');
  });

  test('the OCR card starts a plain capture in the current mode', async () => {
    const p = await open({ settings: { capture_mode: 'window' } });
    await expect.poll(() => currentMode(p)).toEqual(['Ilova oynasi']);
    await p.locator('.mp-quick[data-action="ocr"]').click();
    await expect.poll(() => captureCalls(p)).toEqual(['shell:window_hide', 'capture_now']);
    expect(await currentMode(p)).toEqual(['Ilova oynasi']);
  });

  test.each([
    ['Hali eslab qolingan region yo\'q — yangidan tanlang.', "Oxirgi region: Hali eslab qolingan region yo'q — yangidan tanlang."],
    ['', "Oxirgi region: yangi tanlashga o'tildi"],
    [null, "Oxirgi region: yangi tanlashga o'tildi"],
  ])('a last-region fallback with %j shows the reason', async (payload, want) => {
    const p = await open();
    await emit(p, 'vorlek://last-region-fallback', payload);
    await expect.poll(() => status(p)).toBe(want);
  });
});

describe('hotkey warning', () => {
  const failing = (accelerator: string, error: string) => ({ accelerator, ok: false, error });
  const working = (accelerator: string) => ({ accelerator, ok: true, error: null });
  const taken = "«PrintScreen» kombinatsiyasini boshqa dastur (yoki tizim) band qilib turibdi — Sozlamalar → Capture bo'limida boshqa kombinatsiya tanlang.";
  const markup = '<img src=x onerror="window.__injected=1"><b>qalin</b>';

  test.each([
    [
      'the new-region slot',
      { new_region: failing('PrintScreen', taken), last_region: working('Shift+PrintScreen') },
      [`«Yangi region» hotkey (PrintScreen) ishlamayapti. ${taken}`],
    ],
    [
      'both slots, new region first, markup as text',
      { new_region: failing('Ctrl+Q', markup), last_region: failing('Shift+PrintScreen', 'xato') },
      [`«Yangi region» hotkey (Ctrl+Q) ishlamayapti. ${markup}`, '«Oxirgi region» hotkey (Shift+PrintScreen) ishlamayapti. xato'],
    ],
  ])('shows %s', async (_name, hotkeyStatus, lines) => {
    const p = await open({ hotkeyStatus });
    const warning = p.locator('.mp-hotkey-warning');
    await expect.poll(() => warning.locator('p').allTextContents()).toEqual(lines);
    expect(await warning.locator('p strong').first().textContent()).toMatch(/^«Yangi region» hotkey \(.*\) ishlamayapti\.$/);
    expect(await warning.locator('img, b').count()).toBe(0);
    expect(await p.evaluate(() => (window as unknown as { __injected?: number }).__injected)).toBeUndefined();
  });

  test('follows vorlek://hotkey-status both ways', async () => {
    const p = await open();
    const warning = p.locator('.mp-hotkey-warning');
    expect(await warning.count()).toBe(0);
    await emit(p, 'vorlek://hotkey-status', { new_region: working('PrintScreen'), last_region: failing('Shift+1', 'band') });
    await expect.poll(() => warning.locator('p').allTextContents()).toEqual(['«Oxirgi region» hotkey (Shift+1) ishlamayapti. band']);
    await emit(p, 'vorlek://hotkey-status', OK_STATUS);
    await expect.poll(() => warning.count()).toBe(0);
  });

  test('"Sozlamalarga o\'tish" opens the capture section of the settings', async () => {
    const p = await open({ hotkeyStatus: { new_region: failing('PrintScreen', taken), last_region: working('') } });
    await p.getByRole('button', { name: "Sozlamalarga o'tish" }).click();
    await p.waitForURL(/\/settings\.html\?section=capture$/);
  });
});

describe('navigation', () => {
  test.each([
    ['.mp-top-link:has-text("Tarix")', /\/history\.html$/],
    ['.mp-top-link:has-text("Sozlamalar")', /\/settings\.html$/],
    ['.mp-quick[data-action="history"]', /\/history\.html$/],
    ['.mp-quick[data-action="settings"]', /\/settings\.html$/],
  ])('%s navigates inside the window', async (selector, url) => {
    const p = await open();
    await p.locator(selector).click();
    await p.waitForURL(url);
  });
});
