// Undo and redo stacks. An entry is a pair of operations; there is no depth limit.

export type EntryKind = 'add' | 'delete' | 'transform' | 'recolour';

export interface HistoryEntry {
  kind: EntryKind;
  undo(): void;
  redo(): void;
}

export class UndoHistory {
  private readonly done: HistoryEntry[] = [];
  private readonly undone: HistoryEntry[] = [];

  /** A new change: it can be undone, and what was undone before can no longer be redone. */
  record(entry: HistoryEntry): void {
    this.done.push(entry);
    this.undone.length = 0;
  }

  /** Runs the last entry's undo; null when there is nothing to undo. */
  undo(): HistoryEntry | null {
    const entry = this.done.pop();
    if (!entry) return null;
    entry.undo();
    this.undone.push(entry);
    return entry;
  }

  /** Runs the last undone entry's redo; null when there is nothing to redo. */
  redo(): HistoryEntry | null {
    const entry = this.undone.pop();
    if (!entry) return null;
    entry.redo();
    this.done.push(entry);
    return entry;
  }

  get canUndo(): boolean {
    return this.done.length > 0;
  }

  get canRedo(): boolean {
    return this.undone.length > 0;
  }
}
