import { expect, test } from 'vitest';
import { MainController, type MainDeps } from './controller';

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

/** A core whose answers the test releases by hand; `log` records every step in order. */
function fakeCore() {
  const log: string[] = [];
  const pending = new Map<string, Pending>();
  const handlers = new Map<string, (payload: unknown) => void>();
  const deps: MainDeps = {
    invoke: (name, args) => {
      log.push(args ? `${name} ${JSON.stringify(args)}` : name);
      return new Promise((resolve, reject) => pending.set(name, { resolve, reject }));
    },
    listen: (event, handler) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
    hideWindow: async () => void log.push('hide'),
    showWindow: async () => void log.push('show'),
    wait: async (ms) => void log.push(`wait ${ms}`),
    platform: 'other',
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  return {
    log,
    deps,
    handlers,
    settle,
    async answer(name: string, value: unknown) {
      pending.get(name)!.resolve(value);
      await settle();
    },
    async fail(name: string, error: string) {
      pending.get(name)!.reject(error);
      await settle();
    },
  };
}

test('a capture hides the window and pauses before asking; a failure shows it again', async () => {
  const core = fakeCore();
  const ctl = new MainController(core.deps);
  const done = ctl.capture();
  await core.settle();
  expect(ctl.status).toBe('Olinyapti…');
  await core.fail('capture_now', 'yo‘q');
  await done;
  expect(core.log).toEqual(['hide', 'wait 200', 'capture_now', 'show']);
  expect(ctl.status).toBe('Xato: yo‘q');
});

test('a capture the desktop refused after it started shows the window with the reason', async () => {
  const core = fakeCore();
  const ctl = new MainController(core.deps);
  ctl.start();
  const done = ctl.capture();
  await core.settle();
  await core.answer('capture_now', null);
  await done;
  core.handlers.get('vorlek://capture-failed')!('ekran rasmi portali rad etdi');
  await core.settle();
  expect(ctl.status).toBe('Xato: ekran rasmi portali rad etdi');
  expect(core.log.filter((step) => step === 'hide' || step === 'show')).toEqual(['hide', 'show']);
});

test('a settings answer that arrives after the user picked a mode keeps the pick', async () => {
  const core = fakeCore();
  const ctl = new MainController(core.deps);
  ctl.start();
  void ctl.chooseMode('window');
  await core.answer('get_settings', { capture_mode: 'region', hotkey: 'Ctrl+P', hotkey_last_region: '' });
  expect(ctl.mode).toBe('window');
  expect(ctl.newRegionHotkey).toBe('Ctrl+P');
});

test('a hotkey status event is not replaced by an older start-up answer', async () => {
  const core = fakeCore();
  const ctl = new MainController(core.deps);
  ctl.start();
  const fresh = {
    new_region: { accelerator: 'A', ok: true, error: null },
    last_region: { accelerator: 'B', ok: false, error: 'band' },
  };
  core.handlers.get('vorlek://hotkey-status')!(fresh);
  await core.answer('get_hotkey_status', { ...fresh, last_region: { accelerator: 'B', ok: true, error: null } });
  expect(ctl.hotkeyStatus).toEqual(fresh);
});

test('leaving the page ends every subscription', () => {
  const core = fakeCore();
  const ctl = new MainController(core.deps);
  ctl.start();
  expect(core.handlers.size).toBe(5);
  ctl.dispose();
  expect(core.handlers.size).toBe(0);
});
