// The overlay's drawn layers, bottom to top. All of them ignore the pointer except the editor.
import { useEffect, useRef } from 'preact/hooks';
import { dimCutout, type PickableWindow, type Point, type Rect } from './geometry';
import { HINTS, type HintKind } from './hints';
import { LOUPE_SIZE } from './magnifier';

const px = (v: number) => `${v}px`;

/** Shows the already-loading picture element itself, so it is fetched and decoded only once. */
export function FrozenPicture({ image }: { image: HTMLImageElement }) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    el.appendChild(image);
    return () => {
      if (image.parentNode === el) el.removeChild(image);
    };
  }, [image]);
  return <div class="ov-picture" ref={host} />;
}

export function FullDim() {
  return <div class="ov-dim" />;
}

const HANDLE = 9;
const HANDLE_OUT = 5;

export function SelectionBox({ rect, size }: { rect: Rect; size: string }) {
  const { left, top, width, height } = rect;
  const xs = [left - HANDLE_OUT, left + width / 2 - HANDLE / 2, left + width + HANDLE_OUT - HANDLE];
  const ys = [top - HANDLE_OUT, top + height / 2 - HANDLE / 2, top + height + HANDLE_OUT - HANDLE];
  const handles: Point[] = [];
  for (let j = 0; j < 3; j++) {
    for (let i = 0; i < 3; i++) if (i !== 1 || j !== 1) handles.push({ x: xs[i], y: ys[j] });
  }
  return (
    <>
      <div class="ov-selection" style={{ left: px(left), top: px(top), width: px(width), height: px(height) }} />
      {handles.map((h, k) => (
        <div key={k} class="ov-handle" style={{ left: px(h.x), top: px(h.y) }} />
      ))}
      <div class="ov-size" style={{ left: px(left), top: px(Math.max(top - 28, 4)) }}>
        {size}
      </div>
    </>
  );
}

export function WindowFrame({ win }: { win: PickableWindow }) {
  return (
    <>
      <div
        class="ov-window-frame"
        style={{ left: px(win.left), top: px(win.top), width: px(win.width), height: px(win.height) }}
      />
      <div class="ov-window-tag" style={{ left: px(Math.max(win.left, 6)), top: px(Math.max(win.top - 30, 6)) }}>
        {win.title}
      </div>
    </>
  );
}

export function HintPill({ kind }: { kind: HintKind }) {
  return (
    <div class="ov-hint" data-kind={kind}>
      {HINTS[kind].map((piece, k) => (piece.bold ? <b key={k}>{piece.text}</b> : <span key={k}>{piece.text}</span>))}
    </div>
  );
}

export function Magnifier({
  at,
  colour,
  canvasRef,
}: {
  at: Point;
  colour: string;
  canvasRef: (el: HTMLCanvasElement | null) => void;
}) {
  return (
    <div class="ov-loupe" style={{ left: px(at.x), top: px(at.y) }}>
      <canvas ref={canvasRef} width={LOUPE_SIZE} height={LOUPE_SIZE} />
      <div class="ov-loupe-colour">{colour}</div>
    </div>
  );
}

export function EditDim({ box }: { box: Rect }) {
  return <div class="ov-edit-dim" style={{ clipPath: dimCutout(box) }} />;
}
