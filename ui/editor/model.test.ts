import { describe, expect, test } from 'vitest';
import { EditorModel, type AnnotationScene, type ObjectKind, type Paint, type TransformState } from './model';

interface Obj {
  name: string;
  kind: ObjectKind;
  paint: Paint;
  t: TransformState;
  draggable: boolean;
}

const TRANSFORMER = 'transformer';

/** The annotation layer as a list whose first place is the transformer. */
class FakeScene implements AnnotationScene<Obj> {
  layer: (Obj | typeof TRANSFORMER)[] = [TRANSFORMER];
  framed: Obj | null = null;

  kindOf(o: Obj) {
    return o.kind;
  }
  objects() {
    return this.layer.filter((o): o is Obj => o !== TRANSFORMER);
  }
  isOnScene(o: Obj) {
    return this.layer.includes(o);
  }
  addOnTop(o: Obj) {
    this.remove(o);
    this.layer.push(o);
  }
  remove(o: Obj) {
    this.layer = this.layer.filter((x) => x !== o);
  }
  moveUp(o: Obj) {
    const i = this.layer.indexOf(o);
    if (i >= 0 && i < this.layer.length - 1) [this.layer[i], this.layer[i + 1]] = [this.layer[i + 1], this.layer[i]];
  }
  moveDown(o: Obj) {
    const i = this.layer.indexOf(o);
    if (i > 0) [this.layer[i], this.layer[i - 1]] = [this.layer[i - 1], this.layer[i]];
  }
  paintOf(o: Obj) {
    return { ...o.paint };
  }
  setPaint(o: Obj, p: Paint) {
    o.paint = { ...o.paint, ...p };
  }
  transformOf(o: Obj) {
    return { ...o.t };
  }
  setTransform(o: Obj, t: TransformState) {
    o.t = { ...t };
  }
  setDraggable(o: Obj, d: boolean) {
    o.draggable = d;
  }
  showSelection(o: Obj | null) {
    this.framed = o;
  }
  requestRedraw() {}
  names() {
    return this.layer.map((o) => (o === TRANSFORMER ? 'tr' : o.name));
  }
}

const T0: TransformState = { x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, width: 10, height: 10 };

function setup() {
  const scene = new FakeScene();
  const model = new EditorModel(scene);
  const draw = (name: string, kind: ObjectKind = 'rect', paint: Paint = { stroke: '#FF5247' }) => {
    const o: Obj = { name, kind, paint, t: { ...T0 }, draggable: false };
    scene.addOnTop(o);
    model.recordAdd(o);
    return o;
  };
  return { scene, model, draw };
}

