import { expect, test } from 'vitest';
import { base64Part, nextOpacity, opacityText, PinController, type PinDeps } from './controller';

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

/** A core whose answers the test releases by hand. */
function fakeCore(label = 'pin-1765000000123') {
  const sent: { name: string; args?: Record<string, unknown> }[] = [];
  const pending = new Map<string, Pending>();
  const errors: string[] = [];
  const deps: PinDeps = {
    invoke: (name, args) => {
      sent.push({ name, args });
      return new Promise((resolve, reject) => pending.set(name, { resolve, reject }));
    },
    label: () => label,
    logError: (what, error) => void errors.push(`${what}: ${String(error)}`),
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  return {
    sent,
    errors,
    deps,
    async answer(name: string, value: unknown) {
      pending.get(name)!.resolve(value);
      await settle();
    },
    async fail(name: string, error: string) {
      pending.get(name)!.reject(error);
      await settle();
    },
  };
}

test('the opacity steps down by fifths of ten and the fourth press returns to 100%', () => {
  const seen: string[] = [];
  let o = 1;
  for (let i = 0; i < 4; i++) {
    o = nextOpacity(o);
    seen.push(opacityText(o));
  }
  expect(seen).toEqual(['80%', '60%', '40%', '100%']);
});

test('the copy payload is the text after the first comma only', () => {
  expect(base64Part('data:image/png;base64,iVBOR,w==')).toBe('iVBOR,w==');
  expect(base64Part('no comma')).toBe('');
});

test('mount asks for its own label; the picture arrives and copy sends its base64', async () => {
  const core = fakeCore();
  const ctl = new PinController(core.deps);
  let renders = 0;
  ctl.subscribe(() => renders++);
  void ctl.start();
  expect(core.sent).toEqual([{ name: 'get_pin_image', args: { label: 'pin-1765000000123' } }]);

  void ctl.copy(); // before the picture: nothing is sent
  expect(core.sent).toHaveLength(1);

  await core.answer('get_pin_image', 'data:image/png;base64,AAAA');
  expect(ctl.picture).toBe('data:image/png;base64,AAAA');
  expect(renders).toBe(1);

  const copied = ctl.copy();
  expect(core.sent[1]).toEqual({ name: 'copy_png', args: { pngB64: 'AAAA' } });
  await core.fail('copy_png', 'rasm o‘qish: bad');
  await copied;
  expect(core.errors).toEqual(['copy_png: rasm o‘qish: bad']);
});

test('a failed picture request leaves an empty pin that still closes with its label', async () => {
  const core = fakeCore('pin-7');
  const ctl = new PinController(core.deps);
  void ctl.start();
  await core.fail('get_pin_image', 'pin rasmi topilmadi');
  expect(ctl.picture).toBe('');
  expect(core.errors).toEqual(['get_pin_image: pin rasmi topilmadi']);

  ctl.close();
  expect(core.sent.at(-1)).toEqual({ name: 'close_pin', args: { label: 'pin-7' } });
});

test('Escape closes without waiting and keeps the key from doing anything else; other keys do nothing', async () => {
  const core = fakeCore('pin-9');
  const ctl = new PinController(core.deps);
  void ctl.start();
  let prevented = 0;
  const key = (k: string) => ({ key: k, preventDefault: () => void prevented++ });
  ctl.keyDown(key('Enter'));
  expect(core.sent.map((c) => c.name)).toEqual(['get_pin_image']);
  ctl.keyDown(key('Escape'));
  expect(prevented).toBe(1);
  expect(core.sent.at(-1)).toEqual({ name: 'close_pin', args: { label: 'pin-9' } });
  // A rejected close is only written down.
  await core.fail('close_pin', 'x');
  expect(core.errors).toEqual(['close_pin: x']);
});
