import { describe, expect, it } from 'vitest';

import { formatValue, pieShareTexts, pieShares } from './chartValues';
import { optionLetters } from './diagrams';
import { frameOf } from './layoutKit';
import { LAYOUT_NAMES, type BoardElement, layoutBoard } from './layouts';

const of = (els: BoardElement[], type: string) => els.filter((e) => e.type === type);
const num = (e: BoardElement, k: string) => e[k] as number;

describe('chart values', () => {
  it.each([
    [1250000, '', '1.2M'], [1500, '', '1,500'], [2.5, '', '2.5'], [1000000, '', '1M'], [2500000000, '', '2.5B'], [150000, '', '150K'],
    [1250000, '$', '$1.2M'], [40, '%', '40%'], [3, 'x', '3x'], [1200, 'USD', 'USD 1,200'], [120, 'kg', '120 kg'], [250000, 'M', '250,000M'],
    [7, 'bn', '7bn'], [1960000, '', '2M'], [12.25, '', '12.2'],
  ])('%s with unit %j reads %s', (value, unit, text) => {
    expect(formatValue(value, unit)).toBe(text);
  });

  it('gives pie shares by largest remainder, ties to the first, or the values themselves in %', () => {
    expect(pieShares([1, 1, 1])).toEqual([34, 33, 33]);
    expect(pieShares([2, 1, 1])).toEqual([50, 25, 25]);
    expect(pieShares([1, 2, 3, 4, 5, 6]).reduce((a, b) => a + b, 0)).toBe(100);
    expect(pieShareTexts([1, 1, 1], '')).toEqual(['34%', '33%', '33%']);
    expect(pieShareTexts([60, 25], '%')).toEqual(['60%', '25%']);
  });
});

describe('frames', () => {
  it('stops the content at 0.8 with captions at the bottom and starts it at 0.2 with captions at the top', () => {
    expect([frameOf('16:9', true, false, 'en').y0, frameOf('16:9', true, false, 'en').y1]).toEqual([0.06, 0.8]);
    expect([frameOf('16:9', true, true, 'en').y0, frameOf('16:9', true, true, 'en').y1]).toEqual([0.2, 0.94]);
    expect(frameOf('4:3', false, false, 'en').ratio).toBeCloseTo(16 / 9);
    const hindi = frameOf('9:16', false, false, 'hi-IN');
    expect([hindi.title, hindi.line]).toEqual([0.05 * 0.84, 2]);
  });

  it('keeps a caption-bottom hero above 0.8 and a caption-top hero below 0.2', () => {
    const scene = { layout: 'hero', title: 'Rain', visual: 'cloud', caption: 'It rains a lot here' };
    const bottom = layoutBoard(scene, { captions: true });
    const top = layoutBoard(scene, { captions: true, captionPosition: 'top' });
    for (const e of bottom) expect(num(e, 'y') + num(e, 'h')).toBeLessThanOrEqual(0.8 + 1e-9);
    for (const e of top) expect(num(e, 'y')).toBeGreaterThanOrEqual(0.2);
  });
});

