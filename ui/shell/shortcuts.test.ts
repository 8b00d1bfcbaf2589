import { describe, expect, it } from 'vitest';
import { shortcutText } from './shortcuts';

describe('shortcutText', () => {
  it.each([
    ['Cmd+Z', 'mac', '⌘Z'],
    ['Cmd+Shift+Z', 'mac', '⌘⇧Z'],
    ['Cmd+Z', 'other', 'Ctrl+Z'],
    ['Cmd+Shift+Z', 'other', 'Ctrl+Shift+Z'],
    ['Cmd+C', 'other', 'Ctrl+C'],
    ['Del', 'other', 'Del'],
  ] as const)('%s on %s is %s', (keys, platform, text) => {
    expect(shortcutText(keys, platform)).toBe(text);
  });
});
