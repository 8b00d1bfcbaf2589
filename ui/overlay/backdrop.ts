// The native backdrop: in the real program the overlay window paints the frozen picture and a dim
// itself, under the transparent page, so the capture is on screen before the page is. The page
// then draws only its layers, and tells the core when they are up so it stops its own dim.
import { invoke } from '../shell/bridge';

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

/**
 * Tells the core the page now hears keys: until then the core answers an Escape itself, so one
 * pressed while the page is still starting up is not lost.
 */
export function signalOverlayListening(): void {
  if (hasNativeBackdrop()) invoke('shell:overlay_listening').catch(() => {});
}
