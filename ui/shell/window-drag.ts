// Drag regions: pressing on such an element and moving the pointer moves the whole window.
// The move is handed to the window manager only once the pointer has travelled a few pixels, so
// clicks and double-clicks on the region still reach the page.

/** Pointer travel (CSS pixels, either axis) that turns a press into a window move. */
export const DRAG_THRESHOLD = 3;

export interface PointerSample {
  clientX: number;
  clientY: number;
  /** Which button went down (pointerdown) or the buttons held (pointermove), as in DOM events. */
  button?: number;
  buttons?: number;
}

export class WindowDrag {
  private start: { x: number; y: number } | null = null;

  constructor(private readonly startWindowDrag: (x: number, y: number) => unknown) {}

  /** A press with the main button arms the drag; the caller skips presses on its controls. */
  down(e: PointerSample): void {
    this.start = e.button === 0 ? { x: e.clientX, y: e.clientY } : null;
  }

  move(e: PointerSample): void {
    if (!this.start) return;
    if (((e.buttons ?? 0) & 1) === 0) {
      this.start = null;
      return;
    }
    const far =
      Math.abs(e.clientX - this.start.x) >= DRAG_THRESHOLD || Math.abs(e.clientY - this.start.y) >= DRAG_THRESHOLD;
    if (!far) return;
    const { x, y } = this.start;
    this.start = null;
    // The window manager takes the pointer from here until the button comes up.
    void Promise.resolve(this.startWindowDrag(x, y)).catch((err) => console.error('window drag:', err));
  }

  up(): void {
    this.start = null;
  }
}
