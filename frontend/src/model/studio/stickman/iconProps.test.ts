import { describe, expect, it } from 'vitest';
import { IconProps, singular } from './iconProps';

const set = (...names: string[]) => {
  const icons = new IconProps();
  icons.fill({ icons: Object.fromEntries(names.map((n) => [n, { a: 1.5, s: [[[0, 0], [0.5, 0.5]]] }])) });
  return icons;
};

describe('icon look-up', () => {
  it.each([
    // [icons in the set, word, extra names, found]
    [['police_car', 'car'], 'Police Cars', [], 'police_car'],
    [['car'], 'Police Cars', [], 'car'],
    [['plane'], 'Airplanes', [], 'plane'],
    [['bank', 'robber'], 'bank_robber', [], 'robber'],
    [['bank'], 'bank robber', [], null],
    [['bank'], 'Bank', [], 'bank'],
    [[], 'desk', ['desk'], 'desk'],
    [[], 'old_lamp!', ['lamp'], 'lamp'],
    [['bot'], 'AI', [], 'bot'],
    [['ox'], 'big ox', [], null],
    [['box'], 'boxes', [], 'box'],
    [[], '  !! ', [], null],
  ])('%j finds %s (extra %j) as %s', (names, word, extra, found) => {
    expect(set(...names).iconFor(word, new Set(extra))).toBe(found);
  });

  it.each([['cities', 'city'], ['ties', 'tie'], ['brushes', 'brush'], ['foxes', 'fox'], ['glass', 'glass'], ['bus', 'bus'], ['cars', 'car']])('singular of %s is %s', (word, one) => {
    expect(singular(word)).toBe(one);
  });

  it('gives a drawing with its kind, held scales of their own, and a kindless default', () => {
    const icons = set('house', 'coffee', 'shovel', 'teapot_unknown', 'circle_help');
    expect(icons.iconDrawing('house')).toMatchObject({ aspect: 1.5, weight: 1, human_scale: 2.2, rest: 'ground', family: 'structure', behind: true, circles: [], fills: [] });
    expect(icons.iconDrawing('coffee')).toMatchObject({ human_scale: 0.2, rest: 'held', behind: false });
    expect(icons.iconDrawing('shovel')).toMatchObject({ human_scale: 0.5, rest: 'held' });
    expect(icons.iconDrawing('teapot_unknown')).toMatchObject({ human_scale: 0.4, rest: 'ground', family: 'object', behind: true });
    expect(icons.iconDrawing('circle_help')).toMatchObject({ human_scale: 0.24, rest: 'float', family: 'icon' });
    expect(icons.iconDrawing('nothing')).toBeNull();
    expect(icons.iconDrawing('house')).toBe(icons.iconDrawing('house'));
  });
});
