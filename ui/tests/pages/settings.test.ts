import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { fakeHandlers, QUIET_SHELL, type FakeAnswer } from './fake-core';
import { calls, useBrowser, openPage } from './harness';

const browser = useBrowser();
let page: Page | undefined;

const STORED = {
  save_dir: '/home/u/Vorlek',
  retention: 'never',
  hotkey: 'PrintScreen',
  hotkey_last_region: 'Shift+PrintScreen',
  autostart: false,
  theme: 'dark',
  server_url: '',
  server_token: '',
  quick_copy: false,
  capture_mode: 'region',
};

const FAILED_NEW = {
  new_region: { accelerator: 'PrintScreen', ok: false, error: "Bu hotkey boshqa dastur tomonidan band qilib turibdi" },
  last_region: { accelerator: 'Shift+PrintScreen', ok: true, error: null },
};

async function open(query = '', handlers: Record<string, FakeAnswer> = {}): Promise<Page> {
  page = await openPage(browser(), `settings.html${query}`, {
    label: 'main',
    viewport: { width: 600, height: 640 },
    handlers: fakeHandlers({
      ...QUIET_SHELL,
      resize_main: { value: null },
      get_settings: { value: STORED },
      get_hotkey_status: { value: FAILED_NEW },
      suspend_hotkeys: { value: null },
      resume_hotkeys: { value: null },
      set_hotkey: { value: null },
      set_settings: { value: null },
      ...handlers,
    }),
  });
  await expect.poll(async () => (await calls(page!)).map((c) => c.name)).toContain('get_hotkey_status');
  return page;
}

const names = async (p: Page) => (await calls(p)).map((c) => c.name);
const field = (p: Page, label: string) => p.getByRole('textbox', { name: label });

describe('settings page', () => {
  test('recording takes the keys before the focused button and registers the combination', async () => {
    const p = await open('?section=capture');
    const alert = p.getByRole('alert');
    await expect.poll(() => alert.textContent()).toContain('band qilib turibdi');

    const change = p.getByRole('button', { name: "O'zgartirish" }).first();
    await change.click();
    await expect.poll(() => p.getByRole('button', { name: 'Bosing…' }).count()).toBe(1);
    expect(await alert.count()).toBe(0); // no error box while recording
    expect(await names(p)).toContain('suspend_hotkeys');

    // Enter would press the focused button; while recording it is a key like any other.
    await p.keyboard.down('Control');
    await p.keyboard.down('Shift');
    await expect.poll(() => p.getByRole('button', { name: 'Bosing…' }).count()).toBe(1);
    await p.keyboard.press('Enter');
    await p.keyboard.up('Shift');
    await p.keyboard.up('Control');

    await expect.poll(() => field(p, 'Global hotkey — Yangi region').inputValue()).toBe('Ctrl+Shift+Enter');
    expect(await p.getByText("Ro'yxatga olindi ✓ Ctrl+Shift+Enter").count()).toBe(1);
    const sent = (await calls(p)).filter((c) => c.name.endsWith('_hotkeys') || c.name === 'set_hotkey');
    expect(sent.map((c) => (c.name === 'set_hotkey' ? c.args.hotkey : c.name))).toEqual([
      'suspend_hotkeys',
      'resume_hotkeys',
      'Ctrl+Shift+Enter',
    ]);
  });

  test('save sends the whole record; the theme follows the save, the accent applies at once', async () => {
    const p = await open();
    await expect.poll(() => field(p, 'Saqlash papkasi').inputValue()).toBe('/home/u/Vorlek');
    const html = p.locator('html');

    await p.getByRole('radio', { name: 'Lime' }).click();
    await expect.poll(() => html.getAttribute('data-accent')).toBe('lime');
    expect(await p.evaluate(() => localStorage.getItem('vorlek-accent'))).toBe('lime');

    await p.getByRole('radio', { name: "Yorug'" }).click();
    await p.getByRole('radio', { name: '30 kun' }).click();
    await p.getByRole('switch', { name: "Autostart o'chiq" }).click();
    expect(await html.getAttribute('data-theme')).not.toBe('light');
    await p.getByRole('button', { name: 'Saqlash', exact: true }).click();

    await expect.poll(() => p.getByText('Saqlandi', { exact: true }).count()).toBe(1);
    expect(await html.getAttribute('data-theme')).toBe('light');
    const saved = (await calls(p)).find((c) => c.name === 'set_settings')!.args;
    expect(saved).toEqual({ settings: { ...STORED, theme: 'light', retention: '30', autostart: true } });
  });

  test('a failed save shows its reason; going back resizes and opens the main page', async () => {
    const p = await open('', {
      set_settings: { error: 'papka yaratilmadi' },
      // The answer outlives the page, which is replaced by the main page.
      resize_main: { js: `(size) => { localStorage.setItem('last-resize', JSON.stringify(size)); return null; }` },
    });
    await p.getByRole('button', { name: 'Saqlash', exact: true }).click();
    await expect.poll(() => p.getByText('Saqlanmadi: papka yaratilmadi').count()).toBe(1);

    await p.getByRole('button', { name: 'Orqaga' }).click();
    await p.waitForURL(/index\.html$/);
    expect(JSON.parse((await p.evaluate(() => localStorage.getItem('last-resize')))!)).toEqual({ width: 680, height: 580 });
  });

  test('a plain http server address says under the field why the token will not go there', async () => {
    const p = await open('', { get_hotkey_status: { value: null } });
    await p.getByRole('button', { name: 'Cloud-link' }).click();
    const address = p.getByRole('textbox', { name: 'Server manzili' });
    const warning = p.getByRole('alert');
    expect(await warning.count()).toBe(0);

    await address.fill('http://up.example');
    await expect.poll(() => warning.textContent()).toContain('Token shifrlanmagan http orqali yuborilmaydi');
    for (const fine of ['https://up.example', 'http://localhost:8080', 'http://127.0.0.1:9000/', '']) {
      await address.fill(fine);
      await expect.poll(() => warning.count()).toBe(0);
    }
  });
});
