// Hotkey texts as the main page shows them: key caps and the lines of the hotkey warning.

export interface HotkeySlot {
  accelerator: string;
  ok: boolean;
  error: string | null;
}

export interface HotkeyStatus {
  new_region: HotkeySlot;
  last_region: HotkeySlot;
}

export type KeyPlatform = 'mac' | 'other';

// macOS draws modifiers as the symbols printed on its keys.
const MAC_SYMBOLS: Record<string, string> = { Cmd: '⌘', Shift: '⇧', Ctrl: '⌃', Alt: '⌥' };
// Elsewhere the command key is the one labelled Super; the other modifiers keep their names.
const OTHER_NAMES: Record<string, string> = { Cmd: 'Super' };

/** One key cap per "+"-separated part of an accelerator text; an empty text gives none. */
export function keyCaps(accelerator: string, platform: KeyPlatform): string[] {
  const names = platform === 'mac' ? MAC_SYMBOLS : OTHER_NAMES;
  return accelerator
    .split('+')
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .map((part) => (Object.prototype.hasOwnProperty.call(names, part) ? names[part] : part));
}

/** The hotkey the capture button shows before (or instead of) the settings' own. */
export function defaultNewRegionHotkey(platform: KeyPlatform): string {
  return platform === 'mac' ? 'Cmd+Shift+2' : 'PrintScreen';
}

export interface WarningLine {
  /** The bold part: which hotkey and its accelerator. */
  title: string;
  /** The core's own error text, shown as plain text after the title. */
  detail: string;
}

const SLOT_LABELS: [keyof HotkeyStatus, string][] = [
  ['new_region', 'Yangi region'],
  ['last_region', 'Oxirgi region'],
];

/** One line per slot whose registration failed, new region first; none when both work. */
export function warningLines(status: HotkeyStatus | null): WarningLine[] {
  if (!status) return [];
  return SLOT_LABELS.flatMap(([key, label]) => {
    const slot = status[key];
    if (!slot || slot.ok !== false) return [];
    return [{ title: `«${label}» hotkey (${slot.accelerator}) ishlamayapti.`, detail: slot.error ?? '' }];
  });
}

function isSlot(value: unknown): value is HotkeySlot {
  if (!value || typeof value !== 'object') return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.accelerator === 'string' && typeof v.ok === 'boolean' && (v.error === null || typeof v.error === 'string')
  );
}

/** A `HotkeyStatus` from an answer or event payload, or null when it has another shape. */
export function readHotkeyStatus(value: unknown): HotkeyStatus | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (!isSlot(v.new_region) || !isSlot(v.last_region)) return null;
  return { new_region: v.new_region, last_region: v.last_region };
}
