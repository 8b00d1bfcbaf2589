// Redraws of the annotation layer while an object is being drawn. A whole-layer redraw makes the
// web view repaint the whole canvas every frame, which costs far more than the drawing itself
// when painting is done in software. So each frame clears and repaints only the part the object
// changed: the objects that reach into it, then the object being drawn; of a freehand stroke
// only the segments that reach into it, as one path, so it blends as the whole stroke would.
// The canvas notes as changed everything a draw call may touch, clip or not, so nothing that
// lies outside the part is drawn. When drawing ends the layer gets one ordinary full redraw.
import Konva from 'konva/lib/Core';
import type { Layer } from 'konva/lib/Layer';
import type { Node } from 'konva/lib/Node';
import { Shape } from 'konva/lib/Shape';
import type { Line } from 'konva/lib/shapes/Line';
import type { Box } from './geometry';
import {
  boxesMeet,
  deviceAlignedBox,
  inflateBox,
  segmentAt,
  segmentBox,
  segmentCount,
  traceSegment,
  unionBox,
} from './stroke-segments';

/** Room for anti-aliasing, miter corners and arrowheads around what a shape reports as its box. */
const EDGE = 2;

export class DrawingRedraw {
  private shape: Shape | null = null;
  private freehand = false;
  private below: { node: Node; box: Box }[] = [];
  /** What the object painted at the last frame, or for a stroke the segments that may change. */
  private lastBox: Box | null = null;
  /** Points of the stroke at the last frame. */
  private lastPointCount = 0;
  /** Paints the part of a stroke that reaches into `area`. */
  private strokePart: Shape | null = null;
  private area: Box = { x: 0, y: 0, width: 0, height: 0 };
  private frame = 0;

  constructor(private readonly layer: Layer) {}

  /** The object has just been put on top of the layer. */
  begin(shape: Shape, freehand: boolean): void {
    this.shape = shape;
    this.freehand = freehand;
    this.lastBox = null;
    this.lastPointCount = 0;
    this.strokePart?.destroy();
    this.strokePart = freehand ? this.strokePartOf(shape as Line) : null;
    // Nothing else on the layer changes while drawing: measure it once.
    this.below = this.layer
      .getChildren((n) => n !== shape && n.isVisible())
      .filter((n) => n.getClassName() !== 'Transformer' || (n as unknown as { nodes(): Node[] }).nodes().length > 0)
      .map((node) => ({ node, box: inflateBox(node.getClientRect({ relativeTo: this.layer }), EDGE) }));
    this.request();
  }

  /**
   * Changes the object being drawn without the whole-layer redraw Konva would otherwise
   * schedule for it, and repaints the changed part at the next frame.
   */
  change(apply: () => void): void {
    const auto = Konva.autoDrawEnabled;
    Konva.autoDrawEnabled = false;
    try {
      apply();
    } finally {
      Konva.autoDrawEnabled = auto;
    }
    this.request();
  }

  private request(): void {
    if (this.frame || !this.shape) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.paint();
    });
  }

  /** Drawing ended: the caller redraws the whole layer. */
  end(): void {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.shape = null;
    this.strokePart?.destroy();
    this.strokePart = null;
    this.below = [];
    this.lastBox = null;
  }

  private paint(): void {
    const shape = this.shape;
    if (!shape || shape.getParent() !== this.layer) return;
    const edge = shape.strokeWidth() / 2 + EDGE;
    let box: Box | null;
    if (this.freehand) {
      const line = shape as Line;
      const points = line.points();
      const tp = curved(line) ? line.getTensionPoints() : null;
      // Appending points changes the last two segments at most (a curve's ends follow their
      // neighbours); one more is taken so a change of drawing mode is covered too.
      const from = Math.max(0, this.lastPointCount - 3);
      let tail: Box | null = null;
      for (let j = from; j < segmentCount(points); j++) tail = unionBox(tail, segmentBox(segmentAt(points, tp, j)));
      if (!tail) return;
      tail = inflateBox(tail, edge);
      box = unionBox(this.lastBox, tail);
      this.lastBox = tail;
      this.lastPointCount = points.length / 2;
    } else {
      const now = inflateBox(shape.getClientRect({ relativeTo: this.layer }), edge);
      box = unionBox(this.lastBox, now);
      this.lastBox = now;
    }
    if (!box) return;

    const canvas = this.layer.getCanvas();
    const area = deviceAlignedBox(box, canvas.getPixelRatio());
    this.area = area;
    const ctx = canvas.getContext();
    ctx.save();
    ctx.beginPath();
    ctx.rect(area.x, area.y, area.width, area.height);
    ctx.clip();
    ctx.clearRect(area.x, area.y, area.width, area.height);
    for (const { node, box: b } of this.below) if (boxesMeet(b, area)) node.drawScene(canvas);
    (this.strokePart ?? shape).drawScene(canvas);
    ctx.restore();
  }

  /** A shape painting, in the stroke's own style, those of its segments that reach into the area. */
  private strokePartOf(line: Line): Shape {
    return new Shape({
      stroke: line.stroke(),
      strokeWidth: line.strokeWidth(),
      lineCap: line.lineCap(),
      lineJoin: line.lineJoin(),
      opacity: line.opacity(),
      globalCompositeOperation: line.globalCompositeOperation(),
      listening: false,
      sceneFunc: (context, shape) => {
        const points = line.points();
        const tp = curved(line) ? line.getTensionPoints() : null;
        const count = segmentCount(points);
        const edge = line.strokeWidth() / 2 + EDGE;
        const area = this.area;
        context.beginPath();
        let continues = false;
        for (let j = 0; j < count; j++) {
          const s = segmentAt(points, tp, j);
          const meets = boxesMeet(inflateBox(segmentBox(s), edge), area);
          if (meets) traceSegment(context as unknown as CanvasPath, s, continues);
          continues = meets;
        }
        context.strokeShape(shape);
      },
    });
  }
}

/** Whether Konva paints the line as a curve (it needs a tension and more than two points). */
function curved(line: Line): boolean {
  return line.tension() !== 0 && line.points().length > 4;
}
