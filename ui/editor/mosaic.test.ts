import { expect, test } from 'vitest';
import { pixelate } from './mosaic';

/** A width × height RGBA raster from a function of the pixel position. */
function raster(width: number, height: number, px: (x: number, y: number) => number[]) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(px(x, y), (y * width + x) * 4);
  return data;
}

const at = (data: Uint8ClampedArray, width: number, x: number, y: number) =>
  Array.from(data.slice((y * width + x) * 4, (y * width + x) * 4 + 4));

test('blocks from the top-left get the average of R, G, B and A separately; edge blocks are smaller', () => {
  // 5 × 3 with p = 2: blocks of 2×2, 2×2, 1×2 on top and 2×1, 2×1, 1×1 at the bottom.
  const data = raster(5, 3, (x, y) => [x * 10, y * 100, 200, x === 0 ? 0 : 255]);
  pixelate(data, 5, 3, 2);
  // Top-left block: x 0..1, y 0..1 → R (0+10)/2, G (0+100)/2, B 200, A (0+255)/2 rounded.
  expect(at(data, 5, 0, 0)).toEqual([5, 50, 200, 128]);
  expect(at(data, 5, 1, 1)).toEqual([5, 50, 200, 128]);
  expect(at(data, 5, 2, 0)).toEqual([25, 50, 200, 255]);
  // Right edge block one pixel wide.
  expect(at(data, 5, 4, 0)).toEqual([40, 50, 200, 255]);
  // Bottom row: blocks one pixel high.
  expect(at(data, 5, 0, 2)).toEqual([5, 200, 200, 128]);
  expect(at(data, 5, 4, 2)).toEqual([40, 200, 200, 255]);
});

test('a block larger than the raster averages everything', () => {
  const data = raster(2, 2, (x, y) => [x * 255, y * 255, 0, 255]);
  pixelate(data, 2, 2, 10);
  for (const [x, y] of [[0, 0], [1, 0], [0, 1], [1, 1]]) expect(at(data, 2, x, y)).toEqual([128, 128, 0, 255]);
});
