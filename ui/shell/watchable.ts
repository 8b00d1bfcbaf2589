// Page state that tells its views when it changed. Once disposed it tells nobody, so answers
// that arrive after a page has gone change nothing on screen.

export class Watchable {
  private readonly watchers = new Set<() => void>();
  protected disposed = false;

  subscribe(watcher: () => void): () => void {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  }

  protected changed(): void {
    if (this.disposed) return;
    for (const w of [...this.watchers]) w();
  }

  /** Stops telling the views; the subclass ends its own subscriptions too. */
  protected stopWatching(): void {
    this.disposed = true;
    this.watchers.clear();
  }
}
