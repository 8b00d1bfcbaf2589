// Pure geometry of the overlay: CSS pixels of the window versus pixels of the monitor picture.

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** A window that can be picked, already moved into this monitor's CSS pixels. */
export interface PickableWindow extends Rect {
  title: string;
}

/** One entry of list_capture_windows, global logical units. */
export interface WinRect {
  x: number;
  y: number;
  width: number;
  height: number;
  z?: number;
  title?: string;
  app?: string;
}

/** The remembered last region, picture pixels. */
export interface LastRegion {
  label: string;
  x: number;
  y: number;
  width: number;
  height: number;
  phys_width: number;
  phys_height: number;
}

/** Smallest selection, in CSS pixels each way, that may be committed. */
export const MIN_COMMIT = 3;
/** How far (strictly more, either axis) the pointer must leave a press inside the proposal to start a new drag. */
export const PROPOSAL_SLOP = 4;

export function selectionRect(start: Point, end: Point): Rect {
  return {
    left: Math.min(start.x, end.x),
    top: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
}

export function isCommittable(r: Rect): boolean {
  return r.width >= MIN_COMMIT && r.height >= MIN_COMMIT;
}

/** Edges included. */
export function containsPoint(r: Rect, p: Point): boolean {
  return p.x >= r.left && p.x <= r.left + r.width && p.y >= r.top && p.y <= r.top + r.height;
}

export function movedBeyondSlop(press: Point, p: Point): boolean {
  return Math.abs(p.x - press.x) > PROPOSAL_SLOP || Math.abs(p.y - press.y) > PROPOSAL_SLOP;
}

export function scaleFactors(picture: Size, viewport: Size): { x: number; y: number } {
  return { x: picture.width / viewport.width, y: picture.height / viewport.height };
}

/** The picture pixels a CSS-pixel selection covers; never smaller than one pixel. */
export function pictureRect(r: Rect, sx: number, sy: number): Rect {
  return {
    left: Math.round(r.left * sx),
    top: Math.round(r.top * sy),
    width: Math.max(1, Math.round(r.width * sx)),
    height: Math.max(1, Math.round(r.height * sy)),
  };
}

/** The size label: the selection's size in picture pixels. */
export function sizeLabel(r: Rect, sx: number, sy: number): string {
  return `${Math.round(r.width * sx)} × ${Math.round(r.height * sy)}`;
}

/** Moves the core's window list into this monitor and keeps those that reach into it, in order. */
export function windowsOnMonitor(list: WinRect[], monX: number, monY: number, viewport: Size): PickableWindow[] {
  const out: PickableWindow[] = [];
  for (const w of list) {
    const entry: PickableWindow = {
      left: w.x - monX,
      top: w.y - monY,
      width: w.width,
      height: w.height,
      title: w.title || w.app || 'Oyna',
    };
    if (
      entry.left < viewport.width &&
      entry.top < viewport.height &&
      entry.left + entry.width > 0 &&
      entry.top + entry.height > 0
    ) {
      out.push(entry);
    }
  }
  return out;
}

/** The first window in list order under the point; the core lists front-most first. */
export function hitTest(windows: PickableWindow[], p: Point): PickableWindow | null {
  for (const w of windows) if (containsPoint(w, p)) return w;
  return null;
}

/** The part of a window inside the viewport as two corners, or null when under 3 px either way. */
export function clipToViewport(r: Rect, viewport: Size): { start: Point; end: Point } | null {
  const left = Math.max(0, r.left);
  const top = Math.max(0, r.top);
  const right = Math.min(viewport.width, r.left + r.width);
  const bottom = Math.min(viewport.height, r.top + r.height);
  if (right - left < MIN_COMMIT || bottom - top < MIN_COMMIT) return null;
  return { start: { x: left, y: top }, end: { x: right, y: bottom } };
}

/** The remembered region as selection corners, when it was cut on this monitor at this resolution. */
export function proposalFrom(
  record: unknown,
  label: string,
  picture: Size,
  sx: number,
  sy: number,
): { start: Point; end: Point } | null {
  if (!record || typeof record !== 'object') return null;
  const r = record as Partial<LastRegion>;
  if (r.label !== label || r.phys_width !== picture.width || r.phys_height !== picture.height) return null;
  const { x, y, width, height } = r;
  if (typeof x !== 'number' || typeof y !== 'number' || typeof width !== 'number' || typeof height !== 'number') {
    return null;
  }
  if (!(width > 0 && height > 0)) return null;
  return { start: { x: x / sx, y: y / sy }, end: { x: (x + width) / sx, y: (y + height) / sy } };
}

export const MAGNIFIER_OFFSET = 20;
/** The magnifier's footprint used to decide when it flips to the other side of the pointer. */
export const MAGNIFIER_EXTENT = 140;

export function magnifierPlacement(pointer: Point, viewport: Size): Point {
  let x = pointer.x + MAGNIFIER_OFFSET;
  let y = pointer.y + MAGNIFIER_OFFSET;
  if (x + MAGNIFIER_EXTENT > viewport.width) x = pointer.x - 160;
  if (y + MAGNIFIER_EXTENT > viewport.height) y = pointer.y - 160;
  return { x, y };
}

/** Space the toolbar needs above the box (its height and gap). */
const TOOLBAR_ROOM_ABOVE = 70;

/** Where the embedded editor goes and how it exports. */
export function editorLayout(r: Rect, cropWidth: number, viewport: Size) {
  return {
    box: { ...r },
    exportRatio: cropWidth / r.width,
    toolbarBelow: r.top + r.height + 130 < viewport.height,
    // With room neither below nor above (a selection as tall as the screen), the toolbar goes
    // inside the box instead of off-screen.
    toolbarInside: !(r.top + r.height + 130 < viewport.height) && r.top < TOOLBAR_ROOM_ABOVE,
  };
}

export function hexColour(r: number, g: number, b: number): string {
  const h = (v: number) => v.toString(16).padStart(2, '0');
  return `#${h(r)}${h(g)}${h(b)}`;
}

/** The clip path of the edit dim: the whole viewport with the editor box cut out. */
export function dimCutout(box: Rect): string {
  const l = box.left;
  const t = box.top;
  const r = box.left + box.width;
  const b = box.top + box.height;
  return `polygon(evenodd, 0 0, 100% 0, 100% 100%, 0 100%, 0 0, ${l}px ${t}px, ${l}px ${b}px, ${r}px ${b}px, ${r}px ${t}px, ${l}px ${t}px)`;
}