describe('layoutBoard', () => {
  const rich: Record<string, Record<string, unknown>> = {
    title: { title: 'Why sleep matters', subtitle: 'A short guide', visual: 'moon' },
    hero: { title: 'Rain', visual: 'cloud', caption: 'Clouds bring rain' },
    split: { title: 'Coffee', visual: 'coffee', headline: 'Morning fuel', points: ['Wakes you', 'Warms you'] },
    thought: { visual: 'cast:woman.think.thinking.right', text: 'Is it late already?' },
    speech: { visual: 'cast:man.talk.happy.right', text: 'Let us begin' },
    duo: { left: { visual: 'cast:man.talk.happy.right', says: 'Hi' }, right: { visual: 'cast:woman.wave.happy.right', says: 'Hello' } },
    sign: { text: 'Drink water', caption: 'Every day' },
    compare: { before: { visual: 'car', label: 'Old' }, after: { visual: 'bicycle', label: 'New' } },
    steps: { steps: [{ visual: 'egg', label: 'Crack' }, { visual: 'pan', label: 'Fry' }, { visual: 'cutlery', label: 'Eat' }] },
    list: { title: 'Pack', points: [{ visual: 'passport', text: 'Passport' }, { visual: 'ticket', text: 'Ticket' }] },
    stat: { stat: '40%', caption: 'of people skip breakfast', visual: 'egg' },
    quote: { quote: 'Less is more', by: 'An architect', visual: 'house' },
    definition: { term: 'Photosynthesis', text: 'How plants make food from light', visual: 'leaf' },
    timeline: { events: [{ when: '1990', text: 'The web' }, { when: '2007', text: 'Phones' }] },
    question: { text: 'What if you slept more?' },
    chart: { kind: 'bar', data: [{ label: 'A', value: 3 }, { label: 'B', value: 5 }] },
    mindmap: { center: 'Health', branches: [{ label: 'Sleep', visual: 'bed' }, { label: 'Food', visual: 'apple' }, { label: 'Sport' }] },
    cycle: { title: 'Water', steps: [{ label: 'Rain' }, { label: 'River' }, { label: 'Sea' }, { label: 'Cloud' }, { label: 'Wind' }] },
    funnel: { stages: [{ label: 'Visit', value: '1,000' }, { label: 'Sign up', value: '200' }, { label: 'Buy', value: '20' }] },
    pyramid: { levels: [{ label: 'Self' }, { label: 'Esteem' }, { label: 'Love' }, { label: 'Safety' }] },
    matrix: { y_axis: 'Urgent', x_axis: 'Important', quadrants: [{ label: 'Do' }, { label: 'Plan' }, { label: 'Drop' }, { label: 'Hand off' }] },
    venn: { sets: [{ label: 'Art' }, { label: 'Code' }, { label: 'Maths' }], overlap: 'Games' },
    equation: { latex: '$E = mc^2$', text: 'Energy and mass', visual: 'atom' },
    quiz: { question: 'Which is a fruit?', options: ['Carrot', 'Apple'], answer: 1, visual: 'apple' },
    table: { columns: ['', 'Cats', 'Dogs'], rows: [['Sleep', '16h', '12h'], ['Legs', '4', '4']] },
  };

  it.each(LAYOUT_NAMES.flatMap((name) => ['16:9', '1:1', '9:16'].map((aspect) => [name, aspect] as const)))(
    '%s at %s places fixed elements inside the frame, rounded to 4 decimals',
    (name, aspect) => {
      const els = layoutBoard({ layout: name, narration: 'x', ...rich[name] }, { aspect });
      expect(els.length).toBeGreaterThan(name === 'compare' ? 0 : 1);
      for (const e of els) {
        expect(e.fixed).toBe(true);
        for (const k of ['x', 'y', 'w', 'h', 'x1', 'x2', 'y1', 'y2', 'cx', 'cy']) {
          if (e[k] === undefined) continue;
          const v = num(e, k);
          expect(v, `${String(e.type)}.${k}`).toBeGreaterThanOrEqual(-0.001);
          expect(v, `${String(e.type)}.${k}`).toBeLessThanOrEqual(1.001);
          expect(Math.round(v * 10000) / 10000).toBe(v);
        }
        if (e.w !== undefined) expect(num(e, 'x') + num(e, 'w')).toBeLessThanOrEqual(1.001);
        if (e.h !== undefined && e.type !== 'title' && e.type !== 'text') expect(num(e, 'y') + num(e, 'h')).toBeLessThanOrEqual(1.001);
        if (e.type === 'circle') {
          // r is a fraction of the shorter side: in frame heights, r × min(1, ratio).
          const ratio = frameOf(aspect, false, false, 'en').ratio;
          const r = num(e, 'r') * Math.min(1, ratio);
          expect(num(e, 'cy') - r).toBeGreaterThanOrEqual(-0.001);
          expect(num(e, 'cy') + r).toBeLessThanOrEqual(1.001);
          expect(num(e, 'cx') * ratio - r).toBeGreaterThanOrEqual(-0.001);
          expect(num(e, 'cx') * ratio + r).toBeLessThanOrEqual(ratio + 0.001);
        }
      }
    },
  );

  it('places the hero as its rules give: title block, picture between, caption at the bottom', () => {
    expect(layoutBoard({ layout: 'hero', title: 'Rain', visual: 'Cloud', caption: 'Clouds bring rain' })).toEqual([
      { type: 'title', text: 'Rain', x: 0.5, y: 0.06, size: 0.082, align: 'center', max_w: 0.9, h: 0.1369, fixed: true },
      { type: 'text', text: 'Clouds bring rain', x: 0.5, y: 0.7758, size: 0.054, align: 'center', max_w: 0.792, h: 0.1642, fixed: true },
      { type: 'icon', name: 'cloud', x: 0.2359, y: 0.2277, w: 0.5282, h: 0.5217, fixed: true },
    ]);
  });

  it.each([
    ['an unknown layout', { layout: 'carousel', title: 'T', visual: 'sun' }],
    ['steps with one step', { layout: 'steps', title: 'T', visual: 'sun', steps: [{ label: 'only' }] }],
    ['a chart of one value', { layout: 'chart', title: 'T', visual: 'sun', data: [{ label: 'a', value: 3 }] }],
    ['a chart whose values are all 0', { layout: 'chart', title: 'T', visual: 'sun', data: [{ label: 'a', value: 0 }, { label: 'b', value: 0 }] }],
    ['a quiz with an infinite answer', { layout: 'quiz', title: 'T', visual: 'sun', question: 'Q?', options: ['a', 'b'], answer: Infinity }],
    ['a table with no rows', { layout: 'table', title: 'T', visual: 'sun', columns: ['a', 'b'], rows: [] }],
    ['a compare with an empty side', { layout: 'compare', title: 'T', visual: 'sun', before: { label: 'x' } }],
    ['slots of the wrong kinds', { layout: 'list', title: 'T', visual: 'sun', points: 'not a list' }],
  ])('%s is drawn as a hero', (_, scene) => {
    expect(layoutBoard(scene)).toEqual(layoutBoard({ ...scene, layout: 'hero' }));
  });

  it('puts a split picture right at odd indices with its figure facing left, unless flip is false', () => {
    const scene = { layout: 'split', visual: 'cast:man.stand.neutral.right', points: ['One point'] };
    const pic = (els: BoardElement[]) => of(els, 'icon')[0];
    const odd = pic(layoutBoard(scene, { index: 1 }));
    expect(num(odd, 'x')).toBeGreaterThan(0.5);
    expect(odd.name).toBe('cast:man.stand.neutral.left');
    const forced = pic(layoutBoard({ ...scene, flip: false }, { index: 1 }));
    expect(num(forced, 'x')).toBeLessThan(0.5);
    expect(forced.name).toBe('cast:man.stand.neutral.right');
  });

  it('mirrors a list in Arabic, its bullets right-aligned on the right, but not a chart', () => {
    const list = { layout: 'list', title: 'قائمة', points: ['واحد', 'اثنان'] };
    const en = of(layoutBoard(list, { language: 'hi' }), 'bullet'); // the same sizes, left to right
    const ar = of(layoutBoard(list, { language: 'ar' }), 'bullet');
    expect(ar.map((b) => b.align)).toEqual(['right', 'right']);
    expect(ar.map((b) => num(b, 'x'))).toEqual(en.map((b) => Math.round((1 - num(b, 'x')) * 10000) / 10000));
    expect(ar.every((b) => num(b, 'x') > 0.5)).toBe(true);
    const chart = { layout: 'chart', data: [{ label: 'a', value: 1 }, { label: 'b', value: 2 }] };
    expect(layoutBoard(chart, { language: 'ar' })).toEqual(layoutBoard(chart, { language: 'hi' }));
  });

  it('mirrors boxes, lines, circles, bubble tails, compares and figure facing for right-to-left scripts', () => {
    const thought = { layout: 'thought', visual: 'cast:woman.think.thinking.right', text: 'Hmm' };
    const [en, he] = [layoutBoard(thought), layoutBoard(thought, { language: 'he' })];
    const [fe, fh] = [of(en, 'icon')[0], of(he, 'icon')[0]];
    expect(num(fh, 'x')).toBeCloseTo(1 - num(fe, 'x') - num(fe, 'w'), 4);
    expect(fh.name).toBe('cast:woman.think.thinking.left');
    expect([of(en, 'bubble')[0].tail, of(he, 'bubble')[0].tail]).toEqual(['left', 'right']);
    const timeline = layoutBoard({ layout: 'timeline', events: ['a', 'b'] }, { language: 'fa' });
    expect(of(timeline, 'arrow')[0]).toMatchObject({ x1: 0.95, x2: 0.05 });
    expect(of(layoutBoard({ layout: 'compare', before: 'a', after: 'b' }, { language: 'ur' }), 'compare')[0].rtl).toBe(true);
  });

  it('writes a pie as clockwise wedges from the top with their shares in the legend', () => {
    const els = layoutBoard({ layout: 'chart', kind: 'pie', data: [{ label: 'A', value: 1 }, { label: 'B', value: 1 }, { label: 'C', value: 1 }, { label: 'D', value: 0 }] });
    const wedges = of(els, 'sketch');
    expect(wedges.map((w) => w.fill)).toEqual(['series:0', 'series:1', 'series:2']);
    expect(String(wedges[0].svg)).toMatch(/^<svg [^>]*viewBox="500 20 480 /);
    expect(String(wedges[0].svg)).toContain('M500 500 L500 20 A480 480 0 0 1 ');
    expect(of(els, 'text').map((t) => t.text)).toEqual(['A 34%', 'B 33%', 'C 33%']);
  });

  it('stands bars upright when labels fit and lays them down when they do not', () => {
    const upright = layoutBoard({ layout: 'chart', data: [{ label: 'Cats', value: 3 }, { label: 'Dogs', value: 6 }] });
    const bars = of(upright, 'rect');
    expect(bars.every((b) => num(b, 'h') > num(b, 'w') * 0.2)).toBe(true);
    expect(num(bars[1], 'h')).toBeCloseTo(2 * num(bars[0], 'h'), 3);
    const long = Array.from({ length: 6 }, (_, i) => ({ label: `A rather long label number ${i}`, value: i + 1 }));
    const lying = of(layoutBoard({ layout: 'chart', data: long }), 'text').filter((t) => t.align === 'right');
    expect(lying).toHaveLength(6);
  });

  it('circles the right quiz answer with option letters of the language', () => {
    const els = layoutBoard({ layout: 'quiz', question: 'Что?', options: ['a', 'b', 'c'], answer: 2 }, { language: 'ru' });
    expect(of(els, 'title').filter((t) => t.color === 'accent').map((t) => t.text)).toEqual(['А', 'Б', 'В']);
    expect(of(els, 'circle').map((c) => c.role)).toEqual(['quiz:answer:2']);
    expect(of(els, 'icon').map((i) => i.name)).toEqual(['check']);
    expect(optionLetters('fa-IR')).toEqual(['الف', 'ب', 'ج', 'د']);
    expect(optionLetters('de')).toEqual(['A', 'B', 'C', 'D']);
  });

  it('fits a long title in at most two lines', () => {
    const title = of(layoutBoard({ layout: 'hero', title: 'word '.repeat(40), visual: 'sun' }), 'title')[0];
    expect(num(title, 'h')).toBeCloseTo(0.082 * 1.42 * 2 + 0.25 * 0.082, 4);
  });
});
