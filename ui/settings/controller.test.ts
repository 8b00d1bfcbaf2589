import { describe, expect, test } from 'vitest';
import type { Accent, Theme } from '../shell/theme';
import { SettingsController, type SettingsDeps } from './controller';
import type { KeyPress } from './keys';

const STORED = {
  save_dir: '/home/u/Vorlek',
  retention: '30',
  hotkey: 'Cmd+Shift+2',
  hotkey_last_region: 'Cmd+Shift+1',
  autostart: true,
  theme: 'light',
  server_url: 'https://s.example',
  server_token: 't0k',
  quick_copy: false,
  capture_mode: 'window',
};

const STATUS_OK = {
  new_region: { accelerator: 'Cmd+Shift+2', ok: true, error: null },
  last_region: { accelerator: 'Cmd+Shift+1', ok: false, error: 'band qilib turibdi' },
};

type Answer = { value?: unknown; error?: string };

/** A core answering from a table (a missing entry answers null); `log` keeps every call in order. */
function fakeCore(answers: Record<string, Answer> = {}) {
  const log: string[] = [];
  const timers: { fn: () => void; ms: number; live: boolean }[] = [];
  const handlers = new Map<string, (payload: unknown) => void>();
  let keyHandler: ((press: KeyPress & { preventDefault(): void }) => void) | null = null;
  const applied: { theme: Theme[]; accent: Accent[] } = { theme: [], accent: [] };
  const deps: SettingsDeps = {
    invoke: async (name, args) => {
      log.push(args ? `${name} ${JSON.stringify(args)}` : name);
      const a = answers[name] ?? {};
      if (a.error !== undefined) throw a.error;
      return a.value ?? null;
    },
    listen: (event, handler) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
    pickFolder: async (start) => {
      log.push(`pick ${start}`);
      return (answers.pick?.value as string | null) ?? null;
    },
    revealPath: async (path) => void log.push(`reveal ${path}`),
    checkUpdate: async () => {
      if (answers.check?.error) throw answers.check.error;
      return (answers.check?.value as { version: string } | null) ?? null;
    },
    installUpdate: async () => {
      log.push('install');
      if (answers.install?.error) throw answers.install.error;
    },
    restartApp: async () => void log.push('restart'),
    goHome: () => log.push('home'),
    applyTheme: (t) => applied.theme.push(t),
    storeAccent: (a) => applied.accent.push(a),
    readAccent: () => 'lime',
    captureKeys: (handler) => {
      keyHandler = handler;
      log.push('keys taken');
      return () => {
        keyHandler = null;
        log.push('keys released');
      };
    },
    setTimer: (fn, ms) => {
      const t = { fn, ms, live: true };
      timers.push(t);
      return t;
    },
    clearTimer: (t) => void ((t as { live: boolean }).live = false),
    log: () => undefined,
  };
  const settle = async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  };
  let prevented = 0;
  return {
    log,
    deps,
    handlers,
    applied,
    settle,
    timers,
    get prevented() {
      return prevented;
    },
    get taking() {
      return keyHandler !== null;
    },
    async press(code: string, mods = '') {
      keyHandler?.({
        code,
        metaKey: mods.includes('m'),
        ctrlKey: mods.includes('c'),
        altKey: mods.includes('a'),
        shiftKey: mods.includes('s'),
        preventDefault: () => void prevented++,
      });
      await settle();
    },
    async fire(ms: number) {
      for (const t of timers.filter((t) => t.live && t.ms === ms)) {
        t.live = false;
        t.fn();
      }
      await settle();
    },
  };
}

async function opened(answers: Record<string, Answer> = {}, query = '') {
  const core = fakeCore({ get_settings: { value: STORED }, get_hotkey_status: { value: STATUS_OK }, ...answers });
  const ctl = new SettingsController(core.deps);
  await ctl.open(new URLSearchParams(query));
  core.log.length = 0;
  return { core, ctl };
}

