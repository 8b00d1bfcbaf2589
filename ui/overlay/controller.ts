// The overlay's behaviour: start-up, selection, window picking, commit and the magnifier.
// The view (OverlayPage) renders from this state and forwards pointer input to it.
import { applyTheme } from '../shell/theme';
import {
  clipToViewport,
  containsPoint,
  editorLayout,
  hitTest,
  isCommittable,
  movedBeyondSlop,
  pictureRect,
  proposalFrom,
  scaleFactors,
  selectionRect,
  windowsOnMonitor,
  type PickableWindow,
  type Point,
  type Rect,
  type Size,
  type WinRect,
} from './geometry';
import { signalOverlayListening, type EarlyDrag } from './backdrop';
import { drawMagnifier } from './magnifier';
import { base64Of, buildFullCopy, cropCanvas, loadPicture, pngDataUrl, type FullCopy } from './picture';

export type Mode = 'select' | 'edit';

/** What the embedded editor receives. */
export interface EditorSession {
  imageDataUrl: string;
  box: Rect;
  exportRatio: number;
  toolbarBelow: boolean;
  toolbarInside: boolean;
  /** Where the picture was cut from (picture pixels), for a Copy that sends only the drawing. */
  captureRegion: { label: string; x: number; y: number; width: number; height: number };
}

export interface OverlayDeps {
  label: string;
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  focusWindow(): Promise<unknown>;
  viewport(): Size;
  /** Start-up waits for this first: a page loaded ahead of its capture until the capture is there. */
  begun?: Promise<void>;
  /** The core said the capture starts by picking a window (its state confirms it later). */
  picksWindows?: boolean;
}

interface OverlayState {
  img_data_url: string;
  /** Same-origin URL of the picture's bytes; preferred over the data URL when present. */
  img_url?: string;
  phys_width: number;
  phys_height: number;
  force_select?: boolean;
  auto_commit?: boolean;
  /** The mode this capture was asked for; absent: the mode in the settings. */
  capture_mode?: string;
  mon_x?: number;
  mon_y?: number;
}

const ORIGIN: Point = { x: 0, y: 0 };

export class OverlayController {
  readonly label: string;

  // Start-up results.
  pictureUrl = '';
  picture: HTMLImageElement | null = null;
  ready = false;
  listening = false;
  scaleX = 1;
  scaleY = 1;
  pictureSize: Size = { width: 0, height: 0 };
  quickCopy = false;
  captureMode = 'fullscreen';
  windowPicking = false;
  /** What the core said before the capture's state was in: window picking first. */
  readonly picksWindowsFirst: boolean;
  /** The capture's state and settings have been read: its mode is decided. */
  modeKnown = false;
  windows: PickableWindow[] = [];
  loupeShown = true;

  // Interaction.
  mode: Mode = 'select';
  start: Point = ORIGIN;
  end: Point = ORIGIN;
  dragging = false;
  proposal = false;
  pressedInProposal = false;
  press: Point = ORIGIN;
  pointer: Point = ORIGIN;
  pointerSeen = false;
  hovered: PickableWindow | null = null;
  colour = '#000000';
  editor: EditorSession | null = null;

  /** The magnifier's canvas while it is mounted. */
  magnifierCanvas: HTMLCanvasElement | null = null;
  /** The full-window surface, focused once start-up has run. */
  surface: HTMLElement | null = null;

  private full: FullCopy | null = null;
  private geometrySettled: () => void = () => {};
  /** Settles once the picture's size, the scale and the quick-copy setting are known. */
  private readonly geometryKnown: Promise<void> = new Promise<void>((ok) => {
    this.geometrySettled = ok;
  });
  private pictureSettled: { ok: () => void; fail: (err: unknown) => void } = { ok: () => {}, fail: () => {} };
  /** Settles once the full-resolution copy is built (or the picture failed to load). */
  private readonly pictureDecoded: Promise<void> = new Promise<void>((ok, fail) => {
    this.pictureSettled = { ok, fail };
  });
  private committing = false;
  private pressedSinceListening = false;
  private releasedSinceListening = false;
  private frame = 0;
  private disposed = false;
  private readonly subscribers = new Set<() => void>();

