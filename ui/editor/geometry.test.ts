import { expect, test } from 'vitest';
import { dragBox, dragEllipse, exportPixelRatio, keepsBlur, keepsDrawnObject } from './geometry';
import type { ToolId } from './tools';

test('drags give the rectangle between press and pointer, and the ellipse inscribed in it', () => {
  expect(dragBox(50, 40, 10, 60)).toEqual({ x: 10, y: 40, width: 40, height: 20 });
  expect(dragEllipse(50, 40, 10, 60)).toEqual({ x: 30, y: 50, radiusX: 20, radiusY: 10 });
});

test.each([
  // tool, box without stroke, stroke width w, kept
  ['rect', 0, 0, 2, false],
  ['rect', 0, 0, 4, true],
  ['ellipse', 0.9, 0.9, 2, false],
  ['line', 0, 0, 2, false],
  ['line', 1, 0, 2, true], // 3 px wide with its stroke
  ['arrow', 0, 0, 2, true], // taller by its head
  ['highlighter', 0, 0, 2, true],
  ['pen', 0, 0, 2, true],
] as [ToolId, number, number, number, boolean][])('%s %d×%d at w %d: kept %s', (tool, width, height, w, kept) => {
  expect(keepsDrawnObject(tool, { width, height }, w)).toBe(kept);
});

test('a pixelated area needs 4 px both ways', () => {
  expect(keepsBlur({ width: 4, height: 4 })).toBe(true);
  expect(keepsBlur({ width: 3.9, height: 100 })).toBe(false);
  expect(keepsBlur({ width: 100, height: 3 })).toBe(false);
});

test('the export pixel ratio always gives back the whole picture width', () => {
  for (let width = 1; width <= 5000; width += 7) {
    for (const displayW of [Math.round(width * 0.37), Math.round(width * 0.5), Math.round(width * 0.83), width]) {
      if (displayW < 1) continue;
      expect(Math.floor(displayW * exportPixelRatio(width / displayW))).toBe(width);
    }
  }
});
