import { expect, test } from 'vitest';
import { SIZES, TOOLS, toolTooltip } from './tools';

test('sizes S, M, L give stroke width, font size and pixel block', () => {
  expect(SIZES).toEqual({
    S: { stroke: 2, font: 16, block: 6 },
    M: { stroke: 4, font: 26, block: 10 },
    L: { stroke: 8, font: 40, block: 18 },
  });
});

test('tool tooltips are the label and the key in round brackets, in toolbar order', () => {
  expect(TOOLS.map(toolTooltip)).toEqual([
    "Tanlov / ko'chirish (V)",
    'Qalam (P)',
    'Chiziq (L)',
    "O'q (A)",
    "To'rtburchak (R)",
    'Ellips (O)',
    'Marker (H)',
    'Matn (T)',
    'Blur / pikselatsiya (B)',
  ]);
});
