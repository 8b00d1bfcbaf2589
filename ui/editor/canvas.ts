// The editor's canvas on Konva: the stage with the picture and annotation layers, pointer and
// keyboard input, drawing, text entry, pixelated areas and Render PNG. Editing rules live in
// EditorModel; this class turns input into model calls and Konva shapes.
import Konva from 'konva/lib/Core';
import type { KonvaEventObject } from 'konva/lib/Node';
import type { Shape } from 'konva/lib/Shape';
import { Image as KonvaImage } from 'konva/lib/shapes/Image';
import { Transformer } from 'konva/lib/shapes/Transformer';
import { base64Of, type Drawing as DrawnLayer } from './actions';
import { exportPixelRatio, keepsBlur, keepsDrawnObject, type Box } from './geometry';
import { shortcutFor } from './keys';
import { DrawingRedraw } from './drawing-redraw';
import { KonvaAnnotationScene } from './konva-scene';
import { EditorModel } from './model';
import { pixelate } from './mosaic';
import { blurObject, drawnBox, dragShapeTo, startShape, textObject, type DrawTool } from './shapes';
import { FRAME_COLOUR, HANDLE_FILL, SIZES, TEXT_FONT_FAMILY, type SizeId, type ToolId } from './tools';

export interface CanvasParams {
  imageDataUrl: string;
  displayW: number;
  displayH: number;
  exportRatio: number;
}

/** What the canvas tells the view around it. */
export interface CanvasHost {
  /** Tool, colour, size, selection or history changed. */
  changed(): void;
  /** A press on the canvas or a tool choice: popovers close. */
  closePopovers(): void;
  escape(): void;
  copy(): void;
  save(): void;
}

interface Drawing {
  tool: DrawTool;
  shape: Shape;
  x0: number;
  y0: number;
  strokeWidth: number;
  block: number;
}

interface TextBox {
  el: HTMLTextAreaElement;
  x: number;
  y: number;
  fontSize: number;
  colour: string;
}

export class EditorCanvas {
  readonly model: EditorModel<Shape>;
  private readonly stage: Konva.Stage;
  private readonly pictureLayer: Konva.Layer;
  private readonly annotationLayer: Konva.Layer;
  private readonly transformer: Transformer;
  private picture: HTMLImageElement | null = null;
  private readonly pictureReady: Promise<void>;
  private drawing: Drawing | null = null;
  private readonly drawingRedraw: DrawingRedraw;
  private textBox: TextBox | null = null;
  private disposed = false;

  constructor(
    private readonly container: HTMLDivElement,
    private readonly params: CanvasParams,
    private readonly host: CanvasHost,
  ) {
    this.stage = new Konva.Stage({ container, width: params.displayW, height: params.displayH });
    // The picture is never hit-tested and only drawn when it loads and for exports.
    this.pictureLayer = new Konva.Layer({ listening: false });
    this.annotationLayer = new Konva.Layer();
    this.stage.add(this.pictureLayer, this.annotationLayer);
    this.transformer = new Transformer({
      borderStroke: FRAME_COLOUR,
      borderStrokeWidth: 1,
      anchorStroke: FRAME_COLOUR,
      anchorFill: HANDLE_FILL,
      anchorSize: 9,
      anchorCornerRadius: 2,
      anchorStrokeWidth: 1,
      rotateAnchorOffset: 50,
      rotateLineVisible: true,
      rotationSnaps: [],
      keepRatio: true,
      centeredScaling: false,
      shiftBehavior: 'none',
      flipEnabled: true,
    });
    this.annotationLayer.add(this.transformer);
    this.drawingRedraw = new DrawingRedraw(this.annotationLayer);
    this.model = new EditorModel(new KonvaAnnotationScene(this.annotationLayer, this.transformer), () => host.changed());

    this.pictureReady = new Promise<void>((resolve) => {
      const img = new Image();
      img.onload = () => {
        if (this.disposed) return;
        this.picture = img;
        this.pictureLayer.add(
          new KonvaImage({ image: img, x: 0, y: 0, width: params.displayW, height: params.displayH, listening: false }),
        );
        this.pictureLayer.draw();
        resolve();
      };
      // An undecodable picture draws nothing and exports keep waiting.
      img.onerror = () => console.error('muharrir: rasm yuklanmadi');
      img.src = params.imageDataUrl;
    });

    this.stage.on('mousedown touchstart', this.onPress);
    window.addEventListener('mousemove', this.onMouseMove);
    window.addEventListener('mouseup', this.onRelease);
    window.addEventListener('touchmove', this.onTouchMove, { passive: false });
    window.addEventListener('touchend', this.onRelease);
    window.addEventListener('touchcancel', this.onRelease);
    window.addEventListener('keydown', this.onKeyDown, true);
  }

