import { describe, expect, test } from 'vitest';
import {
  clipToViewport,
  dimCutout,
  editorLayout,
  hexColour,
  hitTest,
  isCommittable,
  magnifierPlacement,
  movedBeyondSlop,
  pictureRect,
  proposalFrom,
  scaleFactors,
  selectionRect,
  sizeLabel,
  windowsOnMonitor,
} from './geometry';

const VIEW = { width: 800, height: 600 };

test('the selection rectangle is the same whichever corner the drag starts from', () => {
  const want = { left: 10, top: 20, width: 30, height: 40 };
  for (const [a, b] of [
    [{ x: 10, y: 20 }, { x: 40, y: 60 }],
    [{ x: 40, y: 60 }, { x: 10, y: 20 }],
    [{ x: 40, y: 20 }, { x: 10, y: 60 }],
    [{ x: 10, y: 60 }, { x: 40, y: 20 }],
  ]) {
    expect(selectionRect(a, b)).toEqual(want);
  }
});

test.each([
  [3, 3, true],
  [2.9, 100, false],
  [100, 2, false],
])('%d × %d committable: %s', (width, height, ok) => {
  expect(isCommittable({ left: 0, top: 0, width, height })).toBe(ok);
});

test('the slop is strictly more than 4 px on either axis', () => {
  const press = { x: 100, y: 100 };
  expect(movedBeyondSlop(press, { x: 104, y: 96 })).toBe(false);
  expect(movedBeyondSlop(press, { x: 104.5, y: 100 })).toBe(true);
  expect(movedBeyondSlop(press, { x: 100, y: 95 })).toBe(true);
});

describe('scale and crop', () => {
  test.each([
    // picture, selection (CSS px) → picture rectangle, label
    [{ width: 1600, height: 1200 }, { left: 100, top: 100, width: 100, height: 50 }, { left: 200, top: 200, width: 200, height: 100 }, '200 × 100'],
    [{ width: 1200, height: 900 }, { left: 1, top: 1, width: 3, height: 3 }, { left: 2, top: 2, width: 5, height: 5 }, '5 × 5'],
    [{ width: 800, height: 600 }, { left: 5, top: 5, width: 0.2, height: 0 }, { left: 5, top: 5, width: 1, height: 1 }, '0 × 0'],
  ])('picture %j, selection %j', (picture, sel, want, label) => {
    const s = scaleFactors(picture, VIEW);
    expect(pictureRect(sel, s.x, s.y)).toEqual(want);
    expect(sizeLabel(sel, s.x, s.y)).toBe(label);
  });

  test('the editor gets the export ratio and a toolbar below only with 130 px to spare', () => {
    expect(editorLayout({ left: 0, top: 100, width: 100, height: 369 }, 200, VIEW)).toMatchObject({
      exportRatio: 2,
      toolbarBelow: true,
    });
    expect(editorLayout({ left: 0, top: 100, width: 100, height: 370 }, 200, VIEW).toolbarBelow).toBe(false);
  });

  test('a box with no room below or above keeps its toolbar inside', () => {
    expect(editorLayout({ left: 0, top: 100, width: 100, height: 370 }, 100, VIEW).toolbarInside).toBe(false);
    expect(editorLayout({ left: 0, top: 0, width: 100, height: VIEW.height }, 100, VIEW).toolbarInside).toBe(true);
    expect(editorLayout({ left: 0, top: 0, width: 100, height: 50 }, 100, VIEW).toolbarInside).toBe(false);
  });
});

