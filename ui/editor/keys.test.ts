import { expect, test } from 'vitest';
import { shortcutFor, type KeyPress } from './keys';

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...mods,
});

test.each([
  [press('v'), { kind: 'tool', tool: 'select' }],
  [press('P', { shiftKey: true }), { kind: 'tool', tool: 'pen' }],
  [press('l'), { kind: 'tool', tool: 'line' }],
  [press('a'), { kind: 'tool', tool: 'arrow' }],
  [press('r'), { kind: 'tool', tool: 'rect' }],
  [press('o'), { kind: 'tool', tool: 'ellipse' }],
  [press('h'), { kind: 'tool', tool: 'highlighter' }],
  [press('t'), { kind: 'tool', tool: 'text' }],
  [press('b'), { kind: 'tool', tool: 'blur' }],
  [press('Escape'), { kind: 'escape' }],
  [press('z', { metaKey: true }), { kind: 'undo' }],
  [press('z', { ctrlKey: true }), { kind: 'undo' }],
  [press('Z', { ctrlKey: true, shiftKey: true }), { kind: 'redo' }],
  [press('y', { metaKey: true }), { kind: 'redo' }],
  [press('c', { ctrlKey: true }), { kind: 'copy' }],
  [press('s', { metaKey: true }), { kind: 'save' }],
  [press('Delete'), { kind: 'delete' }],
  [press('Backspace'), { kind: 'delete' }],
  // Left alone: tool letters with command, other letters and keys.
  [press('r', { ctrlKey: true }), null],
  [press('v', { metaKey: true }), null],
  [press('x'), null],
  [press('Enter'), null],
  [press('ArrowLeft'), null],
])('%o → %o', (key, expected) => {
  expect(shortcutFor(key)).toEqual(expected);
});