  destroy(): void {
    this.disposed = true;
    this.drawingRedraw.end();
    window.removeEventListener('mousemove', this.onMouseMove);
    window.removeEventListener('mouseup', this.onRelease);
    window.removeEventListener('touchmove', this.onTouchMove);
    window.removeEventListener('touchend', this.onRelease);
    window.removeEventListener('touchcancel', this.onRelease);
    window.removeEventListener('keydown', this.onKeyDown, true);
    this.textBox?.el.remove();
    this.textBox = null;
    this.stage.destroy();
  }

  // ----- operations for the toolbar and object bar

  chooseTool(tool: ToolId): void {
    this.commitText();
    this.model.chooseTool(tool);
    this.host.closePopovers();
  }

  setColour(colour: string): void {
    this.model.setColour(colour);
  }

  setSize(size: SizeId): void {
    this.model.setSize(size);
  }

  get textOpen(): boolean {
    return this.textBox !== null;
  }

  /** Turns the open text box, if any, into a text object. */
  commitText(): void {
    const box = this.textBox;
    if (!box) return;
    this.closeTextBox();
    const text = box.el.value;
    if (text.trim() === '') return;
    const shape = textObject(box.x, box.y, text, box.fontSize, box.colour);
    this.addFinished(shape);
  }

  /** Render PNG: the stage at the picture's own resolution, without the selection frame. */
  async renderPng(): Promise<string> {
    await this.pictureReady;
    this.model.select(null);
    const canvas = this.stage.toCanvas({ pixelRatio: exportPixelRatio(this.params.exportRatio) });
    try {
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
      if (!blob) return base64Of(canvas.toDataURL('image/png'));
      return base64Of(await readAsDataUrl(blob));
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  /**
   * What was drawn, for the core to put over its own copy of the picture: the drawn part of the
   * annotation layer at the picture's resolution and its place in picture pixels (an empty PNG
   * when nothing is drawn). Null when a drawing blends with the picture under it (the
   * highlighter multiplies): a layer on its own cannot carry that.
   */
  async renderDrawing(): Promise<DrawnLayer | null> {
    await this.pictureReady;
    this.model.select(null);
    const drawn = this.annotationLayer.getChildren((n) => n !== this.transformer && n.isVisible());
    const blends = (n: Konva.Node) => n.globalCompositeOperation() !== 'source-over';
    const inside = (n: Konva.Node): Konva.Node[] => ('find' in n ? (n as Konva.Container).find(blends) : []);
    if (drawn.some((n) => blends(n) || inside(n).length > 0)) return null;
    const ratio = exportPixelRatio(this.params.exportRatio);
    const picture = this.picture!;
    const r = this.params.exportRatio;
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const n of drawn) {
      const r = n.getClientRect();
      x0 = Math.min(x0, r.x);
      y0 = Math.min(y0, r.y);
      x1 = Math.max(x1, r.x + r.width);
      y1 = Math.max(y1, r.y + r.height);
    }
    // In whole picture pixels, within the picture.
    const left = Math.max(0, Math.floor(x0 * r));
    const top = Math.max(0, Math.floor(y0 * r));
    const right = Math.min(picture.naturalWidth, Math.ceil(x1 * r));
    const bottom = Math.min(picture.naturalHeight, Math.ceil(y1 * r));
    if (!(right > left && bottom > top)) return { pngB64: '', x: 0, y: 0 };
    const canvas = this.annotationLayer.toCanvas({
      x: left / r,
      y: top / r,
      width: (right - left) / r,
      height: (bottom - top) / r,
      pixelRatio: ratio,
    });
    try {
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
      const pngB64 = blob ? base64Of(await readAsDataUrl(blob)) : base64Of(canvas.toDataURL('image/png'));
      return { pngB64, x: left, y: top };
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  // ----- pointer input

  private onPress = (e: KonvaEventObject<MouseEvent | TouchEvent>): void => {
    const evt = e.evt;
    if (evt instanceof MouseEvent && evt.button !== 0) return;
    // Touch presses are ours: no emulated mouse events and no scrolling after them.
    if (evt.type === 'touchstart' && evt.cancelable) evt.preventDefault();
    if (this.drawing) return;
    this.host.closePopovers();
    if (this.textBox) {
      // The press only commits the text; focus must not move first.
      if (evt.cancelable) evt.preventDefault();
      this.commitText();
      return;
    }
    const tool = this.model.tool;
    if (tool === 'select') {
      this.selectAt(e.target);
      return;
    }
    const p = this.pointOf(evt);
    if (!p) return;
    if (tool === 'text') {
      if (evt.cancelable) evt.preventDefault();
      this.openTextBox(p.x, p.y);
      return;
    }
    const size = SIZES[this.model.size];
    const shape = startShape(tool, p.x, p.y, this.model.colour, size);
    this.drawing = { tool, shape, x0: p.x, y0: p.y, strokeWidth: size.stroke, block: size.block };
    this.annotationLayer.add(shape);
    this.drawingRedraw.begin(shape, tool === 'pen' || tool === 'highlighter');
  };

  private selectAt(target: Shape | Konva.Stage): void {
    if (target === this.stage) {
      this.model.select(null);
      return;
    }
    // Handles belong to the transformer, which resizes or rotates and keeps the selection.
    let node: Konva.Node | null = target;
    while (node && node.getParent() !== this.annotationLayer) node = node.getParent();
    if (!node || node === this.transformer) return;
    this.model.select(node as Shape);
  }

  private onMouseMove = (e: MouseEvent): void => {
    if (!this.drawing) return;
    this.drawTo(this.clientToStage(e.clientX, e.clientY));
  };

  private onTouchMove = (e: TouchEvent): void => {
    if (!this.drawing) return;
    const t = e.touches[0];
    if (!t) return;
    if (e.cancelable) e.preventDefault();
    this.drawTo(this.clientToStage(t.clientX, t.clientY));
  };

  private onRelease = (): void => {
    if (this.drawing) this.finishDrawing();
  };

  private drawTo(p: { x: number; y: number }): void {
    const d = this.drawing!;
    // Repainted in part, once per displayed frame.
    this.drawingRedraw.change(() => dragShapeTo(d.tool, d.shape, d.x0, d.y0, p.x, p.y));
  }

  private finishDrawing(): void {
    const d = this.drawing!;
    this.drawing = null;
    this.drawingRedraw.end();
    // The object's last changes were painted in part or not at all: the layer is drawn whole.
    this.annotationLayer.batchDraw();
    if (d.tool === 'blur') {
      const box = drawnBox('blur', d.shape);
      d.shape.destroy();
      this.annotationLayer.batchDraw();
      if (!keepsBlur(box) || !this.picture) return;
      const blur = blurObject(box, this.mosaicRaster(box, d.block));
      this.annotationLayer.add(blur);
      this.addFinished(blur);
      return;
    }
    if (!keepsDrawnObject(d.tool, drawnBox(d.tool, d.shape), d.strokeWidth)) {
      d.shape.destroy();
      this.annotationLayer.batchDraw();
      return;
    }
    this.addFinished(d.shape);
  }

  /** An object on top of the layer becomes part of the picture's history. */
  private addFinished(shape: Shape): void {
    if (shape.getParent() !== this.annotationLayer) this.annotationLayer.add(shape);
    shape.dragDistance(3);
    shape.on('dragstart transformstart', () => this.model.beginTransform(shape));
    shape.on('dragend transformend', () => this.model.endTransform(shape));
    this.model.recordAdd(shape);
  }

  /**
   * The fixed mosaic of a pixelated area: its part of the picture at the display size and the
   * screen's backing scale, averaged in p × p blocks of raster pixels. Computed once.
   */
  private mosaicRaster(box: Box, block: number): HTMLCanvasElement {
    const scale = window.devicePixelRatio || 1;
    const r = this.params.exportRatio;
    const raster = document.createElement('canvas');
    raster.width = Math.max(1, Math.round(box.width * scale));
    raster.height = Math.max(1, Math.round(box.height * scale));
    const ctx = raster.getContext('2d', { willReadFrequently: true })!;
    ctx.drawImage(this.picture!, box.x * r, box.y * r, box.width * r, box.height * r, 0, 0, raster.width, raster.height);
    const pixels = ctx.getImageData(0, 0, raster.width, raster.height);
    pixelate(pixels.data, raster.width, raster.height, block);
    ctx.putImageData(pixels, 0, 0);
    return raster;
  }

  // ----- text entry

  private openTextBox(x: number, y: number): void {
    const fontSize = SIZES[this.model.size].font;
    const colour = this.model.colour;
    const el = document.createElement('textarea');
    el.className = 'vk-textbox';
    el.spellcheck = false;
    Object.assign(el.style, {
      left: `${x}px`,
      top: `${y}px`,
      fontSize: `${fontSize}px`,
      lineHeight: '1.1',
      color: colour,
      fontFamily: TEXT_FONT_FAMILY,
      border: `1px dashed ${colour}`,
    });
    el.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'Enter' && !e.shiftKey) {
        e.preventDefault();
        this.commitText();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        this.closeTextBox();
      }
    });
    this.container.appendChild(el);
    this.textBox = { el, x, y, fontSize, colour };
    el.focus();
    this.host.changed();
  }

