import { expect, test } from 'vitest';
import { keyCaps, readHotkeyStatus, warningLines, type HotkeyStatus } from './hotkeys';

test.each([
  ['Cmd+Shift+2', 'mac', ['⌘', '⇧', '2']],
  ['Ctrl+Alt+PrintScreen', 'mac', ['⌃', '⌥', 'PrintScreen']],
  ['Cmd+Shift+2', 'other', ['Super', 'Shift', '2']],
  ['Ctrl+Alt+PrintScreen', 'other', ['Ctrl', 'Alt', 'PrintScreen']],
  ['PrintScreen', 'other', ['PrintScreen']],
  // Only whole parts are modifiers: "Cmdx" and lower-case names stay as written.
  ['Cmdx+cmd+F1', 'mac', ['Cmdx', 'cmd', 'F1']],
  ['', 'other', []],
  [' + ', 'mac', []],
] as const)('%j on %s gives %j', (text, platform, want) => {
  expect(keyCaps(text, platform)).toEqual(want);
});

const slot = (accelerator: string, error: string | null) => ({ accelerator, ok: error === null, error });

test.each([
  ['no status yet', null, []],
  ['both working', { new_region: slot('A', null), last_region: slot('B', null) }, []],
  [
    'both failing, new region first',
    { new_region: slot('Ctrl+Q', 'band'), last_region: slot('Shift+1', '«Shift+1» ro\'yxatga olinmadi: x') },
    [
      { title: '«Yangi region» hotkey (Ctrl+Q) ishlamayapti.', detail: 'band' },
      { title: '«Oxirgi region» hotkey (Shift+1) ishlamayapti.', detail: "«Shift+1» ro'yxatga olinmadi: x" },
    ],
  ],
  [
    'a failing slot without an error text',
    { new_region: slot('A', null), last_region: { accelerator: 'B', ok: false, error: null } },
    [{ title: '«Oxirgi region» hotkey (B) ishlamayapti.', detail: '' }],
  ],
] as const)('warning lines: %s', (_name, status, want) => {
  expect(warningLines(status as HotkeyStatus | null)).toEqual(want);
});

test.each([
  [null],
  ['text'],
  [{ new_region: slot('A', null) }],
  [{ new_region: slot('A', null), last_region: { accelerator: 'B', ok: 'no', error: null } }],
])('%j is not a hotkey status', (value) => {
  expect(readHotkeyStatus(value)).toBeNull();
});
