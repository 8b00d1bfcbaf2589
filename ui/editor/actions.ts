// The editor's actions that hand the picture to the core, and how their results are shown.
import type { ToastKind } from './toasts';

export type Variant = 'overlay' | 'window';

export interface UploadResult {
  url: string;
  slug: string;
}

export interface BusyFlags {
  ocr: boolean;
  upload: boolean;
}

/** What was drawn, without the picture: a PNG (base64; empty when nothing is drawn) placed at (x, y) in picture pixels. */
export interface Drawing {
  pngB64: string;
  x: number;
  y: number;
}

export interface ActionHost {
  invoke<T = unknown>(name: string, args: Record<string, unknown>): Promise<T>;
  /** Render PNG: base64 of the annotated picture at its own size. */
  render(): Promise<string>;
  /**
   * Copy's fast way, when the core holds the picture: what was drawn (null when the drawing
   * depends on the picture under it, which only a whole render gets right) ...
   */
  renderDrawing?(): Promise<Drawing | null>;
  /** ... and the command that puts it over the core's picture, copies and saves it. */
  copyDrawing?(drawing: Drawing): Promise<unknown>;
  commitText(): void;
  /** The picture as received, without annotations. */
  imageDataUrl: string;
  displayW: number;
  displayH: number;
  variant: Variant;
  close(): void;
  toast(text: string, kind?: ToastKind): void;
  onBusyChange(busy: BusyFlags): void;
}

/** The base64 part of a data URL. */
export function base64Of(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? dataUrl : dataUrl.slice(comma + 1);
}

const OCR_SHOWN_CHARS = 60;

/** The toast for a recognition answer: white space runs become one space, 60 characters at most. */
export function ocrToast(answer: string): { text: string; kind: ToastKind } {
  const trimmed = answer.trim();
  if (trimmed === '') return { text: 'Matn topilmadi', kind: 'err' };
  const flat = trimmed.replace(/\s+/g, ' ');
  return { text: 'Matn nusxalandi ✓ ' + Array.from(flat).slice(0, OCR_SHOWN_CHARS).join(''), kind: 'ok' };
}

export class EditorActions {
  private busy: BusyFlags = { ocr: false, upload: false };

  constructor(private readonly host: ActionHost) {}

  get busyFlags(): BusyFlags {
    return this.busy;
  }

  async copy(): Promise<void> {
    if (await this.copyDrawn()) return;
    await this.sendRendered('Xato: ', 'Nusxalandi ✓ + tarixga saqlandi', async (pngB64) => {
      await this.host.invoke('copy_png', { pngB64 });
      await this.host.invoke('save_to_history', { pngB64 });
    });
  }

  async save(): Promise<void> {
    let path = '';
    await this.sendRendered('Xato: ', () => 'Saqlandi ✓ ' + path, async (pngB64) => {
      path = await this.host.invoke<string>('save_to_history', { pngB64 });
    });
  }

  async pin(): Promise<void> {
    const { displayW: width, displayH: height } = this.host;
    await this.sendRendered('Pin xato: ', 'Ekranga qadaldi', async (pngB64) => {
      await this.host.invoke('pin_image', { pngB64, width, height });
    });
  }

  async upload(): Promise<void> {
    if (this.busy.upload) return;
    this.host.commitText();
    this.setBusy({ upload: true });
    this.host.toast('Yuklanmoqda…', 'busy');
    try {
      const pngB64 = await this.host.render();
      const result = await this.host.invoke<UploadResult>('upload_image', { pngB64 });
      this.host.toast('Link nusxalandi ✓ ' + result.url);
    } catch (err) {
      this.host.toast('Upload xato: ' + String(err), 'err');
    } finally {
      this.setBusy({ upload: false });
    }
  }

  /** Text recognition of the picture as received; an open text box stays open. */
  async recognise(): Promise<void> {
    if (this.busy.ocr) return;
    this.setBusy({ ocr: true });
    this.host.toast('OCR: matn tanilyapti…', 'busy');
    try {
      const answer = await this.host.invoke<string>('ocr_region', { pngB64: base64Of(this.host.imageDataUrl) });
      const { text, kind } = ocrToast(typeof answer === 'string' ? answer : '');
      this.host.toast(text, kind);
    } catch (err) {
      this.host.toast('OCR xato: ' + String(err), 'err');
    } finally {
      this.setBusy({ ocr: false });
    }
  }

  /**
   * Copy without rendering the picture: only the drawing goes to the core, which composes it over
   * its own copy. False when that way is not open (or failed), so the whole render runs instead.
   */
  private async copyDrawn(): Promise<boolean> {
    const { renderDrawing, copyDrawing } = this.host;
    if (!renderDrawing || !copyDrawing) return false;
    this.host.commitText();
    try {
      const drawing = await renderDrawing();
      if (!drawing) return false;
      await copyDrawing(drawing);
    } catch (err) {
      console.error('tez nusxa:', err);
      return false;
    }
    if (this.host.variant === 'overlay') this.host.close();
    else this.host.toast('Nusxalandi ✓ + tarixga saqlandi');
    return true;
  }

  /** Copy, Save and Pin: no busy guard, close in the overlay, a toast in the window. */
  private async sendRendered(
    failPrefix: string,
    success: string | (() => string),
    send: (pngB64: string) => Promise<void>,
  ): Promise<void> {
    this.host.commitText();
    try {
      const pngB64 = await this.host.render();
      await send(pngB64);
    } catch (err) {
      this.host.toast(failPrefix + String(err), 'err');
      return;
    }
    if (this.host.variant === 'overlay') this.host.close();
    else this.host.toast(typeof success === 'string' ? success : success());
  }

  private setBusy(change: Partial<BusyFlags>): void {
    this.busy = { ...this.busy, ...change };
    this.host.onBusyChange(this.busy);
  }
}