describe('window picking', () => {
  const list = [
    { x: 1100, y: 100, width: 200, height: 150, title: 'Front', app: 'A' },
    { x: 1150, y: 150, width: 300, height: 200, title: '', app: 'Back' },
    { x: 900, y: 400, width: 100, height: 100, title: '', app: '' }, // ends exactly at the left edge
    { x: 1800, y: 0, width: 50, height: 50, title: 'right of it', app: '' },
    { x: 999, y: -50, width: 10, height: 51, title: 'reaches in', app: '' },
  ];
  const mapped = windowsOnMonitor(list, 1000, 0, VIEW);

  test('entries move into the monitor, keep their order and get a caption', () => {
    expect(mapped.map((w) => [w.left, w.top, w.title])).toEqual([
      [100, 100, 'Front'],
      [150, 150, 'Back'],
      [-1, -50, 'reaches in'],
    ]);
  });

  test('an entry with neither title nor app is called "Oyna"', () => {
    expect(windowsOnMonitor([{ x: 0, y: 0, width: 60, height: 60 }], 0, 0, VIEW)[0].title).toBe('Oyna');
  });

  test('the hit test takes the first entry in list order, edges included', () => {
    expect(hitTest(mapped, { x: 200, y: 200 })?.title).toBe('Front');
    expect(hitTest(mapped, { x: 300, y: 250 })?.title).toBe('Front');
    expect(hitTest(mapped, { x: 301, y: 250 })?.title).toBe('Back');
    expect(hitTest(mapped, { x: 700, y: 500 })).toBeNull();
  });

  test.each([
    [{ left: -100, top: 400, width: 300, height: 100 }, { start: { x: 0, y: 400 }, end: { x: 200, y: 500 } }],
    [{ left: 700, top: 500, width: 300, height: 300 }, { start: { x: 700, y: 500 }, end: { x: 800, y: 600 } }],
    [{ left: 797, top: 0, width: 100, height: 100 }, { start: { x: 797, y: 0 }, end: { x: 800, y: 100 } }],
    [{ left: 798, top: 0, width: 100, height: 100 }, null],
    [{ left: 0, top: -98, width: 100, height: 100 }, null],
  ])('clipping %j', (rect, want) => {
    expect(clipToViewport(rect, VIEW)).toEqual(want);
  });
});

describe('last-region proposal', () => {
  const record = { label: 'overlay-0', x: 200, y: 100, width: 300, height: 200, phys_width: 1600, phys_height: 1200 };
  const picture = { width: 1600, height: 1200 };

  test('a matching record becomes the selection corners in CSS pixels', () => {
    expect(proposalFrom(record, 'overlay-0', picture, 2, 2)).toEqual({
      start: { x: 100, y: 50 },
      end: { x: 250, y: 150 },
    });
  });

  test.each([
    ['null', null],
    ['another label', { ...record, label: 'overlay-1' }],
    ['another width', { ...record, phys_width: 1280 }],
    ['another height', { ...record, phys_height: 1000 }],
    ['zero width', { ...record, width: 0 }],
    ['zero height', { ...record, height: 0 }],
    ['a missing x', { ...record, x: undefined }],
  ])('%s gives no proposal', (_name, r) => {
    expect(proposalFrom(r, 'overlay-0', picture, 2, 2)).toBeNull();
  });
});

test.each([
  [{ x: 100, y: 100 }, { x: 120, y: 120 }],
  [{ x: 640, y: 440 }, { x: 660, y: 460 }],
  [{ x: 641, y: 441 }, { x: 481, y: 281 }],
  [{ x: 10, y: 590 }, { x: 30, y: 430 }],
])('the magnifier for pointer %j sits at %j', (pointer, want) => {
  expect(magnifierPlacement(pointer, VIEW)).toEqual(want);
});

test('colours are six lower-case hex digits', () => {
  expect(hexColour(0, 10, 255)).toBe('#000aff');
});

test('the edit dim traces the viewport, then the box', () => {
  expect(dimCutout({ left: 10, top: 20, width: 30, height: 40 })).toBe(
    'polygon(evenodd, 0 0, 100% 0, 100% 100%, 0 100%, 0 0, 10px 20px, 10px 60px, 40px 60px, 40px 20px, 10px 20px)',
  );
});
