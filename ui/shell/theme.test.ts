import { expect, test } from 'vitest';
import { accentFromStored, themeFromSettings } from './theme';

test.each([
  [{ theme: 'light' }, 'light'],
  [{ theme: 'Light' }, 'dark'],
  [{ theme: 'LIGHT' }, 'dark'],
  [{ theme: '' }, 'dark'],
  [{ theme: 'dark' }, 'dark'],
  [{}, 'dark'],
  [null, 'dark'],
])('settings %j give the %s theme', (settings, want) => {
  expect(themeFromSettings(settings)).toBe(want);
});

test.each([
  ['ember', 'ember'],
  ['lime', 'lime'],
  ['molten', 'molten'],
  ['Ember', 'molten'],
  ['', 'molten'],
  [null, 'molten'],
])('stored accent %j means %s', (stored, want) => {
  expect(accentFromStored(stored)).toBe(want);
});
