import { describe, expect, test } from 'vitest';
import { combinationOf, HeldCommandKeys, keyName } from './keys';

const press = (code: string, mods = '') => ({
  code,
  metaKey: mods.includes('m'),
  ctrlKey: mods.includes('c'),
  altKey: mods.includes('a'),
  shiftKey: mods.includes('s'),
});

describe('recorded combinations', () => {
  test.each([
    ['KeyQ', 'ms', 'Cmd+Shift+Q'],
    ['Digit2', 'csam', 'Cmd+Ctrl+Alt+Shift+2'],
    ['F5', '', 'F5'],
    ['PrintScreen', 's', 'Shift+PrintScreen'],
    ['Numpad1', 'c', 'Ctrl+Numpad1'],
    ['ArrowUp', 'a', 'Alt+ArrowUp'],
    ['Minus', 'c', 'Ctrl+Minus'],
    ['Space', 'm', 'Cmd+Space'],
  ])('%s with %s is %s', (code, mods, expected) => {
    expect(combinationOf(press(code, mods))).toBe(expected);
  });

  test.each(['MetaLeft', 'MetaRight', 'OSLeft', 'ControlLeft', 'AltRight', 'ShiftLeft'])(
    'the modifier key %s alone names nothing',
    (code) => {
      expect(keyName(code)).toBeNull();
      expect(combinationOf(press(code, 'cs'))).toBeNull();
    },
  );
});

test('a held Super key counts as the command key until it is released', () => {
  const held = new HeldCommandKeys();
  held.observe('keydown', 'ShiftLeft');
  expect(held.any).toBe(false);
  held.observe('keydown', 'MetaLeft');
  held.observe('keydown', 'OSRight');
  held.observe('keyup', 'MetaLeft');
  expect(held.any).toBe(true);
  held.observe('keyup', 'OSRight');
  expect(held.any).toBe(false);
});
