import { afterEach, describe, expect, it } from 'vitest';
import { ART_SCENE_NAMES } from './art';
import { ICONS } from './icons';
import { ART_NAMES, drawingFills, drawingName, drawingSvg, ICON_NAMES, LIBRARY_NAMES, tablerSet } from './library';
import { svgPolylines } from './svg';
import { singular, TablerSet } from './tabler';

const icon = (c: string, t: string[], extra: object = {}) => ({ c, t, p: [[100, 100, 900, 100], [100, 100, 500, 900]], ...extra });
const ASSET = {
  viewbox: 1000,
  source: 'test',
  icons: {
    'pig-money': icon('E-commerce', ['savings', 'piggy bank']),
    pig: icon('Animals', ['farm']),
    cash: icon('E-commerce', ['money', 'bill']),
    'cash-banknote': icon('E-commerce', ['money', 'note'], { v: 1 }),
    coin: icon('Currencies', ['money']),
    bulb: icon('System', ['idea', 'light'], { f: [[500, 400, 'accent']] }),
    'building-bank': icon('Buildings', ['money', 'finance']),
    home: icon('Buildings', ['house']),
    'device-mobile': icon('Devices', ['phone', 'smartphone']),
    'moon-stars': icon('Weather', ['night', 'sky']),
    rocket: icon('Vehicles', ['space', 'launch']),
    empty: { c: 'System', t: [], p: [[1, 2]] },
  },
};

afterEach(() => tablerSet.fill(null));

describe('drawing names', () => {
  it.each([
    ['gen:coins', 'coin'],
    ['gen:living_room', 'sofa'],
    ['gen:teddies', 'gen:teddies'],
    ['gen:bicycles', 'bicycle'],
    ['gen:rocketship', 'gen:rocketship'],
    ['gen:rockets', 'rocket'],
    ['  Gen:Living Room ', 'sofa'],
    ['gen:telescop', 'telescope'],
    ['cast:doctor', 'cast:doctor'],
    ['Apple', 'apple'],
  ])('%s draws %s', (name, expected) => {
    expect(drawingName(name)).toBe(expected);
  });

  it('free names reach the Tabler set once it is filled, through phrases and names', () => {
    tablerSet.fill(ASSET);
    expect(drawingName('gen:piggy-bank')).toBe('tb:pig-money');
    expect(drawingName('gen:night_sky')).toBe('tb:moon-stars');
    expect(drawingName('gen:moon-stars')).toBe('tb:moon-stars');
    expect(drawingSvg('tb:bulb')).toBe('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" fill="none" stroke="currentColor"><polyline points="100 100 900 100"/><polyline points="100 100 500 900"/></svg>');
    expect(drawingSvg('tb:empty')).toBeNull();
    expect(drawingSvg('gen:nothing-at-all')).toBeNull();
  });

  it('an empty set answers nothing', () => {
    expect(drawingSvg('tb:bulb')).toBeNull();
    expect(tablerSet.search('money')).toEqual([]);
    expect(tablerSet.resolve('piggy bank')).toBeNull();
  });

  it('every built-in object reads back in its 100 box, with hints inside it; a plural "gen:" name reaches them', () => {
    expect(Object.keys(ICONS).sort()).toEqual([...ICON_NAMES].sort());
    for (const [name, drawing] of Object.entries(ICONS)) {
      const lines = svgPolylines(drawingSvg(name));
      expect(lines.length, name).toBeGreaterThan(0);
      for (const l of lines) for (const [x, y] of l.points) expect(x >= 0 && x <= 100 && y >= 0 && y <= 100, name).toBe(true);
      for (const [x, y] of drawing.fills) expect(x > 0 && x < 100 && y > 0 && y < 100).toBe(true);
    }
    expect(drawingSvg('gen:hearts')).toBe(drawingSvg('heart'));
    expect(drawingFills('apple')).toEqual([[50, 58, 'accent'], [66, 20, 'foliage']]);
    expect(svgPolylines(drawingSvg('apple'))).toHaveLength(3);
  });

  it('every built-in scene draws in its 1000 box, figures first, with hints inside it', () => {
    expect([...ART_SCENE_NAMES].sort()).toEqual([...ART_NAMES].sort());
    for (const name of ['team', 'chart-up', 'person-thinking', 'handshake']) {
      const lines = svgPolylines(drawingSvg(name));
      expect(lines.length, name).toBeGreaterThan(name === 'chart-up' ? 5 : 40);
      for (const l of lines) for (const [x, y] of l.points) expect(x >= 0 && x <= 1000 && y >= 0 && y <= 1000, name).toBe(true);
      for (const [x, y] of drawingFills(name) as [number, number][]) expect(x >= 0 && x <= 1000 && y >= 0 && y <= 1000, name).toBe(true);
    }
    // A single figure's scene is that figure's drawing.
    const [scene, cast] = [svgPolylines(drawingSvg('doctor')), svgPolylines(drawingSvg('cast:doctor.stand.happy.right'))];
    expect(scene).toHaveLength(cast.length);
    scene.forEach((l, i) => expect(Math.hypot(l.points[0][0] - cast[i].points[0][0], l.points[0][1] - cast[i].points[0][1])).toBeLessThan(0.2));
  }, 30_000);

  it('the library holds 163 names, sorted', () => {
    expect(LIBRARY_NAMES).toHaveLength(163);
    expect([...LIBRARY_NAMES].sort()).toEqual(LIBRARY_NAMES);
  });
});

describe('Tabler set', () => {
  const set = new TablerSet();
  set.fill(ASSET);

  it('looks icons up by "tb:" name', () => {
    expect(set.size).toBe(12);
    expect(set.names()[0]).toBe('tb:building-bank');
    expect(set.has('TB:Bulb')).toBe(true);
    expect(set.has('bulb')).toBe(false);
    expect(set.category('tb:coin')).toBe('Currencies');
    expect(set.fills('tb:bulb')).toEqual([[500, 400, 'accent']]);
  });

  it('ranks name hits over tags, plain icons over variants and modified names', () => {
    const money = set.search('money', 5).map(([n]) => n);
    // pig-money's first part is no query word, so it falls behind the plain money icons.
    expect(money.slice(0, 2).sort()).toEqual(['tb:cash', 'tb:coin']);
    expect(money.indexOf('tb:pig-money')).toBeGreaterThan(money.indexOf('tb:cash'));
    expect(money.indexOf('tb:cash')).toBeLessThan(money.indexOf('tb:cash-banknote'));
    expect(set.search('the cash', 1)).toEqual([['tb:cash', expect.any(Number)]]);
    expect(set.search('of the a')).toEqual([]);
    const [[, score]] = set.search('cash');
    expect(Math.round(score * 1000) / 1000).toBe(score);
  });

  it('resolves phrases, names and strong results, and offers alternatives', () => {
    expect(set.resolve('Piggy Bank')).toBe('tb:pig-money');
    expect(set.resolve('moon stars')).toBe('tb:moon-stars');
    expect(set.resolve('tb:rocket')).toBe('tb:rocket');
    expect(set.resolve('tb:nope')).toBeNull();
    expect(set.resolve('zebra crossing')).toBeNull();
    expect(set.alternatives('tb:cash', 2)).not.toContain('tb:cash');
    expect(set.alternatives('tb:nope')).toEqual([]);
  });

  it('makes words singular by its rules', () => {
    expect(['bus', 'glass', 'cherries', 'watches', 'boxes', 'coins', 'axis', 'gas'].map(singular)).toEqual(['bus', 'glass', 'cherry', 'watch', 'box', 'coin', 'axis', 'gas']);
  });
});
