// Keyboard shortcuts of the editor. "command" is the Command key or the Control key.
import { TOOLS, type ToolId } from './tools';

export type Shortcut =
  | { kind: 'escape' }
  | { kind: 'undo' }
  | { kind: 'redo' }
  | { kind: 'copy' }
  | { kind: 'save' }
  | { kind: 'delete' }
  | { kind: 'tool'; tool: ToolId };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

const TOOL_BY_KEY = new Map(TOOLS.map((t) => [t.key, t.id]));

/** The editor's action for a key press, or null for keys the editor leaves alone. */
export function shortcutFor(e: KeyPress): Shortcut | null {
  if (e.key === 'Escape') return { kind: 'escape' };
  if (e.key === 'Delete' || e.key === 'Backspace') return { kind: 'delete' };
  // Letters compare in lower case so that Shift does not change them.
  const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
  const command = e.ctrlKey || e.metaKey;
  if (command) {
    if (letter === 'z') return e.shiftKey ? { kind: 'redo' } : { kind: 'undo' };
    if (letter === 'y') return { kind: 'redo' };
    if (letter === 'c') return { kind: 'copy' };
    if (letter === 's') return { kind: 'save' };
    return null;
  }
  const tool = TOOL_BY_KEY.get(letter);
  return tool ? { kind: 'tool', tool } : null;
}