  constructor(private readonly deps: OverlayDeps) {
    this.label = deps.label;
    this.picksWindowsFirst = deps.picksWindows === true;
    this.pictureDecoded.catch(() => {});
  }

  subscribe(fn: () => void): () => void {
    this.subscribers.add(fn);
    return () => this.subscribers.delete(fn);
  }

  get selection(): Rect {
    return selectionRect(this.start, this.end);
  }

  /** Runs the start-up chain; pointer input is served from the first frame regardless. */
  async startUp(): Promise<void> {
    applyTheme('dark');
    if (this.deps.begun) await this.deps.begun;
    if (this.disposed) return;

    let state: OverlayState;
    try {
      state = await this.deps.invoke<OverlayState>('get_overlay_state', { label: this.label });
    } catch (err) {
      console.error('overlay holati:', err);
      return;
    }
    if (this.disposed) return;
    this.pictureUrl = typeof state.img_url === 'string' && state.img_url !== '' ? state.img_url : state.img_data_url;
    // Decoding starts now, in parallel with the calls below; the picture counts as ready only
    // once they have all answered.
    const loading = loadPicture(this.pictureUrl);
    this.picture = loading.image;
    this.changed();

    try {
      const settings = await this.deps.invoke<{ quick_copy?: unknown; capture_mode?: unknown }>('get_settings');
      this.quickCopy = settings?.quick_copy === true;
      this.captureMode = typeof settings?.capture_mode === 'string' ? settings.capture_mode : 'fullscreen';
    } catch {
      // Quick copy off, capture mode "fullscreen".
    }
    if (typeof state.capture_mode === 'string') this.captureMode = state.capture_mode;

    this.pictureSize = { width: state.phys_width, height: state.phys_height };
    const scale = scaleFactors(this.pictureSize, this.deps.viewport());
    this.scaleX = scale.x;
    this.scaleY = scale.y;
    this.geometrySettled();

    const forceSelect = state.force_select === true;
    const autoCommit = state.auto_commit === true;
    this.windowPicking = this.captureMode === 'window' && !forceSelect && !autoCommit;
    this.modeKnown = true;
    if (this.windowPicking) {
      this.loupeShown = false;
      this.changed();
      try {
        const list = await this.deps.invoke<WinRect[]>('list_capture_windows');
        this.windows = windowsOnMonitor(Array.isArray(list) ? list : [], state.mon_x ?? 0, state.mon_y ?? 0, this.deps.viewport());
      } catch (err) {
        console.error("oyna ro'yxati:", err);
        this.windows = [];
      }
    }

    try {
      const record = await this.deps.invoke('get_last_region');
      const found = proposalFrom(record, this.label, this.pictureSize, this.scaleX, this.scaleY);
      // A drag the user already started wins over the remembered region.
      if (found && !this.dragging && !this.pressedInProposal && this.mode === 'select') {
        this.start = found.start;
        this.end = found.end;
        this.proposal = true;
      }
    } catch {
      // No proposal.
    }
    this.changed();

    loading.decoded.then(
      (image) => this.pictureLoaded(image, autoCommit, forceSelect),
      (err) => {
        console.error('rasm yuklanmadi:', err);
        this.pictureSettled.fail(err);
      },
    );

    this.deps.focusWindow().catch(() => {});
    this.surface?.focus({ preventScroll: true });
    window.addEventListener('keydown', this.onKeyDown, true);
    this.listening = true;
    this.changed();
    this.pressedSinceListening = false;
    this.releasedSinceListening = false;
    const early = await signalOverlayListening();
    if (early && !this.disposed) this.takeOverEarlyDrag(early);
  }

  /**
   * Replays a drag the window held while the page was starting. Input that reached the page
   * since it listens is newer: a press of its own makes the held drag moot, and a release the
   * page heard first ends the held drag.
   */
  private takeOverEarlyDrag(drag: EarlyDrag): void {
    if (this.mode !== 'select' || this.pressedSinceListening) return;
    this.pointerDown(drag.press, false);
    this.pointerMove(drag.at);
    if (drag.released || this.releasedSinceListening) this.pointerUp();
  }

