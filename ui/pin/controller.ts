// State and actions of the pin page: its picture, the opacity step and the commands that copy
// and close the pin. Nothing here is shown to the user on failure: the console gets it.
import { Watchable } from '../shell/watchable';

export const OPACITY_LEVELS = [1, 0.8, 0.6, 0.4] as const;

export const TEXTS = {
  tooltip: "Sudrab ko'chiring · ikki marta bosish yoki Esc = yopish",
  copy: 'Nusxa',
  opacity: 'Shaffoflik',
  close: 'Yopish (Esc)',
  alt: 'pinned',
} as const;

/** The next level of the cycle 1 → 0.8 → 0.6 → 0.4 → 1; an unknown value starts over. */
export function nextOpacity(current: number): number {
  const i = OPACITY_LEVELS.indexOf(current as (typeof OPACITY_LEVELS)[number]);
  return OPACITY_LEVELS[(i + 1) % OPACITY_LEVELS.length];
}

export function opacityText(opacity: number): string {
  return `${Math.round(opacity * 100)}%`;
}

/** The base64 text of a data URL: everything after its first comma. */
export function base64Part(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? '' : dataUrl.slice(comma + 1);
}

export interface PinDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  /** The label of the pin's own window. */
  label: () => string;
  logError: (what: string, error: unknown) => void;
}

export class PinController extends Watchable {
  label = '';
  /** The data URL; empty until it has arrived. */
  picture = '';
  opacity: number = OPACITY_LEVELS[0];

  private readonly deps: PinDeps;

  constructor(deps: PinDeps) {
    super();
    this.deps = deps;
  }

  async start(): Promise<void> {
    this.label = this.deps.label();
    try {
      const picture = await this.deps.invoke('get_pin_image', { label: this.label });
      if (typeof picture !== 'string') throw `unexpected answer: ${JSON.stringify(picture)}`;
      this.picture = picture;
      this.changed();
    } catch (err) {
      // The pin stays an empty frame that can still be moved and closed.
      this.deps.logError('get_pin_image', err);
    }
  }

  dispose(): void {
    this.stopWatching();
  }

  /** The core closes the window; nothing waits for its answer. */
  close(): void {
    this.deps.invoke('close_pin', { label: this.label }).catch((err) => this.deps.logError('close_pin', err));
  }

  async copy(): Promise<void> {
    if (!this.picture) return;
    try {
      await this.deps.invoke('copy_png', { pngB64: base64Part(this.picture) });
    } catch (err) {
      this.deps.logError('copy_png', err);
    }
  }

  cycleOpacity(): void {
    this.opacity = nextOpacity(this.opacity);
    this.changed();
  }

  /** Window-wide key handler (capture phase), so Escape wins over a focused button. */
  keyDown(e: { key: string; preventDefault(): void }): void {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    this.close();
  }
}
