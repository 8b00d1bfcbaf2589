// The native backdrop: in the real program the overlay window paints the frozen picture and a dim
// itself, under the transparent page, so the capture is on screen before the page is. The page
// then draws only its layers, and tells the core when they are up so it stops its own dim.
import { invoke } from '../shell/bridge';
import type { Point } from './geometry';

export function hasNativeBackdrop(): boolean {
  return window.__VORLEK__?.nativeBackdrop === true;
}

/**
 * Runs fn once the frame rendered after this call has been painted: the first animation frame
 * callback runs before that frame paints, the second one after it. Returns a cancel function.
 */
export function afterNextPaint(fn: () => void): () => void {
  let id = requestAnimationFrame(() => {
    id = requestAnimationFrame(fn);
  });
  return () => cancelAnimationFrame(id);
}

/** Tells the core the page's layers are on screen. Nothing waits for it; a failure changes nothing. */
export function signalOverlayReady(): void {
  invoke('shell:overlay_ready').catch(() => {});
}

/** A drag the window held for the page while it was starting up (CSS pixels of the window). */
export interface EarlyDrag {
  press: Point;
  at: Point;
  released: boolean;
}

function isPoint(v: unknown): v is Point {
  const p = v as Point | null;
  return !!p && Number.isFinite(p.x) && Number.isFinite(p.y);
}

function asEarlyDrag(v: unknown): EarlyDrag | null {
  const d = v as EarlyDrag | null;
  if (!d || !isPoint(d.press) || !isPoint(d.at) || typeof d.released !== 'boolean') return null;
  return { press: { x: d.press.x, y: d.press.y }, at: { x: d.at.x, y: d.at.y }, released: d.released };
}

/**
 * Tells the core the page now hears keys and the pointer: until then the core answers an Escape
 * itself and holds a drag, so neither is lost while the page is still starting up. Resolves to
 * that drag, or null.
 */
export async function signalOverlayListening(): Promise<EarlyDrag | null> {
  if (!hasNativeBackdrop()) return null;
  try {
    return asEarlyDrag(await invoke('shell:overlay_listening'));
  } catch {
    return null;
  }
}
