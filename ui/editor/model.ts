// The editor's state and editing rules, independent of the drawing library: the scene it works
// on is reached only through AnnotationScene, so the rules run (and are tested) without a canvas.
import { UndoHistory } from './history';
import { DEFAULT_COLOUR, DEFAULT_SIZE, DEFAULT_TOOL, type SizeId, type ToolId } from './tools';

export type ObjectKind = 'pen' | 'highlighter' | 'line' | 'arrow' | 'rect' | 'ellipse' | 'text' | 'blur';

/** What a drag, resize or rotation changes, saved at its start and end. */
export interface TransformState {
  x: number;
  y: number;
  scaleX: number;
  scaleY: number;
  rotation: number;
  width: number;
  height: number;
}

/** Stroke and fill colours; a missing key means the object has none. */
export interface Paint {
  stroke?: string;
  fill?: string;
}

/** The annotation layer as the model sees it. */
export interface AnnotationScene<O> {
  kindOf(o: O): ObjectKind;
  /** Annotations bottom to top. */
  objects(): O[];
  isOnScene(o: O): boolean;
  addOnTop(o: O): void;
  remove(o: O): void;
  /** One place up or down in the layer's stacking order; no-op at either end. */
  moveUp(o: O): void;
  moveDown(o: O): void;
  paintOf(o: O): Paint;
  /** Sets the colours given; keys left out stay as they are. */
  setPaint(o: O, paint: Paint): void;
  transformOf(o: O): TransformState;
  setTransform(o: O, t: TransformState): void;
  setDraggable(o: O, draggable: boolean): void;
  /** Shows the selection frame around o, or none. */
  showSelection(o: O | null): void;
  requestRedraw(): void;
}

export class EditorModel<O> {
  private toolValue: ToolId = DEFAULT_TOOL;
  private colourValue = DEFAULT_COLOUR;
  private sizeValue: SizeId = DEFAULT_SIZE;
  private selected: O | null = null;
  private readonly history = new UndoHistory();
  private readonly transformStarts = new Map<O, TransformState>();

  constructor(
    private readonly scene: AnnotationScene<O>,
    /** Called after every change a view might show. */
    private readonly onChange: () => void = () => {},
  ) {}

  get tool(): ToolId {
    return this.toolValue;
  }
  get colour(): string {
    return this.colourValue;
  }
  get size(): SizeId {
    return this.sizeValue;
  }
  get selection(): O | null {
    return this.selected;
  }
  get canUndo(): boolean {
    return this.history.canUndo;
  }
  get canRedo(): boolean {
    return this.history.canRedo;
  }

  chooseTool(tool: ToolId): void {
    this.toolValue = tool;
    this.setSelection(null);
    for (const o of this.scene.objects()) this.applyDragRule(o);
    this.onChange();
  }

  setColour(colour: string): void {
    this.colourValue = colour;
    this.onChange();
  }

  setSize(size: SizeId): void {
    this.sizeValue = size;
    this.onChange();
  }

  /** Selects o (only in the select tool) or clears the selection (null). */
  select(o: O | null): void {
    if (o !== null && this.toolValue !== 'select') return;
    this.setSelection(o);
    this.onChange();
  }

  /** A finished object, already on top of the scene, becomes an undoable addition. */
  recordAdd(o: O): void {
    this.applyDragRule(o);
    this.history.record({
      kind: 'add',
      undo: () => this.takeOff([o]),
      redo: () => this.putBack([o]),
    });
    this.scene.requestRedraw();
    this.onChange();
  }

  deleteSelection(): void {
    const o = this.selected;
    if (o === null) return;
    this.setSelection(null);
    const removed = [o];
    this.takeOff(removed);
    this.history.record({
      kind: 'delete',
      undo: () => this.putBack(removed),
      redo: () => this.takeOff(removed),
    });
    this.scene.requestRedraw();
    this.onChange();
  }

  /** Recolours the selection: text takes c as fill, others as stroke (arrows also as fill). */
  applyColour(c: string): void {
    const o = this.selected;
    if (o === null) return;
    const before = this.scene.paintOf(o);
    const paint = (): void => {
      const kind = this.scene.kindOf(o);
      if (kind === 'text') this.scene.setPaint(o, { fill: c });
      else if (kind === 'arrow') this.scene.setPaint(o, { stroke: c, fill: c });
      else this.scene.setPaint(o, { stroke: c });
    };
    paint();
    this.colourValue = c;
    this.history.record({
      kind: 'recolour',
      undo: () => {
        const restore: Paint = {};
        if (before.stroke !== undefined) restore.stroke = before.stroke;
        if (before.fill !== undefined) restore.fill = before.fill;
        this.scene.setPaint(o, restore);
      },
      redo: paint,
    });
    this.scene.requestRedraw();
    this.onChange();
  }

  bringForward(): void {
    if (this.selected === null) return;
    this.scene.moveUp(this.selected);
    this.scene.requestRedraw();
    this.onChange();
  }

  sendBackward(): void {
    if (this.selected === null) return;
    this.scene.moveDown(this.selected);
    this.scene.requestRedraw();
    this.onChange();
  }

  /** A drag, resize or rotation of o starts. */
  beginTransform(o: O): void {
    this.transformStarts.set(o, this.scene.transformOf(o));
  }

  /** ... and ends: one undoable step from the saved start to here. */
  endTransform(o: O): void {
    const start = this.transformStarts.get(o);
    if (!start) return;
    this.transformStarts.delete(o);
    const end = this.scene.transformOf(o);
    this.history.record({
      kind: 'transform',
      undo: () => this.scene.setTransform(o, start),
      redo: () => this.scene.setTransform(o, end),
    });
    this.onChange();
  }

  undo(): void {
    if (!this.history.undo()) return;
    this.setSelection(null);
    this.scene.requestRedraw();
    this.onChange();
  }

  redo(): void {
    if (!this.history.redo()) return;
    // Redo keeps the selection, unless it just took the selected object away.
    if (this.selected !== null && !this.scene.isOnScene(this.selected)) this.setSelection(null);
    else this.scene.showSelection(this.selected);
    this.scene.requestRedraw();
    this.onChange();
  }

  private setSelection(o: O | null): void {
    this.selected = o;
    this.scene.showSelection(o);
  }

  /** Objects are draggable only in the select tool, and pixelated areas never. */
  private applyDragRule(o: O): void {
    this.scene.setDraggable(o, this.toolValue === 'select' && this.scene.kindOf(o) !== 'blur');
  }

  private takeOff(objects: O[]): void {
    for (const o of objects) this.scene.remove(o);
  }

  private putBack(objects: O[]): void {
    for (const o of objects) {
      this.scene.addOnTop(o);
      this.applyDragRule(o);
    }
  }
}
