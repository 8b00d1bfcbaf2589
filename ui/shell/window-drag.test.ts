import { expect, test } from 'vitest';
import { WindowDrag } from './window-drag';

function drag() {
  const starts: [number, number][] = [];
  return { region: new WindowDrag((x, y) => void starts.push([x, y])), starts: () => starts.length, from: starts };
}

test('a press and a move past the threshold starts one window move from the press point', () => {
  const d = drag();
  d.region.down({ clientX: 10, clientY: 10, button: 0 });
  d.region.move({ clientX: 12, clientY: 11, buttons: 1 });
  expect(d.starts()).toBe(0);
  d.region.move({ clientX: 10, clientY: 13, buttons: 1 });
  d.region.move({ clientX: 40, clientY: 40, buttons: 1 });
  expect(d.from).toEqual([[10, 10]]);
});

test.each([
  ['another button', { button: 2 }, { buttons: 2 }],
  ['a move after the button came up', { button: 0 }, { buttons: 0 }],
])('no move for %s', (_, press, motion) => {
  const d = drag();
  d.region.down({ clientX: 0, clientY: 0, ...press });
  d.region.move({ clientX: 50, clientY: 50, ...motion });
  d.region.move({ clientX: 60, clientY: 60, buttons: 1 });
  expect(d.starts()).toBe(0);
});

test('a click (press and release in place) never moves the window', () => {
  const d = drag();
  d.region.down({ clientX: 5, clientY: 5, button: 0 });
  d.region.up();
  d.region.move({ clientX: 50, clientY: 50, buttons: 1 });
  expect(d.starts()).toBe(0);
});