describe('opening and saving', () => {
  test('opening resizes first, then loads the record, accent, section and hotkey status', async () => {
    const core = fakeCore({ get_settings: { value: STORED }, get_hotkey_status: { value: STATUS_OK } });
    const ctl = new SettingsController(core.deps);
    await ctl.open(new URLSearchParams('section=capture'));
    expect(core.log).toEqual(['resize_main {"width":600,"height":640}', 'get_settings', 'get_hotkey_status']);
    expect(ctl.record).toEqual(STORED);
    expect([ctl.accent, ctl.section]).toEqual(['lime', 'capture']);
    expect(ctl.hotkeyError('last')).toBe('band qilib turibdi');
    expect(ctl.hotkeyError('new')).toBeNull();
  });

  test.each(['resize_main', 'get_settings'])('a failing %s leaves the values held before loading', async (failing) => {
    const core = fakeCore({ get_settings: { value: STORED }, [failing]: { error: 'x' } });
    const ctl = new SettingsController(core.deps);
    await ctl.open(new URLSearchParams('section=capture'));
    expect(ctl.record.hotkey).toBe('Cmd+Shift+2');
    expect(ctl.record.save_dir).toBe('');
    expect([ctl.section, ctl.accent, ctl.hotkeyStatus]).toEqual(['general', 'molten', null]);
    expect(core.log).not.toContain('get_hotkey_status');
  });

  test('save sends the whole record with the loaded capture mode; the theme applies only after success', async () => {
    const { core, ctl } = await opened();
    ctl.edit('theme', 'dark');
    ctl.edit('retention', '7');
    expect(core.applied.theme).toEqual([]);
    await ctl.save();
    expect(core.log).toEqual([`set_settings ${JSON.stringify({ settings: { ...STORED, retention: '7', theme: 'dark' } })}`]);
    expect(core.applied.theme).toEqual(['dark']);
    expect(ctl.saved).toBe(true);
    await core.fire(2000);
    expect(ctl.saved).toBe(false);
  });

  test('a failed save shows its reason, applies nothing and keeps the entries', async () => {
    const { core, ctl } = await opened({ set_settings: { error: 'papka yo‘q' } });
    ctl.edit('save_dir', '/nowhere');
    await ctl.save();
    expect(ctl.saveError).toBe('Saqlanmadi: papka yo‘q');
    expect(core.applied.theme).toEqual([]);
    expect(ctl.record.save_dir).toBe('/nowhere');
  });

  test('the accent is stored at once; a closed folder picker keeps the folder', async () => {
    const { core, ctl } = await opened();
    ctl.chooseAccent('ember');
    expect(core.applied.accent).toEqual(['ember']);
    expect(core.log).toEqual([]);
    await ctl.chooseFolder();
    expect(core.log).toEqual(['pick /home/u/Vorlek']);
    expect(ctl.record.save_dir).toBe('/home/u/Vorlek');
  });

  test('going back resizes and then goes home; a failed resize stays', async () => {
    const { core, ctl } = await opened();
    await ctl.back();
    expect(core.log).toEqual(['resize_main {"width":680,"height":580}', 'home']);
    const recording = await opened();
    recording.ctl.startRecording('new');
    recording.core.log.length = 0;
    await recording.ctl.back();
    expect(recording.core.log).toEqual(['keys released', 'resume_hotkeys', 'resize_main {"width":680,"height":580}', 'home']);
    const failing = await opened({ resize_main: { error: 'x' } });
    await failing.ctl.back();
    expect(failing.core.log).not.toContain('home');
  });
});