describe('history entries', () => {
  test('add: undo removes the object, redo puts it back on top', () => {
    const { scene, model, draw } = setup();
    draw('a');
    draw('b');
    model.undo();
    model.undo();
    expect(scene.names()).toEqual(['tr']);
    model.redo();
    expect(scene.names()).toEqual(['tr', 'a']);
    expect(model.canUndo && model.canRedo).toBe(true);
  });

  test('delete: undo brings the object back on top of the others, not at its old depth', () => {
    const { scene, model, draw } = setup();
    const a = draw('a');
    draw('b');
    model.chooseTool('select');
    model.select(a);
    model.deleteSelection();
    expect(scene.names()).toEqual(['tr', 'b']);
    expect(model.selection).toBeNull();
    model.undo();
    expect(scene.names()).toEqual(['tr', 'b', 'a']);
    model.redo();
    expect(scene.names()).toEqual(['tr', 'b']);
  });

  test('delete with nothing selected records nothing', () => {
    const { model } = setup();
    model.deleteSelection();
    expect(model.canUndo).toBe(false);
  });

  test('move/transform: undo restores the start values, redo the end values', () => {
    const { scene, model, draw } = setup();
    const a = draw('a');
    model.beginTransform(a);
    const end = { x: 30, y: 40, scaleX: 2, scaleY: 1.5, rotation: 45, width: 10, height: 10 };
    scene.setTransform(a, end);
    model.endTransform(a);
    model.undo();
    expect(a.t).toEqual(T0);
    model.redo();
    expect(a.t).toEqual(end);
  });

  test.each([
    { kind: 'rect', before: { stroke: '#FF5247' }, after: { stroke: '#4F9DFF' } },
    { kind: 'arrow', before: { stroke: '#FF5247', fill: '#FF5247' }, after: { stroke: '#4F9DFF', fill: '#4F9DFF' } },
    { kind: 'text', before: { fill: '#FF5247' }, after: { fill: '#4F9DFF' } },
    { kind: 'blur', before: {}, after: { stroke: '#4F9DFF' } },
  ] as { kind: ObjectKind; before: Paint; after: Paint }[])('recolour of $kind: undo restores only what it had', ({ kind, before, after }) => {
    const { model, draw } = setup();
    const o = draw('o', kind, { ...before });
    model.chooseTool('select');
    model.select(o);
    model.applyColour('#4F9DFF');
    expect(o.paint).toEqual(after);
    expect(model.colour).toBe('#4F9DFF');
    model.undo();
    // Keys it never had keep the applied colour: undo only restores what there was.
    expect(o.paint).toEqual({ ...after, ...before });
    model.select(o);
    model.redo();
    expect(o.paint).toEqual(after);
  });

  test('a new entry empties the redo stack', () => {
    const { model, draw } = setup();
    draw('a');
    model.undo();
    expect(model.canRedo).toBe(true);
    draw('b');
    expect(model.canRedo).toBe(false);
  });

  test('undo clears the selection; redo keeps it', () => {
    const { scene, model, draw } = setup();
    const a = draw('a');
    const b = draw('b');
    model.chooseTool('select');
    model.select(a);
    model.beginTransform(a);
    model.endTransform(a);
    model.undo();
    expect(model.selection).toBeNull();
    expect(scene.framed).toBeNull();
    model.select(b);
    model.redo();
    expect(model.selection).toBe(b);
    expect(scene.framed).toBe(b);
  });

  test('a redo that takes the selected object away clears the selection', () => {
    const { model, draw } = setup();
    const a = draw('a');
    model.chooseTool('select');
    model.select(a);
    model.deleteSelection();
    model.undo();
    model.select(a);
    model.redo();
    expect(model.selection).toBeNull();
  });
});

describe('tools, selection and stacking', () => {
  test('only the select tool makes objects draggable, and never a pixelated area', () => {
    const { model, draw } = setup();
    const a = draw('a');
    const blur = draw('blur', 'blur', {});
    expect([a.draggable, blur.draggable]).toEqual([false, false]);
    model.chooseTool('select');
    expect([a.draggable, blur.draggable]).toEqual([true, false]);
    // Objects brought back by undo follow the tool current at that moment.
    model.select(a);
    model.deleteSelection();
    model.chooseTool('pen');
    model.undo();
    expect(a.draggable).toBe(false);
  });

  test('choosing a tool clears the selection; selecting needs the select tool', () => {
    const { model, draw } = setup();
    const a = draw('a');
    model.select(a);
    expect(model.selection).toBeNull();
    model.chooseTool('select');
    model.select(a);
    expect(model.selection).toBe(a);
    model.chooseTool('rect');
    expect(model.selection).toBeNull();
  });

  test('forward and backward move one place, the transformer counting as one; no history entry', () => {
    const { scene, model, draw } = setup();
    const a = draw('a');
    draw('b');
    model.chooseTool('select');
    model.select(a);
    model.bringForward();
    expect(scene.names()).toEqual(['tr', 'b', 'a']);
    model.bringForward();
    expect(scene.names()).toEqual(['tr', 'b', 'a']);
    model.sendBackward();
    expect(scene.names()).toEqual(['tr', 'a', 'b']);
    model.sendBackward();
    expect(scene.names()).toEqual(['a', 'tr', 'b']);
    model.sendBackward();
    expect(scene.names()).toEqual(['a', 'tr', 'b']);
    model.undo();
    expect(scene.names()).toEqual(['a', 'tr']); // the last entry was adding b
  });
});
