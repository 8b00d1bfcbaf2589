import { expect, test } from 'vitest';
import { detailsLine, formatSize, HistoryController, readItems, type HistoryDeps, type HistoryItem } from './controller';

const item = (name: string, ts: number, extra: Partial<HistoryItem> = {}): HistoryItem => ({
  path: `/h/${name}`,
  name,
  ts,
  width: 10,
  height: 5,
  size: 2048,
  ...extra,
});

type Handler = (args: Record<string, unknown> | undefined) => unknown;

/** A core answering from `handlers` (a throw rejects with that text); `log` records calls in order. */
function fakeCore(handlers: Record<string, Handler>) {
  const log: string[] = [];
  const events = new Map<string, (payload: unknown) => void>();
  let home = 0;
  const deps: HistoryDeps = {
    invoke: async (name, args) => {
      log.push(args ? `${name} ${JSON.stringify(args)}` : name);
      const h = handlers[name];
      if (!h) throw `unknown ${name}`;
      return h(args);
    },
    listen: (event, handler) => {
      events.set(event, handler);
      return () => events.delete(event);
    },
    revealPath: async (path) => {
      log.push(`reveal ${path}`);
      if (handlers.reveal) handlers.reveal({ path });
    },
    goHome: () => void home++,
    log: () => {},
  };
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };
  return { log, deps, events, settle, homes: () => home };
}

const image = (path: string) => ({ data_url: `data:image/png;base64,${path}`, width: 1, height: 1 });

test('mounting resizes, lists, fetches each thumbnail once and reloads on history changes', async () => {
  let list = [item('b.png', 2), item('a.png', 1)];
  const core = fakeCore({
    resize_main: () => null,
    list_history: () => list,
    read_image: (args) => {
      if (args?.path === '/h/bad.png') throw 'rasm o‘qish: x';
      return image(String(args?.path));
    },
  });
  const ctl = new HistoryController(core.deps);
  expect(ctl.loading).toBe(true); // skeleton from the first frame
  await ctl.mount();
  await core.settle();
  expect(ctl.loading).toBe(false);
  expect(ctl.items.map((i) => i.name)).toEqual(['b.png', 'a.png']);
  expect(ctl.thumbs.get('/h/a.png')).toBe('data:image/png;base64,/h/a.png');
  expect(core.log).toEqual([
    'resize_main {"width":860,"height":620}',
    'list_history',
    'read_image {"path":"/h/b.png"}',
    'read_image {"path":"/h/a.png"}',
  ]);

  list = [item('c.png', 3), item('bad.png', 2), item('a.png', 1)];
  core.log.length = 0;
  core.events.get('vorlek://history-changed')!(null);
  await core.settle();
  expect(ctl.items.map((i) => i.name)).toEqual(['c.png', 'bad.png', 'a.png']);
  expect(core.log).toEqual(['list_history', 'read_image {"path":"/h/c.png"}', 'read_image {"path":"/h/bad.png"}']);
  expect(ctl.thumbs.has('/h/bad.png')).toBe(false);
  expect(ctl.thumbs.has('/h/b.png')).toBe(true); // gone from the list, still cached

  core.log.length = 0;
  await ctl.load();
  await core.settle();
  expect(core.log).toEqual(['list_history', 'read_image {"path":"/h/bad.png"}']); // only the one never cached

  ctl.dispose();
  expect(core.events.size).toBe(0);
});

test('an older listing that answers last does not replace the newer one', async () => {
  const answers: ((v: unknown) => void)[] = [];
  const core = fakeCore({
    list_history: () => new Promise((resolve) => answers.push(resolve)),
    read_image: () => new Promise(() => {}),
  });
  const ctl = new HistoryController(core.deps);
  const first = ctl.load();
  const second = ctl.load();
  await core.settle();
  answers[1]([item('new.png', 2)]);
  await second;
  answers[0]([item('old.png', 1)]);
  await first;
  expect(ctl.items.map((i) => i.name)).toEqual(['new.png']);
  expect(ctl.loading).toBe(false);
});

test('actions send their commands; a failed delete skips the reload', async () => {
  let refuseDelete = false;
  const core = fakeCore({
    list_history: () => [item('a.png', 1)],
    read_image: () => ({ data_url: 'data:image/png;base64,QUJD,extra', width: 1, height: 1 }),
    copy_png: () => null,
    open_editor_window: () => null,
    delete_history_item: () => {
      if (refuseDelete) throw "o'chirish: No such file or directory";
      return null;
    },
    reveal: () => {
      throw 'no file manager';
    },
  });
  const ctl = new HistoryController(core.deps);
  const a = item('a.png', 1);
  await ctl.edit(a);
  await ctl.copy(a);
  await ctl.reveal(a);
  await ctl.remove(a);
  refuseDelete = true;
  await ctl.remove(a);
  expect(core.log).toEqual([
    'open_editor_window {"path":"/h/a.png"}',
    'read_image {"path":"/h/a.png"}',
    'copy_png {"pngB64":"QUJD,extra"}', // everything after the first comma
    'reveal /h/a.png',
    'delete_history_item {"path":"/h/a.png"}',
    'list_history',
    'read_image {"path":"/h/a.png"}', // its thumbnail, first seen by this reload
    'delete_history_item {"path":"/h/a.png"}',
  ]);
});

test('back restores the main size and goes home, even when the resize fails', async () => {
  for (const refuse of [false, true]) {
    const core = fakeCore({
      resize_main: () => {
        if (refuse) throw 'no window';
        return null;
      },
    });
    await new HistoryController(core.deps).back();
    expect(core.log).toEqual(['resize_main {"width":680,"height":580}']);
    expect(core.homes()).toBe(1);
  }
});

test('sizes read as whole kilobytes up to one megabyte, then megabytes with one decimal', () => {
  const cases: [number, string][] = [
    [0, '0 KB'],
    [511, '0 KB'],
    [1536, '2 KB'],
    [1_048_576, '1024 KB'],
    [1_048_577, '1.0 MB'],
    [1_500_000, '1.4 MB'],
  ];
  for (const [bytes, text] of cases) expect(formatSize(bytes)).toBe(text);
  expect(detailsLine(item('x.png', 0, { width: 0, height: 0, size: 1_500_000 }))).toBe('0×0 · 1.4 MB');
});

test('list entries without a path are dropped and missing numbers read as 0', () => {
  expect(readItems([{ path: '/h/a.png', name: 'a.png' }, { name: 'nopath' }, null, 7])).toEqual([
    { path: '/h/a.png', name: 'a.png', ts: 0, width: 0, height: 0, size: 0 },
  ]);
  expect(readItems(null)).toEqual([]);
});