describe('recording a hotkey', () => {
  test('modifiers alone keep recording; a key ends it, registers at once and resumes the hotkeys', async () => {
    const { core, ctl } = await opened();
    ctl.startRecording('new');
    await core.settle();
    expect(ctl.messages.new).toBe('Klavishalarni bosing…');
    expect(ctl.hotkeyError('last')).toBeNull(); // no error box while recording
    await core.press('ControlLeft', 'c');
    await core.press('AltLeft', 'ca');
    expect(ctl.recording).toBe('new');
    await core.press('KeyK', 'ca');
    expect(core.log).toEqual(['suspend_hotkeys', 'keys taken', 'keys released', 'resume_hotkeys', 'set_hotkey {"hotkey":"Ctrl+Alt+K"}']);
    expect(core.prevented).toBe(3);
    expect(ctl.record.hotkey).toBe('Ctrl+Alt+K');
    expect(ctl.messages.new).toBe("Ro'yxatga olindi ✓ Ctrl+Alt+K");
    expect(core.taking).toBe(false);
  });

  test.each([
    ['new', 'Cmd+Shift+1', "Bu kombinatsiya 'Oxirgi region' hotkeyiga band"],
    ['last', 'Cmd+Shift+2', "Bu kombinatsiya 'Yangi region' hotkeyiga band"],
  ] as const)('recording %s as the other slot\'s %s is refused on the page', async (slot, _combo, message) => {
    const { core, ctl } = await opened();
    ctl.startRecording(slot);
    await core.press(slot === 'new' ? 'Digit1' : 'Digit2', 'ms');
    expect(ctl.messages[slot]).toBe(message);
    expect(core.log.filter((l) => l.startsWith('set_hotkey'))).toEqual([]);
  });

  test('a refused registration shows the core text and keeps the old hotkey', async () => {
    const { core, ctl } = await opened({ set_hotkey_last_region: { error: 'HotKey already registered: F5' } });
    ctl.startRecording('last');
    await core.press('F5');
    expect(ctl.messages.last).toBe('HotKey already registered: F5');
    expect(ctl.record.hotkey_last_region).toBe('Cmd+Shift+1');
  });

  test('Esc cancels, the time limit ends it, and leaving the page stops it', async () => {
    const { core, ctl } = await opened();
    ctl.startRecording('new');
    await core.press('Escape');
    expect([ctl.recording, ctl.messages.new]).toEqual([null, 'Bekor qilindi']);

    ctl.startRecording('last');
    await core.fire(15000);
    expect([ctl.recording, ctl.messages.last]).toEqual([null, 'Vaqt tugadi — bekor qilindi']);

    ctl.startRecording('new');
    core.log.length = 0;
    ctl.leave();
    await core.settle();
    expect(core.log).toEqual(['keys released', 'resume_hotkeys']);
    expect(core.handlers.size).toBe(0);
  });

  test('switching to the other slot keeps the first message and silences its timer', async () => {
    const { core, ctl } = await opened();
    ctl.startRecording('new');
    ctl.startRecording('last');
    const [first, second] = core.timers.filter((t) => t.ms === 15000);
    expect(first.live).toBe(false);
    expect(second.live).toBe(true);
    expect(ctl.messages).toEqual({ new: 'Klavishalarni bosing…', last: 'Klavishalarni bosing…' });
    await core.press('KeyJ', 'c');
    expect(ctl.record.hotkey_last_region).toBe('Ctrl+J');
  });

  test('clearing a slot sends an empty text; a failure keeps the hotkey', async () => {
    const { core, ctl } = await opened();
    await ctl.clearSlot('new');
    expect(core.log).toEqual(['set_hotkey {"hotkey":""}']);
    expect([ctl.record.hotkey, ctl.messages.new]).toEqual(['', "Tozalandi — o'chiq"]);
    const failing = await opened({ set_hotkey_last_region: { error: 'x' } });
    await failing.ctl.clearSlot('last');
    expect([failing.ctl.record.hotkey_last_region, failing.ctl.messages.last]).toEqual(['Cmd+Shift+1', "Tozalab bo'lmadi: x"]);
  });

  test('a status event replaces the stored status', async () => {
    const { core, ctl } = await opened();
    core.handlers.get('vorlek://hotkey-status')!({ ...STATUS_OK, last_region: { accelerator: 'Cmd+Shift+1', ok: true, error: null } });
    expect(ctl.hotkeyError('last')).toBeNull();
  });
});

describe('update check', () => {
  test.each([
    [{}, "Siz eng so'nggi versiyadasiz (yoki yangilanish yo'q).", []],
    [{ check: { value: { version: '1.4.0' } } }, "O'rnatildi — qayta ishga tushmoqda…", ['install', 'restart']],
    [{ check: { error: 'tarmoq yo‘q' } }, "Yangilanishni tekshirib bo'lmadi: tarmoq yo‘q", []],
    [{ check: { value: { version: '1.4.0' } }, install: { error: 'imzo xato' } }, "Yangilanishni tekshirib bo'lmadi: imzo xato", ['install']],
  ])('%o ends with its status', async (answers, status, steps) => {
    const { core, ctl } = await opened(answers as Record<string, Answer>);
    const check = ctl.checkUpdate();
    expect([ctl.updateRunning, ctl.updateStatus]).toEqual([true, 'Tekshirilmoqda…']);
    await check;
    expect([ctl.updateRunning, ctl.updateStatus]).toEqual([false, status]);
    expect(core.log).toEqual(steps);
  });
});
