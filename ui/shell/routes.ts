// The page table: every route is also its own start document.

export type Route = '/' | '/overlay' | '/editor' | '/pin' | '/history' | '/settings';

const DOCUMENTS: Record<Route, string> = {
  '/': 'index.html',
  '/overlay': 'overlay.html',
  '/editor': 'editor.html',
  '/pin': 'pin.html',
  '/history': 'history.html',
  '/settings': 'settings.html',
};

/**
 * The route a document path stands for, or null for an unknown path. Only the last path segment
 * counts, so the pages work from any folder of the serving scheme; "pin", "pin/" and "pin.html"
 * are the same route, and an empty segment or "index" is the main page.
 */
export function routeFromPath(pathname: string): Route | null {
  const segments = pathname.split('/');
  let last = segments.pop() ?? '';
  if (last === '' && segments.length > 1) last = segments.pop() ?? '';
  const name = last.replace(/\.html$/, '');
  if (name === '' || name === 'index') return '/';
  const route = `/${name}` as Route;
  return route in DOCUMENTS ? route : null;
}

export function documentFor(route: Route): string {
  return DOCUMENTS[route];
}

/** Moves this window to another page, e.g. navigate('/settings', { section: 'capture' }). */
export function navigate(route: Route, query?: Record<string, string>): void {
  const search = query ? `?${new URLSearchParams(query)}` : '';
  window.location.assign(`./${DOCUMENTS[route]}${search}`);
}
