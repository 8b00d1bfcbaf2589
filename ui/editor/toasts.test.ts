import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { Toaster, type ToastState } from './toasts';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

test('each toast clears 2600 ms after it was shown; an older timer clears a newer toast', () => {
  const seen: ToastState[] = [];
  const toaster = new Toaster((s) => seen.push(s));
  toaster.show('Yuklanmoqda…', 'busy');
  vi.advanceTimersByTime(1000);
  toaster.show('Link nusxalandi ✓ https://x/y');
  expect(toaster.current).toEqual({ text: 'Link nusxalandi ✓ https://x/y', kind: 'ok' });
  vi.advanceTimersByTime(1599);
  expect(toaster.current.text).not.toBe('');
  vi.advanceTimersByTime(1);
  expect(toaster.current.text).toBe('');
  // The second timer still runs out later and clears again.
  toaster.show('Saqlandi ✓ /a.png');
  vi.advanceTimersByTime(1000);
  expect(toaster.current.text).toBe('');
  expect(seen.map((s) => s.text)).toEqual(['Yuklanmoqda…', 'Link nusxalandi ✓ https://x/y', '', 'Saqlandi ✓ /a.png', '']);
});

test('dispose stops every pending timer', () => {
  const onChange = vi.fn();
  const toaster = new Toaster(onChange);
  toaster.show('a', 'err');
  toaster.dispose();
  vi.advanceTimersByTime(5000);
  expect(onChange).toHaveBeenCalledTimes(1);
});
