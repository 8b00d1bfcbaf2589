// Builds the `handlers` source that openPage evaluates in the page, from plain answers.

export type FakeAnswer =
  /** The command answers this JSON value. */
  | { value: unknown }
  /** The command fails with this error text. */
  | { error: string }
  /** Source of a function (args) => result evaluated in the page, for answers that must change. */
  | { js: string };

export function fakeHandlers(table: Record<string, FakeAnswer>): string {
  const entries = Object.entries(table).map(([name, answer]) => {
    let fn: string;
    if ('js' in answer) fn = answer.js;
    else if ('error' in answer) fn = `() => { throw ${JSON.stringify(answer.error)}; }`;
    else fn = `() => (${JSON.stringify(answer.value ?? null)})`;
    return `${JSON.stringify(name)}: ${fn}`;
  });
  return `{ ${entries.join(',\n')} }`;
}

/** Commands every page may send that need no particular answer in a test. */
export const QUIET_SHELL: Record<string, FakeAnswer> = {
  'shell:window_focus': { value: null },
  'shell:window_show': { value: null },
  'shell:window_hide': { value: null },
  'shell:window_close': { value: null },
};
