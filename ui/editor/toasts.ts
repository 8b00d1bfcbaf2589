// Toast notices. Each one clears the text 2600 ms after it was shown; the timers are independent
// and never cancelled, so a newer toast can be cleared early by an older one's timer.

export type ToastKind = 'ok' | 'err' | 'busy';

export interface ToastState {
  /** Empty: no toast. */
  text: string;
  kind: ToastKind;
}

export const TOAST_MS = 2600;

export class Toaster {
  private state: ToastState = { text: '', kind: 'ok' };
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(private readonly onChange: (state: ToastState) => void) {}

  get current(): ToastState {
    return this.state;
  }

  show(text: string, kind: ToastKind = 'ok'): void {
    this.state = { text, kind };
    this.onChange(this.state);
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.state = { ...this.state, text: '' };
      this.onChange(this.state);
    }, TOAST_MS);
    this.timers.add(timer);
  }

  /** The editor is going away: nothing may fire after it. */
  dispose(): void {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }
}
