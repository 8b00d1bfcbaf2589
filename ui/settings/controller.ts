// State and actions of the settings page, kept apart from the view so the order of commands,
// hotkey recording and the texts live in one place.
import { readHotkeyStatus, type HotkeyStatus } from '../main/hotkeys';
import { Watchable } from '../shell/watchable';
import type { Accent, Theme } from '../shell/theme';
import { combinationOf, type KeyPress } from './keys';

export type Section = 'general' | 'capture' | 'cloud' | 'update';
export type Slot = 'new' | 'last';
export type Retention = 'never' | '7' | '30' | '90';

export const HOTKEY_STATUS_EVENT = 'vorlek://hotkey-status';
export const RECORDING_LIMIT_MS = 15000;
export const SAVED_SHOWN_MS = 2000;
export const SETTINGS_SIZE = { width: 600, height: 640 };
export const MAIN_SIZE = { width: 680, height: 580 };

export const TEXTS = {
  pressKeys: 'Klavishalarni bosing…',
  timedOut: 'Vaqt tugadi — bekor qilindi',
  cancelled: 'Bekor qilindi',
  takenByLast: "Bu kombinatsiya 'Oxirgi region' hotkeyiga band",
  takenByNew: "Bu kombinatsiya 'Yangi region' hotkeyiga band",
  registered: "Ro'yxatga olindi ✓ ",
  cleared: "Tozalandi — o'chiq",
  clearFailed: "Tozalab bo'lmadi: ",
  notSaved: 'Saqlanmadi: ',
  checking: 'Tekshirilmoqda…',
  upToDate: "Siz eng so'nggi versiyadasiz (yoki yangilanish yo'q).",
  checkFailed: "Yangilanishni tekshirib bo'lmadi: ",
  installed: "O'rnatildi — qayta ishga tushmoqda…",
} as const;

export const foundUpdate = (version: string) => `Yangi versiya ${version} topildi — yuklab o'rnatilmoqda…`;

/** The fields of the settings record the page edits, in the record's order. */
export interface SettingsRecord {
  save_dir: string;
  retention: string;
  hotkey: string;
  hotkey_last_region: string;
  autostart: boolean;
  theme: string;
  server_url: string;
  server_token: string;
  quick_copy: boolean;
  capture_mode: string;
}

export interface UpdateInfo {
  version: string;
}

export interface SettingsDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => () => void;
  pickFolder: (start: string) => Promise<string | null>;
  revealPath: (path: string) => Promise<unknown>;
  checkUpdate: () => Promise<UpdateInfo | null>;
  installUpdate: () => Promise<unknown>;
  restartApp: () => Promise<unknown>;
  goHome: () => void;
  applyTheme: (theme: Theme) => void;
  storeAccent: (accent: Accent) => void;
  readAccent: () => Accent;
  /** Where the page takes key presses while a hotkey is recorded; returns the way to stop. */
  captureKeys: (handler: (press: KeyPress & { preventDefault(): void }) => void) => () => void;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
  log: (message: string) => void;
}

const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);
const errorText = (err: unknown): string => (typeof err === 'string' ? err : String(err));

export class SettingsController extends Watchable {
  // Values held before the settings arrive.
  record: SettingsRecord = {
    save_dir: '',
    retention: 'never',
    hotkey: 'Cmd+Shift+2',
    hotkey_last_region: 'Cmd+Shift+1',
    autostart: false,
    theme: 'dark',
    server_url: '',
    server_token: '',
    quick_copy: false,
    capture_mode: 'fullscreen',
  };
  accent: Accent = 'molten';
  section: Section = 'general';
  recording: Slot | null = null;
  messages: Record<Slot, string> = { new: '', last: '' };
  hotkeyStatus: HotkeyStatus | null = null;
  updateStatus = '';
  updateRunning = false;
  saveError = '';
  saved = false;

  private unlisten: (() => void) | null = null;
  private releaseKeys: (() => void) | null = null;
  private recordingTimer: unknown = null;
  private savedTimer: unknown = null;
  private left = false;