  private closeTextBox(): void {
    if (!this.textBox) return;
    this.textBox.el.remove();
    this.textBox = null;
    this.host.changed();
  }

  // ----- keyboard

  private onKeyDown = (e: KeyboardEvent): void => {
    // The open text box handles its own keys.
    if (this.textBox) return;
    const shortcut = shortcutFor(e);
    if (!shortcut) return;
    e.preventDefault();
    switch (shortcut.kind) {
      case 'escape':
        this.host.escape();
        break;
      case 'undo':
        this.model.undo();
        break;
      case 'redo':
        this.model.redo();
        break;
      case 'copy':
        this.host.copy();
        break;
      case 'save':
        this.host.save();
        break;
      case 'delete':
        this.model.deleteSelection();
        break;
      case 'tool':
        this.chooseTool(shortcut.tool);
        break;
    }
  };

  // ----- coordinates

  private clientToStage(clientX: number, clientY: number): { x: number; y: number } {
    const rect = this.container.getBoundingClientRect();
    return { x: clientX - rect.left, y: clientY - rect.top };
  }

  private pointOf(evt: MouseEvent | TouchEvent): { x: number; y: number } | null {
    if (evt instanceof MouseEvent) return this.clientToStage(evt.clientX, evt.clientY);
    const t = evt.touches[0];
    return t ? this.clientToStage(t.clientX, t.clientY) : null;
  }
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error?.message ?? 'read');
    reader.readAsDataURL(blob);
  });
}
