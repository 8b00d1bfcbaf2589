// State and actions of the history page: the current list from the core, the loading flag and a
// thumbnail cache that outlives reloads, so each picture is read once per page.
import { Watchable } from '../shell/watchable';

export interface HistoryItem {
  path: string;
  name: string;
  ts: number;
  width: number;
  height: number;
  size: number;
}

export const HISTORY_CHANGED = 'vorlek://history-changed';
export const HISTORY_SIZE = { width: 860, height: 620 };
export const MAIN_SIZE = { width: 680, height: 580 };

export const TEXTS = {
  title: 'Tarix',
  back: 'Orqaga',
  refresh: 'Yangilash',
  empty: "Hali vorlek yo'q. Boshlash uchun ekrandan bir bo'lak oling.",
  capture: 'Vorlek ol',
  edit: 'Tahrirlash',
  copy: 'Nusxa',
  reveal: "Papkada ko'rsat",
  remove: "O'chirish",
} as const;

export interface HistoryDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => () => void;
  revealPath: (path: string) => Promise<unknown>;
  goHome: () => void;
  log: (message: string) => void;
}

const MB = 1024 * 1024;

/** "1.4 MB" above one megabyte, otherwise whole kilobytes ("1024 KB"). */
export function formatSize(bytes: number): string {
  if (bytes > MB) return `${(bytes / MB).toFixed(1)} MB`;
  return `${Math.round(bytes / 1024)} KB`;
}

export function detailsLine(item: HistoryItem): string {
  return `${item.width}×${item.height} · ${formatSize(item.size)}`;
}

const errorText = (err: unknown): string => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** Keeps the entries that carry a path; missing numbers read as 0. */
export function readItems(value: unknown): HistoryItem[] {
  if (!Array.isArray(value)) return [];
  const items: HistoryItem[] = [];
  for (const v of value) {
    if (!v || typeof v !== 'object' || typeof v.path !== 'string') continue;
    items.push({
      path: v.path,
      name: typeof v.name === 'string' ? v.name : v.path,
      ts: count(v.ts),
      width: count(v.width),
      height: count(v.height),
      size: count(v.size),
    });
  }
  return items;
}

function dataUrlOf(value: unknown): string | null {
  const url = value && typeof value === 'object' ? (value as { data_url?: unknown }).data_url : undefined;
  return typeof url === 'string' ? url : null;
}

export class HistoryController extends Watchable {
  items: HistoryItem[] = [];
  /** True from the start, so the first frame already shows the skeleton rather than the empty state. */
  loading = true;
  /** path → data URL; never emptied, so deleted files keep their entry. */
  readonly thumbs = new Map<string, string>();

  private readonly deps: HistoryDeps;
  private readonly fetching = new Set<string>();
  private unlisten: (() => void) | null = null;
  // Only the newest listing is kept when loads overlap (a reload event during a load).
  private loadSeq = 0;

  constructor(deps: HistoryDeps) {
    super();
    this.deps = deps;
  }

  /** Mount: size the main window for the grid, load, then follow changes of the folder. */
  async mount(): Promise<void> {
    try {
      await this.deps.invoke('resize_main', HISTORY_SIZE);
    } catch (err) {
      this.deps.log(`history resize: ${errorText(err)}`);
    }
    if (this.disposed) return;
    const loaded = this.load();
    this.unlisten = this.deps.listen(HISTORY_CHANGED, () => void this.load());
    await loaded;
  }

  dispose(): void {
    this.stopWatching();
    this.unlisten?.();
    this.unlisten = null;
  }

  async load(): Promise<void> {
    const seq = ++this.loadSeq;
    this.loading = true;
    this.changed();
    try {
      const list = readItems(await this.deps.invoke('list_history'));
      if (seq !== this.loadSeq) return;
      this.items = list;
    } catch (err) {
      if (seq !== this.loadSeq) return;
      this.deps.log(`list_history: ${errorText(err)}`);
    }
    this.loading = false;
    this.changed();
    for (const item of this.items) this.fetchThumb(item.path);
  }

  private fetchThumb(path: string): void {
    if (this.thumbs.has(path) || this.fetching.has(path)) return;
    this.fetching.add(path);
    this.deps.invoke('read_image', { path }).then(
      (image) => {
        this.fetching.delete(path);
        const url = dataUrlOf(image);
        if (url === null) return;
        this.thumbs.set(path, url);
        this.changed();
      },
      (err) => {
        // The placeholder stays; a later load may try again.
        this.fetching.delete(path);
        this.deps.log(`read_image ${path}: ${errorText(err)}`);
      },
    );
  }

  async edit(item: HistoryItem): Promise<void> {
    try {
      await this.deps.invoke('open_editor_window', { path: item.path });
    } catch (err) {
      this.deps.log(`open_editor_window: ${errorText(err)}`);
    }
  }

  /** Reads the file anew (not the thumbnail) and copies its PNG bytes. */
  async copy(item: HistoryItem): Promise<void> {
    try {
      const url = dataUrlOf(await this.deps.invoke('read_image', { path: item.path }));
      if (url === null) throw 'read_image: no data_url';
      const comma = url.indexOf(',');
      await this.deps.invoke('copy_png', { pngB64: comma < 0 ? '' : url.slice(comma + 1) });
    } catch (err) {
      this.deps.log(`copy: ${errorText(err)}`);
    }
  }

  async reveal(item: HistoryItem): Promise<void> {
    try {
      await this.deps.revealPath(item.path);
    } catch (err) {
      this.deps.log(`reveal: ${errorText(err)}`);
    }
  }

  /** No confirmation; a failed delete leaves the list as it is. */
  async remove(item: HistoryItem): Promise<void> {
    try {
      await this.deps.invoke('delete_history_item', { path: item.path });
    } catch (err) {
      this.deps.log(`delete_history_item: ${errorText(err)}`);
      return;
    }
    await this.load();
  }

  /** "Orqaga" and "Vorlek ol": the main page's size, then the main page. */
  async back(): Promise<void> {
    try {
      await this.deps.invoke('resize_main', MAIN_SIZE);
    } catch (err) {
      // A window that keeps the larger size is no reason to keep the user here.
      this.deps.log(`history resize: ${errorText(err)}`);
    }
    this.deps.goHome();
  }
}
