// Shape geometry while drawing, and the rules that drop objects too small to keep.
import { ARROW_HEAD_FACTOR, HIGHLIGHTER_WIDTH_FACTOR, type ToolId } from './tools';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The rectangle dragged from (x0, y0) to (x, y). */
export function dragBox(x0: number, y0: number, x: number, y: number): Box {
  return { x: Math.min(x0, x), y: Math.min(y0, y), width: Math.abs(x - x0), height: Math.abs(y - y0) };
}

/** The ellipse inscribed in the dragged rectangle. */
export function dragEllipse(x0: number, y0: number, x: number, y: number) {
  return { x: (x0 + x) / 2, y: (y0 + y) / 2, radiusX: Math.abs(x - x0) / 2, radiusY: Math.abs(y - y0) / 2 };
}

/** Bounding box of a flat [x, y, x, y, ...] point list. */
export function pointsBox(points: readonly number[]): Box {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let i = 0; i + 1 < points.length; i += 2) {
    minX = Math.min(minX, points[i]);
    maxX = Math.max(maxX, points[i]);
    minY = Math.min(minY, points[i + 1]);
    maxY = Math.max(maxY, points[i + 1]);
  }
  if (minX > maxX) return { x: 0, y: 0, width: 0, height: 0 };
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

/** Smallest size, in display px, that a drawn object keeps in at least one direction. */
export const MIN_DRAWN_PX = 3;
/** Smallest width and height, in display px, of a pixelated area. */
export const MIN_BLUR_PX = 4;

/**
 * Whether a just-drawn object stays. Its box is measured with its stroke (the stroke width added
 * to both sides' total) and, for an arrow, a head width taller; it goes when it is under 3 px
 * both ways. Pen strokes always stay; pixelated areas have their own rule.
 */
export function keepsDrawnObject(tool: ToolId, shapeBox: { width: number; height: number }, strokeWidth: number): boolean {
  if (tool === 'pen') return true;
  const width = tool === 'highlighter' ? strokeWidth * HIGHLIGHTER_WIDTH_FACTOR : strokeWidth;
  const measuredW = shapeBox.width + width;
  let measuredH = shapeBox.height + width;
  if (tool === 'arrow') measuredH += ARROW_HEAD_FACTOR * strokeWidth;
  return !(measuredW < MIN_DRAWN_PX && measuredH < MIN_DRAWN_PX);
}

export function keepsBlur(box: { width: number; height: number }): boolean {
  return box.width >= MIN_BLUR_PX && box.height >= MIN_BLUR_PX;
}

/**
 * The pixel ratio handed to the renderer. A ratio computed as width / displayW can land a hair
 * under the whole number when multiplied back (1920.9999999999998), and the renderer's bitmap
 * would lose a column; the nudge is far below a pixel for any real picture.
 */
export function exportPixelRatio(exportRatio: number): number {
  return exportRatio * (1 + 1e-9);
}
