// Starts a page: root frame, route check, render into #root.
import { render, type ComponentType } from 'preact';
import { ErrorView, notFoundMessage } from './ErrorView';
import { RootFrame } from './RootFrame';
import { routeFromPath } from './routes';
import { applyTheme } from './theme';

export interface MountOptions {
  /** Overlay, pin and editor windows are dark from their first frame, before the settings answer. */
  startDark?: boolean;
}

export function mountPage(Page: ComponentType, options: MountOptions = {}): void {
  if (options.startDark) applyTheme('dark');
  const path = window.location.pathname;
  const known = routeFromPath(path) !== null;
  if (!known) console.error(notFoundMessage(path));
  render(
    <RootFrame>{known ? <Page /> : <ErrorView status={404} message={notFoundMessage(path)} />}</RootFrame>,
    document.getElementById('root')!,
  );
}

/** Text-only page body for routes whose page is not built yet. */
export function Placeholder() {
  return <div>Vorlek</div>;
}
