import { describe, expect, it } from 'vitest';
import { fadesOf, wheelStep } from './Chip';
import { placeAtPoint, placeBeside, placeSubmenu, type Rect } from './placement';
import { progressPercent, progressShown, progressSpoken } from './progress';
import { TypeAhead } from './typeAhead';

const rect = (left: number, top: number, width: number, height: number): Rect => ({
  left,
  top,
  width,
  height,
  right: left + width,
  bottom: top + height,
});
const viewport = { width: 1280, height: 720 };

describe('placeBeside', () => {
  it.each([
    ['a tooltip under a button at the top flips below', rect(100, 4, 40, 28), 'top', 'center', { top: 38, left: 70, side: 'bottom' }],
    ['a tooltip with room above stays above', rect(100, 300, 40, 28), 'top', 'center', { top: 264, left: 70, side: 'top' }],
    ['one at the right edge stays 8 pixels inside', rect(1250, 300, 28, 28), 'top', 'center', { top: 264, left: 1172, side: 'top' }],
    ['one at the left edge stays 8 pixels inside', rect(0, 300, 20, 28), 'top', 'center', { top: 264, left: 8, side: 'top' }],
    ['a list at the bottom flips above', rect(100, 690, 200, 24), 'bottom', 'start', { top: 656, left: 100, side: 'top' }],
    ['a list under its button starts at its left edge', rect(100, 100, 200, 24), 'bottom', 'start', { top: 128, left: 100, side: 'bottom' }],
  ] as const)('%s', (_case, anchor, side, align, placed) => {
    const gap = side === 'top' ? 6 : 4;
    const element = side === 'top' ? { width: 100, height: 30 } : { width: 200, height: 30 };
    expect(placeBeside(anchor, element, viewport, side, gap, align)).toEqual(placed);
  });

  it('never goes above the margin, even when neither side has room', () => {
    const placed = placeBeside(rect(100, 20, 40, 680), { width: 100, height: 200 }, viewport, 'top', 6, 'center');
    expect(placed.top).toBeGreaterThanOrEqual(8);
  });
});

describe('placeAtPoint and placeSubmenu', () => {
  it.each([
    ['in the open it opens at the point', 200, 200, viewport, { top: 200, left: 200 }],
    ['at the bottom right it opens up and to the left', 1279, 719, viewport, { top: 419, left: 1079 }],
    ['too tall for either side it sits 8 from the bottom', 600, 250, { width: 1280, height: 500 }, { top: 192, left: 600 }],
  ])('%s', (_case, x, y, vp, expected) => {
    expect(placeAtPoint(x, y, { width: 200, height: 300 }, vp)).toEqual(expected);
  });

  it('a submenu opens right of its row when it fits, else left, 4 above the row', () => {
    expect(placeSubmenu(rect(100, 100, 200, 30), { width: 180, height: 120 }, viewport)).toEqual({ top: 96, left: 302 });
    expect(placeSubmenu(rect(1000, 100, 200, 30), { width: 180, height: 120 }, viewport)).toEqual({ top: 96, left: 818 });
    expect(placeSubmenu(rect(100, 680, 200, 30), { width: 180, height: 120 }, viewport)).toEqual({ top: 592, left: 302 });
  });
});

describe('type-ahead', () => {
  const colours = [{ label: 'Blue' }, { label: 'Black' }, { label: 'Brown' }, { label: 'Red' }];

  it('steps through entries with one repeated letter and finds a prefix typed quickly', () => {
    const search = new TypeAhead();
    let at = 3;
    const seen: number[] = [];
    for (const now of [0, 100, 200]) seen.push((at = search.find('b', now, colours, at)));
    expect(seen).toEqual([0, 1, 2]);
    const quick = new TypeAhead();
    expect(quick.find('b', 0, colours, 3)).toBe(0);
    expect(quick.find('r', 300, colours, 0)).toBe(2);
  });

  it('starts again after 600 ms and skips disabled entries', () => {
    const search = new TypeAhead();
    expect(search.find('b', 0, colours, 3)).toBe(0);
    expect(search.find('r', 700, colours, 0)).toBe(3);
    const withDisabled = [{ label: 'Blue' }, { label: 'Black', disabled: true }, { label: 'Brown' }];
    expect(new TypeAhead().find('b', 0, withDisabled, 0)).toBe(2);
    expect(new TypeAhead().find('z', 0, withDisabled, 0)).toBe(-1);
  });
});

describe('progress', () => {
  it.each([
    [104.6, 100],
    [-3, 0],
    [49.5, 50],
    [null, null],
    [Number.NaN, null],
  ])('%s shows as %s', (percent, shown) => {
    expect(progressPercent(percent)).toBe(shown);
  });

  it('speaks and shows the stage, the percent and the remaining text', () => {
    expect(progressSpoken('Exporting', 40)).toBe('Exporting, 40 percent');
    expect(progressSpoken('Exporting', null)).toBe('Exporting');
    expect(progressShown(40, '2 minutes left')).toBe('40% · 2 minutes left');
    expect(progressShown(40)).toBe('40%');
  });
});

describe('chip row scrolling', () => {
  it.each([
    ['at the start', { scrollLeft: 0, scrollWidth: 500, clientWidth: 200 }, { start: false, end: true }],
    ['1 pixel in', { scrollLeft: 1, scrollWidth: 500, clientWidth: 200 }, { start: false, end: true }],
    ['in the middle', { scrollLeft: 150, scrollWidth: 500, clientWidth: 200 }, { start: true, end: true }],
    ['1 pixel from the end', { scrollLeft: 299, scrollWidth: 500, clientWidth: 200 }, { start: true, end: false }],
    ['when everything fits', { scrollLeft: 0, scrollWidth: 200, clientWidth: 200 }, { start: false, end: false }],
  ])('fades %s', (_case, state, fades) => {
    expect(fadesOf(state)).toEqual(fades);
  });

  it.each([
    ['a vertical wheel scrolls sideways', 100, 0, 40, 40],
    ['the larger delta wins', 100, -30, 10, -30],
    ['no further back at the start', 0, -40, 0, 0],
    ['no further on at the end', 300, 0, 40, 0],
  ])('%s', (_case, scrollLeft, dx, dy, step) => {
    expect(wheelStep({ scrollLeft, scrollWidth: 500, clientWidth: 200 }, dx, dy)).toBe(step);
  });
});
