// @vitest-environment jsdom
import { render } from 'preact';
import { expect, test } from 'vitest';
import { ICON_NAMES, Icon, LogoMark } from './icons';

function draw(node: preact.ComponentChild): HTMLElement {
  const host = document.createElement('div');
  render(node, host);
  return host;
}

test('the set has the thirty glyphs, each a stroked drawing in a 24 unit box', () => {
  expect(ICON_NAMES).toHaveLength(30);
  for (const name of ICON_NAMES) {
    const svg = draw(<Icon name={name} />).querySelector('svg')!;
    expect(svg.getAttribute('viewBox'), name).toBe('0 0 24 24');
    expect(svg.getAttribute('width'), name).toBe('20');
    expect(svg.getAttribute('stroke'), name).toBe('currentColor');
    expect(svg.getAttribute('fill'), name).toBe('none');
    expect(svg.getAttribute('stroke-width'), name).toBe('1.7');
    expect(svg.children.length, name).toBeGreaterThan(0);
  }
});

test('an unknown name draws nothing; a size scales the box', () => {
  expect(draw(<Icon name="toString" />).innerHTML).toBe('');
  expect(draw(<Icon name="nope" />).innerHTML).toBe('');
  expect(draw(<Icon name="gear" size={16} />).querySelector('svg')!.getAttribute('height')).toBe('16');
});

test('two logo tiles in one document do not share gradient ids', () => {
  const host = draw(
    <>
      <LogoMark />
      <LogoMark size={30} svg={20} radius={8} glow={false} />
    </>,
  );
  const tiles = host.querySelectorAll('[role="img"]');
  expect([...tiles].map((t) => t.getAttribute('aria-label'))).toEqual(['vorlek', 'vorlek']);
  const ids = [...host.querySelectorAll('linearGradient')].map((g) => g.id);
  expect(new Set(ids).size).toBe(4);
  expect((tiles[1] as HTMLElement).style.width).toBe('30px');
  expect((tiles[1] as HTMLElement).style.boxShadow).toBe('none');
});
