import { gunzipSync } from 'node:zlib';
import { beforeAll, describe, expect, it } from 'vitest';
import { buildIconProps } from '../../../../scripts/stickmanPack.mjs';
import { IconProps, singular } from './iconProps';
import { SYNONYMS_BY_ICON } from './iconSynonyms';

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
    const icons = set('house', 'coffee', 'shovel', 'teapot_unknown', 'circle_help', 'circle_question_mark');
    expect(icons.iconDrawing('house')).toMatchObject({ aspect: 1.5, weight: 1, human_scale: 2.2, rest: 'ground', family: 'structure', behind: true, circles: [], fills: [] });
    expect(icons.iconDrawing('coffee')).toMatchObject({ human_scale: 0.2, rest: 'held', behind: false });
    expect(icons.iconDrawing('shovel')).toMatchObject({ human_scale: 0.5, rest: 'held' });
    expect(icons.iconDrawing('teapot_unknown')).toMatchObject({ human_scale: 0.4, rest: 'ground', family: 'object', behind: true });
    // The icon set's current name for the question mark floats as its older name does.
    for (const name of ['circle_help', 'circle_question_mark']) expect(icons.iconDrawing(name)).toMatchObject({ human_scale: 0.24, rest: 'float', family: 'icon' });
    expect(icons.iconDrawing('nothing')).toBeNull();
    expect(icons.iconDrawing('house')).toBe(icons.iconDrawing('house'));
  });

  it('reads a file\'s text, with white space and escapes, only as far as where its icons lie', () => {
    const icons = new IconProps();
    icons.fillText(' {"sources": ["a \\"b\\" {[", "c"], "counts": [1, 2],\n "icons" : { "car" : {"a": 2, "s": [[[0, 0], [1, -0.5]]]},\n"tea\\u0070ot":{"s":[]} } }\n');
    expect([icons.has('car'), icons.has('teapot'), icons.has('sources')]).toEqual([true, true, false]);
    expect(icons.iconDrawing('car')).toMatchObject({ aspect: 2, strokes: [[[0, 0], [1, -0.5]]] });
    expect(icons.iconDrawing('teapot')).toMatchObject({ aspect: 1, strokes: [] });
  });

  it.each([
    '', '[]', '{"sources": []}', '{"icons": []}', '{"icons": {"car": {"s": []}', '{"icons": {"car" {"s": []}}}', '{"icons": {"car": "s}',
  ])('refuses the text %j', (text) => {
    expect(() => new IconProps().fillText(text)).toThrow('the icon props file holds no icons');
  });
});

describe('icon synonym table', () => {
  const lines = Object.entries(SYNONYMS_BY_ICON).map(([icon, words]) => [icon, words.split(' ')] as const);

  it('gives each word one icon, in the form the look-up normalises to', () => {
    const icons = new Map<string, string[]>();
    for (const [icon, words] of lines) for (const w of words) icons.set(w, [...(icons.get(w) ?? []), icon]);
    expect([...icons].filter(([, found]) => found.length > 1)).toEqual([]);
    expect([...icons.keys()].filter((w) => !/^[a-z0-9]+(_[a-z0-9]+)*$/.test(w))).toEqual([]);
    // A word naming its own icon, or an icon that is another line's word, would be a look-up that never happens.
    expect(lines.filter(([icon, words]) => words.includes(icon) || (icons.has(icon) && icons.get(icon)![0] !== icon)).map(([icon]) => icon)).toEqual([]);
  });

  describe('against the built icon file', () => {
    const icons = new IconProps();
    let text = '';
    beforeAll(async () => {
      text = gunzipSync(await buildIconProps()).toString('utf8');
      icons.fillText(text);
    }, 180_000);

    it('finds every icon of the file where its text lies, and draws each as the parsed file does', () => {
      const parsed = JSON.parse(text) as { icons: Record<string, unknown> };
      const whole = new IconProps();
      whole.fill(parsed);
      const names = Object.keys(parsed.icons);
      expect(names.filter((name) => !icons.has(name))).toEqual([]);
      expect(names.filter((name) => JSON.stringify(icons.iconDrawing(name)) !== JSON.stringify(whole.iconDrawing(name)))).toEqual([]);
    });

    it('draws every word with its own icon', () => {
      const wrong = lines.flatMap(([icon, words]) => words.filter((w) => icons.iconFor(w) !== icon).map((w) => `${w} -> ${icon}`));
      expect(wrong).toEqual([]);
    });

    it.each([
      ['aeroplane', 'plane'], ['aircraft', 'plane'], ['airliner', 'plane'], ['airplane', 'plane'], ['Airplanes', 'plane'],
      ['AI', 'bot'], ['alarm', 'alarm_clock'], ['ant', 'bug'], ['ants', 'bug'], ['apartment', 'building'], ['Bank', 'landmark'],
      ['barbell', 'dumbbell'], ['barbells', 'dumbbell'],
      // the whole name, then its words from the last; a head "bank" or "tank" is not one of them
      ['Police Cars', 'car'], ['bank robber', 'spy'], ['tank', 'tank'], ['piggy bank', 'piggy_bank'],
      // plurals the singular rule gets wrong, and words that are icons themselves
      ['horses', 'horse'], ['movies', 'clapperboard'], ['cookies', 'cookie'], ['geese', 'bird'], ['teeth', 'dental'], ['leaves', 'leaf'],
      ['houses', 'houses'], ['shoe', 'shoe'], ['campfire', 'campfire'], ['trash', 'trash'],
    ])('%s is drawn as %s', (word, icon) => {
      expect(icons.iconFor(word)).toBe(icon);
    });

    it('skips an ambiguous head word among the words', () => {
      expect(icons.iconFor('tank top')).not.toBe('tank');
      expect(icons.iconFor('bank holiday')).not.toBe('landmark');
    });
  });
});
