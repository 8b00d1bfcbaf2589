// Naming a pressed key combination the way the core's hotkey texts spell it. Keys are named by
// their position on a US layout (KeyboardEvent.code), so a combination means the same physical
// keys whatever layout the user types with.

export interface KeyPress {
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIER_POSITIONS = ['Meta', 'OS', 'Control', 'Alt', 'Shift'];

/** The key's own name, or null for a modifier key (recording then goes on). */
export function keyName(code: string): string | null {
  if (MODIFIER_POSITIONS.some((prefix) => code.startsWith(prefix))) return null;
  if (code.startsWith('Key')) return code.slice(3);
  if (code.startsWith('Digit')) return code.slice(5);
  return code;
}

/** "Cmd+Shift+2" for a press, or null while only modifiers are down. */
export function combinationOf(press: KeyPress): string | null {
  const key = keyName(press.code);
  if (key === null || key === '') return null;
  const parts: string[] = [];
  if (press.metaKey) parts.push('Cmd');
  if (press.ctrlKey) parts.push('Ctrl');
  if (press.altKey) parts.push('Alt');
  if (press.shiftKey) parts.push('Shift');
  parts.push(key);
  return parts.join('+');
}

const COMMAND_KEY_POSITIONS = ['MetaLeft', 'MetaRight', 'OSLeft', 'OSRight'];

/**
 * Which command keys (Super on Linux) are held. WebKitGTK delivers the Super key's own press but
 * leaves metaKey unset on the keys pressed with it, so the page keeps count itself.
 */
export class HeldCommandKeys {
  private held = new Set<string>();

  observe(type: string, code: string): void {
    if (!COMMAND_KEY_POSITIONS.includes(code)) return;
    if (type === 'keydown') this.held.add(code);
    else if (type === 'keyup') this.held.delete(code);
  }

  get any(): boolean {
    return this.held.size > 0;
  }
}
