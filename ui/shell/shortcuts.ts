// Keyboard shortcuts as the user's keyboard labels them: macOS prints symbols on its modifier
// keys, other systems print the names ("Ctrl"), and there the command key's shortcuts use Ctrl.

export type ShortcutPlatform = 'mac' | 'other';

export function currentShortcutPlatform(): ShortcutPlatform {
  const name = (typeof navigator !== 'undefined' && (navigator.platform || navigator.userAgent)) || '';
  return /mac/i.test(name) ? 'mac' : 'other';
}

const MAC_SYMBOLS: Record<string, string> = { Cmd: '⌘', Shift: '⇧', Ctrl: '⌃', Alt: '⌥' };
const OTHER_NAMES: Record<string, string> = { Cmd: 'Ctrl' };

/** `keys` is "+"-separated with the command key written "Cmd": "Cmd+Shift+Z" gives "⌘⇧Z" on
 * macOS and "Ctrl+Shift+Z" elsewhere. */
export function shortcutText(keys: string, platform: ShortcutPlatform): string {
  const names = platform === 'mac' ? MAC_SYMBOLS : OTHER_NAMES;
  const parts = keys.split('+').map((part) => (Object.prototype.hasOwnProperty.call(names, part) ? names[part] : part));
  return parts.join(platform === 'mac' ? '' : '+');
}
