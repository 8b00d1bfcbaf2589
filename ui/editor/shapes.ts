// Konva shapes of the annotation objects: creation at the press point, updates while drawing,
// and the box the keep-or-drop rule measures.
import type { Shape } from 'konva/lib/Shape';
import { Arrow } from 'konva/lib/shapes/Arrow';
import { Ellipse } from 'konva/lib/shapes/Ellipse';
import { Image as KonvaImage } from 'konva/lib/shapes/Image';
import { Line } from 'konva/lib/shapes/Line';
import { Rect } from 'konva/lib/shapes/Rect';
import { Text } from 'konva/lib/shapes/Text';
import { dragBox, dragEllipse, pointsBox, type Box } from './geometry';
import type { ObjectKind } from './model';
import {
  ARROW_HEAD_FACTOR,
  FRAME_COLOUR,
  HIGHLIGHTER_OPACITY,
  HIGHLIGHTER_WIDTH_FACTOR,
  PEN_TENSION,
  TEXT_FONT_FAMILY,
  type SizeInfo,
  type ToolId,
} from './tools';

const KIND_ATTR = 'vorlekKind';
export const BLUR_NAME = 'blur';
const BLUR_PREVIEW_NAME = 'blur-preview';

export type DrawTool = Exclude<ToolId, 'select' | 'text'>;

export function kindOf(shape: Shape): ObjectKind {
  return shape.getAttr(KIND_ATTR) as ObjectKind;
}

/** The object a drawing tool starts at its press point (for "blur", the dashed preview). */
export function startShape(tool: DrawTool, x0: number, y0: number, colour: string, size: SizeInfo): Shape {
  const w = size.stroke;
  switch (tool) {
    case 'pen':
      // The first point twice, so that a click without moving still paints a dot.
      return new Line({
        points: [x0, y0, x0, y0],
        stroke: colour,
        strokeWidth: w,
        lineCap: 'round',
        lineJoin: 'round',
        tension: PEN_TENSION,
        [KIND_ATTR]: 'pen',
      });
    case 'highlighter':
      return new Line({
        points: [x0, y0, x0, y0],
        stroke: colour,
        strokeWidth: w * HIGHLIGHTER_WIDTH_FACTOR,
        lineCap: 'round',
        lineJoin: 'round',
        opacity: HIGHLIGHTER_OPACITY,
        globalCompositeOperation: 'multiply',
        [KIND_ATTR]: 'highlighter',
      });
    case 'line':
      return new Line({ points: [x0, y0, x0, y0], stroke: colour, strokeWidth: w, lineCap: 'round', [KIND_ATTR]: 'line' });
    case 'arrow':
      return new Arrow({
        points: [x0, y0, x0, y0],
        stroke: colour,
        fill: colour,
        strokeWidth: w,
        lineCap: 'round',
        pointerLength: ARROW_HEAD_FACTOR * w,
        pointerWidth: ARROW_HEAD_FACTOR * w,
        [KIND_ATTR]: 'arrow',
      });
    case 'rect':
      return new Rect({ x: x0, y: y0, width: 0, height: 0, stroke: colour, strokeWidth: w, lineJoin: 'miter', [KIND_ATTR]: 'rect' });
    case 'ellipse':
      return new Ellipse({ x: x0, y: y0, radiusX: 0, radiusY: 0, stroke: colour, strokeWidth: w, [KIND_ATTR]: 'ellipse' });
    case 'blur':
      return new Rect({
        x: x0,
        y: y0,
        width: 0,
        height: 0,
        name: BLUR_PREVIEW_NAME,
        fill: 'rgba(255,122,46,0.15)',
        stroke: FRAME_COLOUR,
        strokeWidth: 1,
        dash: [4, 4],
        listening: false,
      });
  }
}

/** Follows the pointer at (x, y) while the object is being drawn from (x0, y0). */
export function dragShapeTo(tool: DrawTool, shape: Shape, x0: number, y0: number, x: number, y: number): void {
  switch (tool) {
    case 'pen':
    case 'highlighter': {
      const line = shape as Line;
      line.points(line.points().concat([x, y]));
      return;
    }
    case 'line':
    case 'arrow':
      (shape as Line).points([x0, y0, x, y]);
      return;
    case 'rect':
    case 'blur':
      shape.setAttrs(dragBox(x0, y0, x, y));
      return;
    case 'ellipse':
      shape.setAttrs(dragEllipse(x0, y0, x, y));
      return;
  }
}

/** The drawn geometry's box without stroke, as the keep-or-drop rule measures it. */
export function drawnBox(tool: DrawTool, shape: Shape): Box {
  switch (tool) {
    case 'pen':
    case 'highlighter':
    case 'line':
    case 'arrow':
      return pointsBox((shape as Line).points());
    case 'ellipse': {
      const e = shape as Ellipse;
      return { x: e.x() - e.radiusX(), y: e.y() - e.radiusY(), width: e.radiusX() * 2, height: e.radiusY() * 2 };
    }
    case 'rect':
    case 'blur':
      return { x: shape.x(), y: shape.y(), width: shape.width(), height: shape.height() };
  }
}

export function textObject(x: number, y: number, text: string, fontSize: number, colour: string): Shape {
  return new Text({
    x,
    y,
    text,
    fontSize,
    fill: colour,
    fontFamily: TEXT_FONT_FAMILY,
    lineHeight: 1,
    wrap: 'none',
    [KIND_ATTR]: 'text',
  });
}

/**
 * A pixelated area showing its fixed mosaic raster scaled to its box. The raster is drawn
 * without smoothing so that the blocks stay sharp at any export ratio; a zero stroke width keeps
 * a colour given to it from painting an outline.
 */
export function blurObject(box: Box, raster: HTMLCanvasElement): Shape {
  return new KonvaImage({
    x: box.x,
    y: box.y,
    width: box.width,
    height: box.height,
    image: raster,
    name: BLUR_NAME,
    strokeWidth: 0,
    [KIND_ATTR]: 'blur',
    sceneFunc(context, shape) {
      const ctx = context._context;
      const smoothing = ctx.imageSmoothingEnabled;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(raster, 0, 0, shape.width(), shape.height());
      ctx.imageSmoothingEnabled = smoothing;
    },
  });
}
