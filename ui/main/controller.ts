// State and actions of the main page, kept apart from the view so the order of commands,
// window hiding and status texts lives in one place.
import { Watchable } from '../shell/watchable';
import type { IconName } from '../shell/icons';
import { defaultNewRegionHotkey, readHotkeyStatus, type HotkeyStatus, type KeyPlatform } from './hotkeys';

export type CaptureMode = 'fullscreen' | 'region' | 'window';

export interface ModeChoice {
  mode: CaptureMode;
  label: string;
  icon: IconName;
  hint: string;
}

export const CAPTURE_MODES: ModeChoice[] = [
  { mode: 'fullscreen', label: "To'liq ekran", icon: 'camera', hint: 'Butun ekran darhol' },
  { mode: 'region', label: 'Custom region', icon: 'select', hint: 'Drag bilan tanlash' },
  { mode: 'window', label: 'Ilova oynasi', icon: 'app-window', hint: 'Bitta oynani tanlab olish' },
];

export const EVENTS = {
  cancelled: 'vorlek://cancelled',
  hotkeyStatus: 'vorlek://hotkey-status',
  needScreenPermission: 'vorlek://need-screen-permission',
  lastRegionFallback: 'vorlek://last-region-fallback',
  captureFailed: 'vorlek://capture-failed',
} as const;

export const STATUS = {
  ready: 'Tayyor',
  capturing: 'Olinyapti…',
  cancelled: 'Bekor qilindi',
  needPermission: 'Screen Recording ruxsati kerak',
  captureFailed: 'Xato: ',
  modeNotSaved: 'Rejim saqlanmadi: ',
  lastRegion: 'Oxirgi region: ',
  lastRegionNew: "yangi tanlashga o'tildi",
} as const;

/** Pause between hiding the window and asking for the capture, so the window is off screen first. */
export const HIDE_PAUSE_MS = 200;

export interface MainDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => () => void;
  hideWindow: () => Promise<unknown>;
  showWindow: () => Promise<unknown>;
  wait: (ms: number) => Promise<void>;
  platform: KeyPlatform;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export class MainController extends Watchable {
  status: string = STATUS.ready;
  /** The settings' text; an unknown one marks no mode button. */
  mode: string = 'fullscreen';
  newRegionHotkey: string;
  lastRegionHotkey = '';
  hotkeyStatus: HotkeyStatus | null = null;

  private readonly deps: MainDeps;
  private unlisteners: (() => void)[] = [];
  // Once the user picks a mode or an event brings a status, a late start-up answer must not undo it.
  private modePicked = false;
  private statusFromEvent = false;

  constructor(deps: MainDeps) {
    super();
    this.deps = deps;
    this.newRegionHotkey = defaultNewRegionHotkey(deps.platform);
  }

  private setStatus(status: string): void {
    this.status = status;
    this.changed();
  }

  start(): void {
    const { listen } = this.deps;
    this.unlisteners = [
      listen(EVENTS.cancelled, () => {
        this.setStatus(STATUS.cancelled);
        void this.show();
      }),
      listen(EVENTS.hotkeyStatus, (payload) => {
        const status = readHotkeyStatus(payload);
        if (!status) return;
        this.statusFromEvent = true;
        this.hotkeyStatus = status;
        this.changed();
      }),
      listen(EVENTS.needScreenPermission, () => {
        this.setStatus(STATUS.needPermission);
        void this.show();
      }),
      listen(EVENTS.lastRegionFallback, (payload) => {
        this.setStatus(STATUS.lastRegion + (text(payload) || STATUS.lastRegionNew));
      }),
      // The desktop would not give the picture (its screenshot service missing or refusing):
      // the window hidden for the capture comes back with the reason.
      listen(EVENTS.captureFailed, (payload) => {
        this.setStatus(STATUS.captureFailed + text(payload));
        void this.show();
      }),
    ];
    void this.loadSettings();
    void this.loadHotkeyStatus();
  }

  dispose(): void {
    this.stopWatching();
    for (const unlisten of this.unlisteners) unlisten();
    this.unlisteners = [];
  }

  private async loadSettings(): Promise<void> {
    let settings: Record<string, unknown>;
    try {
      const answer = await this.deps.invoke('get_settings');
      if (!answer || typeof answer !== 'object') return;
      settings = answer as Record<string, unknown>;
    } catch {
      return;
    }
    if (!this.modePicked) this.mode = text(settings.capture_mode) || 'fullscreen';
    const hotkey = text(settings.hotkey);
    if (hotkey.trim() !== '') this.newRegionHotkey = hotkey;
    this.lastRegionHotkey = text(settings.hotkey_last_region);
    this.changed();
  }

  private async loadHotkeyStatus(): Promise<void> {
    let status: HotkeyStatus | null;
    try {
      status = readHotkeyStatus(await this.deps.invoke('get_hotkey_status'));
    } catch {
      return;
    }
    if (!status || this.statusFromEvent) return;
    this.hotkeyStatus = status;
    this.changed();
  }

  /** Shows the choice at once; a failed save is reported but the choice stays on screen. */
  async chooseMode(mode: CaptureMode): Promise<void> {
    this.modePicked = true;
    this.mode = mode;
    this.changed();
    try {
      await this.deps.invoke('set_capture_mode', { mode });
    } catch (err) {
      this.setStatus(STATUS.modeNotSaved + text(err));
    }
  }

  /** Hides the window and starts a capture in the current mode; the window comes back on failure. */
  async capture(): Promise<void> {
    this.setStatus(STATUS.capturing);
    await this.hide();
    await this.deps.wait(HIDE_PAUSE_MS);
    try {
      await this.deps.invoke('capture_now');
    } catch (err) {
      this.setStatus(STATUS.captureFailed + text(err));
      await this.show();
    }
  }

  /** The overlay offers the remembered region only in region mode, so store that mode first. */
  async captureLastRegion(): Promise<void> {
    await this.chooseMode('region');
    await this.capture();
  }

  // Window hiding and showing only tidy up: their failures change nothing.
  private async hide(): Promise<void> {
    try {
      await this.deps.hideWindow();
    } catch {
      /* ignored */
    }
  }

  private async show(): Promise<void> {
    try {
      await this.deps.showWindow();
    } catch {
      /* ignored */
    }
  }
}
