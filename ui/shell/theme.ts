// Theme and accent of the page: decided from the settings record and the shared accent storage,
// applied as attributes on <html> that palette.css keys on.
import { invoke, listen, type Unlisten } from './bridge';

export type Theme = 'light' | 'dark';
export type Accent = 'molten' | 'ember' | 'lime';

export const ACCENT_STORAGE_KEY = 'vorlek-accent';
export const THEME_CHANGED_EVENT = 'vorlek://theme-changed';

/** Only the exact text "light" gives the light theme; anything else (or no record) is dark. */
export function themeFromSettings(settings: unknown): Theme {
  const theme = settings && typeof settings === 'object' ? (settings as { theme?: unknown }).theme : undefined;
  return theme === 'light' ? 'light' : 'dark';
}

/** Only "ember" and "lime" override; every other stored value means the default accent. */
export function accentFromStored(value: unknown): Accent {
  return value === 'ember' || value === 'lime' ? value : 'molten';
}

export function readStoredAccent(): Accent {
  try {
    return accentFromStored(window.localStorage.getItem(ACCENT_STORAGE_KEY));
  } catch {
    return 'molten';
  }
}

/** Stores the accent for every window of the program and applies it here at once. */
export function storeAccent(accent: Accent): void {
  applyAccent(accent);
  try {
    window.localStorage.setItem(ACCENT_STORAGE_KEY, accent);
  } catch {
    // Unwritable storage only means the choice is not remembered.
  }
}

export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  root.dataset.theme = theme;
}

export function applyAccent(accent: Accent, root: HTMLElement = document.documentElement): void {
  root.dataset.accent = accent;
}

let generation = 0;

/** Asks the core for the theme, then reads the accent. A later refresh wins over an earlier one. */
export async function refreshAppearance(): Promise<void> {
  const mine = ++generation;
  let theme: Theme;
  try {
    theme = themeFromSettings(await invoke('get_settings'));
  } catch {
    theme = 'dark';
  }
  if (mine !== generation) return;
  applyTheme(theme);
  applyAccent(readStoredAccent());
}

/** Applies the appearance now and again on every theme change; the returned function stops following. */
export function followAppearance(): Unlisten {
  void refreshAppearance();
  return listen(THEME_CHANGED_EVENT, () => void refreshAppearance());
}
