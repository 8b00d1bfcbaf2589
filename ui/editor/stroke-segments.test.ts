import { Line } from 'konva/lib/shapes/Line';
import { describe, expect, test } from 'vitest';
import { segmentAt, segmentCount } from './stroke-segments';

type Recorded = number[];

/** Konva's own segments of a curved line: start, control points and end of each. */
function konvaSegments(line: Line): Recorded[] {
  const out: Recorded[] = [];
  (line as unknown as { _eachTensionSegment(q: (...a: number[]) => void, c: (...a: number[]) => void): void })._eachTensionSegment(
    (...a) => out.push(a),
    (...a) => out.push(a),
  );
  return out;
}

describe('stroke segments', () => {
  test.each([
    { name: 'three points', points: [10, 10, 40, 60, 90, 20] },
    { name: 'a wavy stroke', points: [0, 0, 30, 40, 60, -10, 90, 50, 90, 50, 140, 0, 170, 80] },
  ])('with tension they are the segments Konva paints: $name', ({ points }) => {
    const line = new Line({ points, tension: 0.4 });
    const tp = line.getTensionPoints();
    const ours = Array.from({ length: segmentCount(points) }, (_, j) => segmentAt(points, tp, j));
    expect(ours).toEqual(konvaSegments(line));
  });

  test('without tension they are the straight pieces between the points', () => {
    const points = [0, 0, 5, 5, 9, 1];
    expect([segmentAt(points, null, 0), segmentAt(points, null, 1)]).toEqual([
      [0, 0, 5, 5],
      [5, 5, 9, 1],
    ]);
  });
});
