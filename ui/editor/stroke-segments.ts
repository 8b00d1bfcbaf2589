// The segments of a freehand stroke as Konva's Line paints them, so a part of the stroke can be
// painted alone: a straight polyline, or with tension a quadratic curve at each end and cubic
// curves between, their control points taken from Line#getTensionPoints.
import { pointsBox, type Box } from './geometry';

/**
 * One segment: its start point, then its control points (none, one or two) and its end point,
 * flat as [x0, y0, (cx, cy)*, x, y].
 */
export type Segment = number[];

/** Segment j (0-based, from point j to point j + 1); `tp` is null for a straight polyline. */
export function segmentAt(points: readonly number[], tp: readonly number[] | null, j: number): Segment {
  const x0 = points[2 * j];
  const y0 = points[2 * j + 1];
  const x = points[2 * j + 2];
  const y = points[2 * j + 3];
  if (!tp) return [x0, y0, x, y];
  const last = points.length / 2 - 2;
  if (j === 0) return [x0, y0, tp[0], tp[1], x, y];
  if (j === last) return [x0, y0, tp[tp.length - 2], tp[tp.length - 1], x, y];
  return [x0, y0, tp[6 * j - 2], tp[6 * j - 1], tp[6 * j], tp[6 * j + 1], x, y];
}

export function segmentCount(points: readonly number[]): number {
  return Math.max(0, points.length / 2 - 1);
}

/** A box holding the segment: the curve stays inside its control polygon. */
export function segmentBox(s: Segment): Box {
  return pointsBox(s);
}

/** Adds the segment to a path: a new subpath unless it continues the previous one. */
export function traceSegment(path: CanvasPath, s: Segment, continues: boolean): void {
  if (!continues) path.moveTo(s[0], s[1]);
  if (s.length === 4) path.lineTo(s[2], s[3]);
  else if (s.length === 6) path.quadraticCurveTo(s[2], s[3], s[4], s[5]);
  else path.bezierCurveTo(s[2], s[3], s[4], s[5], s[6], s[7]);
}

export function unionBox(a: Box | null, b: Box | null): Box | null {
  if (!a) return b;
  if (!b) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    width: Math.max(a.x + a.width, b.x + b.width) - x,
    height: Math.max(a.y + a.height, b.y + b.height) - y,
  };
}

export function inflateBox(b: Box, by: number): Box {
  return { x: b.x - by, y: b.y - by, width: b.width + 2 * by, height: b.height + 2 * by };
}

export function boxesMeet(a: Box, b: Box): boolean {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

/** The box grown outwards to whole device pixels, so clearing it leaves no partly cleared edge. */
export function deviceAlignedBox(b: Box, pixelRatio: number): Box {
  const x0 = Math.floor(b.x * pixelRatio) / pixelRatio;
  const y0 = Math.floor(b.y * pixelRatio) / pixelRatio;
  const x1 = Math.ceil((b.x + b.width) * pixelRatio) / pixelRatio;
  const y1 = Math.ceil((b.y + b.height) * pixelRatio) / pixelRatio;
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}
