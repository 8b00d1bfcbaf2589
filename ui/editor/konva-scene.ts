// The annotation layer of the Konva stage, seen through the model's AnnotationScene.
import type { Layer } from 'konva/lib/Layer';
import type { Shape } from 'konva/lib/Shape';
import type { Transformer } from 'konva/lib/shapes/Transformer';
import type { AnnotationScene, ObjectKind, Paint, TransformState } from './model';
import { kindOf } from './shapes';

export class KonvaAnnotationScene implements AnnotationScene<Shape> {
  constructor(
    private readonly layer: Layer,
    private readonly transformer: Transformer,
  ) {}

  kindOf(o: Shape): ObjectKind {
    return kindOf(o);
  }

  objects(): Shape[] {
    return this.layer.getChildren((n) => n !== this.transformer) as Shape[];
  }

  isOnScene(o: Shape): boolean {
    return o.getParent() === this.layer;
  }

  addOnTop(o: Shape): void {
    this.layer.add(o);
  }

  remove(o: Shape): void {
    o.remove();
  }

  moveUp(o: Shape): void {
    o.moveUp();
  }

  moveDown(o: Shape): void {
    o.moveDown();
  }

  paintOf(o: Shape): Paint {
    const paint: Paint = {};
    const stroke = o.stroke();
    const fill = o.fill();
    if (typeof stroke === 'string' && stroke !== '') paint.stroke = stroke;
    if (typeof fill === 'string' && fill !== '') paint.fill = fill;
    return paint;
  }

  setPaint(o: Shape, paint: Paint): void {
    if (paint.stroke !== undefined) o.stroke(paint.stroke);
    if (paint.fill !== undefined) o.fill(paint.fill);
  }

  transformOf(o: Shape): TransformState {
    return {
      x: o.x(),
      y: o.y(),
      scaleX: o.scaleX(),
      scaleY: o.scaleY(),
      rotation: o.rotation(),
      width: o.width(),
      height: o.height(),
    };
  }

  setTransform(o: Shape, t: TransformState): void {
    o.setAttrs({ x: t.x, y: t.y, scaleX: t.scaleX, scaleY: t.scaleY, rotation: t.rotation });
    // Sizes that are computed (text, lines) are written only when they really differ.
    if (o.width() !== t.width) o.width(t.width);
    if (o.height() !== t.height) o.height(t.height);
  }

  setDraggable(o: Shape, draggable: boolean): void {
    o.draggable(draggable);
  }

  showSelection(o: Shape | null): void {
    const tr = this.transformer;
    if (o === null) {
      tr.nodes([]);
    } else {
      // A pixelated area gets the frame only: it cannot be resized or rotated.
      const fixed = kindOf(o) === 'blur';
      tr.resizeEnabled(!fixed);
      tr.rotateEnabled(!fixed);
      tr.nodes([o]);
      tr.forceUpdate();
    }
    this.layer.batchDraw();
  }

  requestRedraw(): void {
    if (this.transformer.nodes().length > 0) this.transformer.forceUpdate();
    this.layer.batchDraw();
  }
}