  constructor(private readonly deps: SettingsDeps) {
    super();
  }

  /** Opening: resize, load the record, read the accent, pick the section, follow the hotkey status. */
  async open(query: URLSearchParams): Promise<void> {
    try {
      await this.deps.invoke('resize_main', SETTINGS_SIZE);
      const loaded = await this.deps.invoke('get_settings');
      if (this.left) return;
      this.fill(loaded);
    } catch (err) {
      this.deps.log(`settings: ${errorText(err)}`);
      return;
    }
    this.accent = this.deps.readAccent();
    if (query.get('section') === 'capture') this.section = 'capture';
    this.changed();
    this.unlisten = this.deps.listen(HOTKEY_STATUS_EVENT, (payload) => {
      const status = readHotkeyStatus(payload);
      if (!status) return;
      this.hotkeyStatus = status;
      this.changed();
    });
    try {
      const status = readHotkeyStatus(await this.deps.invoke('get_hotkey_status'));
      if (status && !this.left) {
        this.hotkeyStatus = status;
        this.changed();
      }
    } catch {
      // Without a status the page simply shows no hotkey error.
    }
  }

  private fill(loaded: unknown): void {
    const v = (loaded && typeof loaded === 'object' ? loaded : {}) as Record<string, unknown>;
    this.record = {
      save_dir: text(v.save_dir),
      retention: text(v.retention, 'never'),
      hotkey: text(v.hotkey),
      hotkey_last_region: text(v.hotkey_last_region),
      autostart: v.autostart === true,
      theme: text(v.theme, 'dark'),
      server_url: text(v.server_url),
      server_token: text(v.server_token),
      quick_copy: v.quick_copy === true,
      capture_mode: text(v.capture_mode, 'fullscreen'),
    };
  }

  /** Leaving: a recording stops (hotkeys resume) and the status is no longer followed. */
  leave(): void {
    this.left = true;
    if (this.recording) this.stopRecording();
    this.unlisten?.();
    this.unlisten = null;
    if (this.savedTimer !== null) this.deps.clearTimer(this.savedTimer);
  }

  openSection(section: Section): void {
    this.section = section;
    this.changed();
  }

  edit<K extends keyof SettingsRecord>(key: K, value: SettingsRecord[K]): void {
    this.record = { ...this.record, [key]: value };
    this.changed();
  }

  chooseAccent(accent: Accent): void {
    this.accent = accent;
    this.deps.storeAccent(accent);
    this.changed();
  }

  async chooseFolder(): Promise<void> {
    let chosen: string | null;
    try {
      chosen = await this.deps.pickFolder(this.record.save_dir);
    } catch (err) {
      this.deps.log(`folder picker: ${errorText(err)}`);
      return;
    }
    if (chosen) this.edit('save_dir', chosen);
  }

  async revealFolder(): Promise<void> {
    try {
      await this.deps.revealPath(this.record.save_dir);
    } catch (err) {
      this.deps.log(`reveal folder: ${errorText(err)}`);
    }
  }

  async save(): Promise<void> {
    this.saveError = '';
    this.changed();
    const settings = { ...this.record };
    try {
      await this.deps.invoke('set_settings', { settings });
    } catch (err) {
      this.saveError = TEXTS.notSaved + errorText(err);
      this.changed();
      return;
    }
    this.deps.applyTheme(settings.theme === 'light' ? 'light' : 'dark');
    this.saved = true;
    if (this.savedTimer !== null) this.deps.clearTimer(this.savedTimer);
    this.savedTimer = this.deps.setTimer(() => {
      this.savedTimer = null;
      this.saved = false;
      this.changed();
    }, SAVED_SHOWN_MS);
    this.changed();
  }

  // --- hotkeys -------------------------------------------------------------------------------

