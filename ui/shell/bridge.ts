// The page side of the command and event bridge.
//
// invoke(name, args) sends a command to the core and resolves with its JSON result or rejects
// with the core's error text (a plain string). listen(event, handler) subscribes to a core
// event and returns the function that ends the subscription.
//
// Transport in the real program (WebKitGTK): small calls go through the script message handler
// "vorlek" (postMessage answers with a promise); calls whose JSON is large travel as a POST body
// to "<scheme>/__bridge/invoke", which the core reads without converting a JavaScript value.
// Both answer with the same envelope: {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
// Events arrive through window.__vorlekEmit(name, payload), which the core evaluates in every
// target view.
//
// In page tests (plain Chromium) there is no message handler; a fake core installed as
// window.__VORLEK_FAKE__ (see fake-core.ts) answers instead.

export type Unlisten = () => void;
export type EventHandler<T = unknown> = (payload: T) => void;

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
}

export interface FakeCore {
  label: string;
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(body: unknown): Promise<unknown> }> };
    /**
     * Set by the core before the page loads. nativeBackdrop: the window paints the frozen capture
     * natively under a transparent view, so the overlay page must not paint it again; the core's
     * own dim over it stays until the page sends "shell:overlay_ready".
     */
    __VORLEK__?: { label: string; nativeBackdrop?: boolean; callKey?: string };
    __VORLEK_FAKE__?: FakeCore;
    __vorlekEmit?: (name: string, payload: unknown) => void;
  }
}

/** Above this many characters of JSON a call is sent as a POST body instead of a message. */
const POST_THRESHOLD = 256 * 1024;

const listeners = new Map<string, Set<EventHandler>>();

function dispatchEvent(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (err) {
      console.error(`event ${name}:`, err);
    }
  }
}

if (typeof window !== 'undefined') {
  window.__vorlekEmit = dispatchEvent;
}

function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  try {
    return JSON.stringify(err);
  } catch {
    return String(err);
  }
}

function unwrap(envelope: unknown): unknown {
  const e = envelope as Envelope | null;
  if (!e || typeof e !== 'object' || typeof e.ok !== 'boolean') {
    throw "bridge: javob noto'g'ri";
  }
  if (e.ok) return e.value ?? null;
  throw typeof e.error === 'string' ? e.error : 'bridge: xato';
}

async function invokeReal(body: string): Promise<unknown> {
  if (body.length > POST_THRESHOLD) {
    const res = await fetch('./__bridge/invoke', { method: 'POST', body });
    return unwrap(await res.json());
  }
  const handler = window.webkit!.messageHandlers!.vorlek;
  return unwrap(await handler.postMessage(body));
}

/** Calls a core command. Rejects with the error text (a string), never with an Error object. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    const fake = typeof window !== 'undefined' ? window.__VORLEK_FAKE__ : undefined;
    if (fake) return (await fake.invoke(name, args)) as T;
    if (typeof window === 'undefined' || !window.webkit?.messageHandlers?.vorlek) {
      throw 'bridge: yadro topilmadi';
    }
    // The key the core gave this page goes first: the core checks it before reading the call.
    const key = window.__VORLEK__?.callKey ?? '';
    return (await invokeReal(JSON.stringify({ key, cmd: name, args }))) as T;
  } catch (err) {
    throw errorText(err);
  }
}

/** Subscribes to a core event ("vorlek://..."); the returned function unsubscribes. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const h = handler as EventHandler;
  set.add(h);
  return () => {
    set!.delete(h);
  };
}

/** The label of the window this page runs in ("main", "overlay-0", "pin-…", "editor"). */
export function currentLabel(): string {
  if (typeof window === 'undefined') return '';
  if (window.__VORLEK_FAKE__) return window.__VORLEK_FAKE__.label;
  if (window.__VORLEK__?.label) return window.__VORLEK__.label;
  return new URLSearchParams(window.location.search).get('label') ?? '';
}

/**
 * Window-shell services for the page's own window and the desktop. They travel through the same
 * bridge under names with a "shell:" prefix; the core applies the window ones to the caller's window.
 */
export const shell = {
  showWindow: () => invoke<null>('shell:window_show'),
  hideWindow: () => invoke<null>('shell:window_hide'),
  closeWindow: () => invoke<null>('shell:window_close'),
  focusWindow: () => invoke<null>('shell:window_focus'),
  /**
   * Lets the window manager move the window with the pointer while its first button is down;
   * (x, y) is where it went down, in the page's coordinates.
   */
  startWindowDrag: (x: number, y: number) => invoke<null>('shell:window_start_drag', { x, y }),
  openUrl: (url: string) => invoke<null>('shell:open_url', { url }),
  revealPath: (path: string) => invoke<null>('shell:reveal_path', { path }),
  pickFolder: (start: string) => invoke<string | null>('shell:pick_folder', { start }),
  restartApp: () => invoke<null>('shell:restart'),
  /** Asks the updater; null when there is no update. */
  checkUpdate: () => invoke<{ version: string } | null>('shell:check_update'),
  installUpdate: () => invoke<null>('shell:install_update'),
};

/** Window focus changes of the page's own window arrive as this event. */
export const WINDOW_FOCUS_EVENT = 'vorlek-shell://focus-changed';