  dispose(): void {
    this.disposed = true;
    window.removeEventListener('keydown', this.onKeyDown, true);
    if (this.frame) cancelAnimationFrame(this.frame);
    this.subscribers.clear();
  }

  private pictureLoaded(image: HTMLImageElement, autoCommit: boolean, forceSelect: boolean): void {
    if (this.disposed) return;
    this.full = buildFullCopy(image, this.pictureSize.width, this.pictureSize.height);
    this.ready = true;
    this.pictureSettled.ok();
    this.changed();
    if (autoCommit) {
      if (this.proposal) void this.commit(true);
    } else if (this.captureMode === 'fullscreen' && !forceSelect) {
      const vp = this.deps.viewport();
      this.start = ORIGIN;
      this.end = { x: vp.width, y: vp.height };
      this.proposal = false;
      this.changed();
      void this.commit();
    }
  }

  readonly onKeyDown = (e: KeyboardEvent): void => {
    if (this.mode !== 'select') return;
    if (e.key === 'Escape') {
      e.preventDefault();
      this.fire('cancel_capture');
    } else if (e.key === 'Enter') {
      if (!isCommittable(this.selection)) return;
      e.preventDefault();
      void this.commit();
    }
  };

  /** Primary button down on the surface; onEditor when it landed on the editor or its controls. */
  pointerDown(p: Point, onEditor: boolean): void {
    this.pressedSinceListening = true;
    if (this.mode === 'select' && this.windowPicking) return;
    if (this.mode === 'edit') {
      if (onEditor) return;
      this.mode = 'select';
      this.editor = null;
    }
    this.press = p;
    if (this.proposal && !this.dragging && containsPoint(this.selection, p)) {
      this.pressedInProposal = true;
      this.dragging = false;
    } else {
      this.proposal = false;
      this.pressedInProposal = false;
      this.dragging = true;
      this.start = p;
      this.end = p;
    }
    this.changed();
  }

  pointerMove(p: Point): void {
    if (this.mode !== 'select') return;
    this.pointer = p;
    this.pointerSeen = true;
    if (this.windowPicking) {
      const hit = hitTest(this.windows, p);
      if (hit !== this.hovered) {
        this.hovered = hit;
        this.changed();
      }
      return;
    }
    if (this.pressedInProposal && movedBeyondSlop(this.press, p)) {
      this.pressedInProposal = false;
      this.proposal = false;
      this.dragging = true;
      this.start = this.press;
      this.end = p;
    } else if (this.dragging) {
      this.end = p;
    }
    if (this.ready) this.scheduleMagnifier();
    this.changed();
  }

  /** Primary button up anywhere in the window. */
  pointerUp(): void {
    this.releasedSinceListening = true;
    if (this.mode !== 'select') return;
    if (this.windowPicking) {
      const target = this.hovered ?? hitTest(this.windows, this.pointer);
      if (!target) return;
      const clipped = clipToViewport(target, this.deps.viewport());
      if (!clipped) return;
      this.start = clipped.start;
      this.end = clipped.end;
      this.changed();
      void this.commit();
      return;
    }
    if (this.pressedInProposal) {
      this.pressedInProposal = false;
      this.changed();
      if (isCommittable(this.selection)) void this.commit();
      return;
    }
    if (this.dragging) {
      this.dragging = false;
      this.changed();
      if (isCommittable(this.selection)) void this.commit();
    }
  }

  /** The embedded editor's close: the core closes every overlay and restores hidden windows. */
  readonly closeEditor = (): void => {
    this.fire('close_overlay', { label: this.label });
  };

