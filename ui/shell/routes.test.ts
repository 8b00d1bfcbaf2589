import { expect, test } from 'vitest';
import { routeFromPath } from './routes';

test.each([
  ['/', '/'],
  ['/index.html', '/'],
  ['/overlay.html', '/overlay'],
  ['/pin', '/pin'],
  ['/pin/', '/pin'],
  ['/app/ui/editor.html', '/editor'],
  ['/settings.html', '/settings'],
  ['/history', '/history'],
  ['/nowhere', null],
  ['/overlay.htm', null],
  ['/constructor', null],
])('%s is %s', (path, want) => {
  expect(routeFromPath(path)).toBe(want);
});
