// The frame every page sits in: follows the theme and accent, and turns a failing page into
// the error view instead of a blank window.
import { Component, type ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';
import { ErrorView } from './ErrorView';
import { followAppearance } from './theme';
import './palette.css';
import './base.css';

interface BoundaryState {
  error: unknown;
}

class PageBoundary extends Component<{ children?: ComponentChildren }, BoundaryState> {
  state: BoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { error: error ?? 'unknown error' };
  }

  componentDidCatch(error: unknown): void {
    console.error('page error:', error);
  }

  render() {
    if (this.state.error !== null) {
      const e = this.state.error;
      return <ErrorView status={500} message={e instanceof Error ? e.message : String(e)} />;
    }
    return this.props.children;
  }
}

export function RootFrame({ children }: { children?: ComponentChildren }) {
  useEffect(() => followAppearance(), []);
  return <PageBoundary>{children}</PageBoundary>;
}