  /**
   * Crops the selection and sends it on: quick copy, or the editor (optionally copying first).
   * A quick copy is cut out by the core from its own copy of the picture, so it needs neither the
   * decoded picture here nor a PNG rendered by the page; a commit that needs the picture before it
   * has decoded waits for it.
   */
  async commit(autoCopy = false): Promise<void> {
    if (this.committing) return;
    const quickPossible = () => this.quickCopy && this.pictureSize.width > 0 && this.pictureSize.height > 0;
    const quick = quickPossible();
    if (!this.full && !quick) {
      // Released while starting up: a quick copy needs only the geometry and the setting, any
      // other commit the decoded picture.
      this.committing = true;
      try {
        await this.geometryKnown;
        if (!quickPossible()) await this.pictureDecoded;
      } catch {
        return;
      } finally {
        this.committing = false;
      }
      if (this.disposed || this.mode !== 'select') return;
      if (!this.full && !quickPossible()) return;
      return this.commit(autoCopy);
    }
    const rect = this.selection;
    const crop = pictureRect(rect, this.scaleX, this.scaleY);
    this.fire('set_last_region', {
      region: {
        label: this.label,
        x: crop.left,
        y: crop.top,
        width: crop.width,
        height: crop.height,
        phys_width: this.pictureSize.width,
        phys_height: this.pictureSize.height,
      },
    });

    this.committing = true;
    try {
      if (quick) {
        try {
          await this.deps.invoke('copy_capture_region', {
            label: this.label,
            x: crop.left,
            y: crop.top,
            width: crop.width,
            height: crop.height,
          });
        } catch (err) {
          console.error('tez-nusxa xato:', err);
          if (!this.full) await this.pictureDecoded;
          if (!this.full) return;
          this.openEditor(rect, crop, await pngDataUrl(cropCanvas(this.full, crop)));
          return;
        }
        // The page stays as it is until the core closes the window.
        this.fire('dismiss_to_background');
        return;
      }
      const full = this.full!;
      const dataUrl = await pngDataUrl(cropCanvas(full, crop));
      if (autoCopy) {
        try {
          await this.deps.invoke('copy_png', { pngB64: base64Of(dataUrl) });
        } catch (err) {
          console.error('oxirgi-region avto-nusxa xato:', err);
        }
      }
      this.openEditor(rect, crop, dataUrl);
    } catch (err) {
      console.error('kesish xato:', err);
    } finally {
      this.committing = false;
    }
  }

  private openEditor(rect: Rect, crop: { left: number; top: number; width: number; height: number }, dataUrl: string): void {
    if (this.disposed) return;
    const layout = editorLayout(rect, crop.width, this.deps.viewport());
    this.editor = {
      imageDataUrl: dataUrl,
      captureRegion: { label: this.label, x: crop.left, y: crop.top, width: crop.width, height: crop.height },
      box: layout.box,
      exportRatio: layout.exportRatio,
      toolbarBelow: layout.toolbarBelow,
      toolbarInside: layout.toolbarInside,
    };
    this.fire('close_other_overlays', { keep: this.label });
    this.mode = 'edit';
    this.dragging = false;
    this.pressedInProposal = false;
    this.changed();
  }

  /**
   * The magnifier's canvas mounts once the picture is ready, often after the pointer last moved:
   * it shows what is under the pointer at once rather than waiting for the next move.
   */
  attachMagnifier(canvas: HTMLCanvasElement | null): void {
    this.magnifierCanvas = canvas;
    if (canvas && this.pointerSeen) this.scheduleMagnifier();
  }

  private scheduleMagnifier(): void {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.redrawMagnifier();
    });
  }

  private redrawMagnifier(): void {
    if (!this.full || !this.magnifierCanvas || this.mode !== 'select' || this.windowPicking) return;
    const cx = Math.round(this.pointer.x * this.scaleX);
    const cy = Math.round(this.pointer.y * this.scaleY);
    const colour = drawMagnifier(this.magnifierCanvas, this.full, cx, cy);
    if (colour !== null && colour !== this.colour) {
      this.colour = colour;
      this.changed();
    }
  }

  /** Commands whose answers the page does not wait for. */
  private fire(name: string, args: Record<string, unknown> = {}): void {
    this.deps.invoke(name, args).catch(() => {});
  }

  private changed(): void {
    for (const fn of this.subscribers) fn();
  }
}