  startRecording(slot: Slot): void {
    this.recording = slot;
    this.messages = { ...this.messages, [slot]: TEXTS.pressKeys };
    void this.deps.invoke('suspend_hotkeys').catch(() => undefined);
    if (!this.releaseKeys) this.releaseKeys = this.deps.captureKeys((press) => this.onKey(press));
    // A recording of the other slot already running hands over: its timer no longer acts.
    if (this.recordingTimer !== null) this.deps.clearTimer(this.recordingTimer);
    this.recordingTimer = this.deps.setTimer(() => {
      this.recordingTimer = null;
      if (this.recording !== slot) return;
      this.stopRecording();
      this.setMessage(slot, TEXTS.timedOut);
    }, RECORDING_LIMIT_MS);
    this.changed();
  }

  private onKey(press: KeyPress & { preventDefault(): void }): void {
    press.preventDefault();
    const slot = this.recording;
    if (!slot) return;
    if (press.code === 'Escape') {
      this.stopRecording();
      this.setMessage(slot, TEXTS.cancelled);
      return;
    }
    const combination = combinationOf(press);
    if (combination === null) return;
    this.stopRecording();
    void this.applyCombination(slot, combination);
  }

  private stopRecording(): void {
    this.recording = null;
    this.releaseKeys?.();
    this.releaseKeys = null;
    if (this.recordingTimer !== null) this.deps.clearTimer(this.recordingTimer);
    this.recordingTimer = null;
    void this.deps.invoke('resume_hotkeys').catch(() => undefined);
    this.changed();
  }

  private setMessage(slot: Slot, message: string): void {
    this.messages = { ...this.messages, [slot]: message };
    this.changed();
  }

  private async applyCombination(slot: Slot, combination: string): Promise<void> {
    if (slot === 'new' && combination === this.record.hotkey_last_region) return this.setMessage(slot, TEXTS.takenByLast);
    if (slot === 'last' && combination === this.record.hotkey) return this.setMessage(slot, TEXTS.takenByNew);
    try {
      await this.deps.invoke(slot === 'new' ? 'set_hotkey' : 'set_hotkey_last_region', { hotkey: combination });
    } catch (err) {
      this.setMessage(slot, errorText(err));
      return;
    }
    this.edit(slot === 'new' ? 'hotkey' : 'hotkey_last_region', combination);
    this.setMessage(slot, TEXTS.registered + combination);
  }

  async clearSlot(slot: Slot): Promise<void> {
    try {
      await this.deps.invoke(slot === 'new' ? 'set_hotkey' : 'set_hotkey_last_region', { hotkey: '' });
    } catch (err) {
      this.setMessage(slot, TEXTS.clearFailed + errorText(err));
      return;
    }
    this.edit(slot === 'new' ? 'hotkey' : 'hotkey_last_region', '');
    this.setMessage(slot, TEXTS.cleared);
  }

  /** The slot's error box: shown while nothing is recorded and its registration failed. */
  hotkeyError(slot: Slot): string | null {
    if (this.recording !== null || !this.hotkeyStatus) return null;
    const status = slot === 'new' ? this.hotkeyStatus.new_region : this.hotkeyStatus.last_region;
    return status.ok ? null : (status.error ?? '');
  }

  // --- update and navigation -------------------------------------------------------------------

  async checkUpdate(): Promise<void> {
    this.updateRunning = true;
    this.updateStatus = TEXTS.checking;
    this.changed();
    try {
      const update = await this.deps.checkUpdate();
      if (update) {
        this.updateStatus = foundUpdate(update.version);
        this.changed();
        await this.deps.installUpdate();
        this.updateStatus = TEXTS.installed;
        this.changed();
        await this.deps.restartApp();
      } else {
        this.updateStatus = TEXTS.upToDate;
      }
    } catch (err) {
      this.updateStatus = TEXTS.checkFailed + errorText(err);
    }
    this.updateRunning = false;
    this.changed();
  }

  /** "Orqaga": back to the main page's size, then to the main page; a failed resize stays here. */
  async back(): Promise<void> {
    // The document goes with the navigation: a recording must hand the hotkeys back first.
    if (this.recording) this.stopRecording();
    try {
      await this.deps.invoke('resize_main', MAIN_SIZE);
    } catch (err) {
      this.deps.log(`settings: ${errorText(err)}`);
      return;
    }
    this.deps.goHome();
  }
}
