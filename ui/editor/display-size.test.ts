import { expect, test } from 'vitest';
import { displayParams } from './display-size';

test.each([
  // picture, window inner size, expected
  [{ width: 400, height: 300 }, { width: 1000, height: 720 }, { displayW: 400, displayH: 300, exportRatio: 1 }],
  [{ width: 3840, height: 2160 }, { width: 1000, height: 720 }, { displayW: 960, displayH: 540, exportRatio: 4 }],
  // height bound: free 600 × 480
  [{ width: 1000, height: 1000 }, { width: 640, height: 600 }, { displayW: 480, displayH: 480, exportRatio: 1000 / 480 }],
])('%o in %o', (picture, inner, expected) => {
  expect(displayParams(picture, inner)).toEqual(expected);
});
