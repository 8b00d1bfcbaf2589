// A standby overlay page is loaded ahead of a capture (its address carries "?standby") and waits,
// drawing nothing, until the core shows it over a capture's frozen picture and then begins it,
// once the capture's state can be asked for. Loaded without "?standby" the page begins at once.
import { invoke } from '../shell/bridge';
import { afterNextPaint, signalOverlayReady } from './backdrop';

/** What the core already knows of the capture when it shows a standby page. */
export interface FirstLook {
  /** The capture starts by picking a window: the first frame shows that hint. */
  picksWindows?: boolean;
}

declare global {
  interface Window {
    /** Called by the core on a standby page: show() draws the page, begin() starts it up. */
    __vorlekOverlay?: { show(look?: FirstLook): void; begin(look?: FirstLook): void };
  }
}

export function isStandby(search: string = window.location.search): boolean {
  return new URLSearchParams(search).has('standby');
}

/**
 * Mounts the page now, or, on a standby page, when the core first calls show() or begin(). The
 * page is given what its start-up waits for: begin() (settled at once when not on standby), and
 * what the core told of the capture's first look.
 */
export function mountWhenShown(
  mount: (begun: Promise<void>, look: FirstLook) => void,
  standby: boolean = isStandby(),
): void {
  if (!standby) {
    mount(Promise.resolve(), {});
    return;
  }
  let begin: () => void = () => {};
  const begun = new Promise<void>((ok) => {
    begin = ok;
  });
  let mounted = false;
  const show = (look?: FirstLook) => {
    if (mounted) return;
    mounted = true;
    mount(begun, { picksWindows: look?.picksWindows === true });
    // The core may be waiting for this first paint (a warm-up before any capture).
    afterNextPaint(signalOverlayReady);
  };
  window.__vorlekOverlay = {
    show,
    begin: (look?: FirstLook) => {
      show(look);
      begin();
    },
  };
  // Nothing waits for the answer: the core keeps a capture that came first until this arrives.
  invoke('shell:overlay_standby').catch(() => {});
}
