// @vitest-environment jsdom
import { render } from 'preact';
import { expect, test, vi } from 'vitest';
import { RootFrame } from './RootFrame';

function Broken(): never {
  throw new Error('sahifa yuklanmadi');
}

test('a page that fails while loading shows the error view and is logged', async () => {
  const log = vi.spyOn(console, 'error').mockImplementation(() => {});
  const host = document.createElement('div');
  render(
    <RootFrame>
      <Broken />
    </RootFrame>,
    host,
  );
  await new Promise((settle) => setTimeout(settle, 0)); // the boundary re-renders on Preact's next tick
  expect(host.querySelector('h1')?.textContent).toBe('500');
  expect(host.querySelector('p')?.textContent).toBe('sahifa yuklanmadi');
  expect(log).toHaveBeenCalled();
  // Unmount and let the frame's theme request settle while the document still exists.
  render(null, host);
  await new Promise((settle) => setTimeout(settle, 20));
  log.mockRestore();
});
