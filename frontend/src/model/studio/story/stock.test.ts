import { describe, expect, it } from 'vitest';
import { PyRandom } from '../../py';
import type { StockClip } from '../../stock/clips';
import {
  LAST_RESORT_QUERIES, MOOD_FALLBACKS, type ClipWish, type SceneFootage, clipScore, footageNotice, lengthScore, mentionsKeying, minimumClipSeconds, pickFootage,
  placeHints, rankClips, repeatGap, searchedAgain, stockFileName, storyCredits, storyOrientation, widenTerms,
} from './stock';

const clip = (clipId: string, over: Partial<StockClip> = {}): StockClip => ({
  provider: 'pexels', clipId, previewUrl: `p/${clipId}`, thumbUrl: `t/${clipId}`, hdUrl: `h/${clipId}`,
  duration: 10, width: 1920, height: 1080, tags: [], attribution: {}, ...over,
});

const wish = (over: Partial<ClipWish> = {}): ClipWish => ({
  target: 5, orientation: 'landscape', hints: new Set(), keyingAllowed: false, ...over,
});

describe('widening terms', () => {
  const tail = [...MOOD_FALLBACKS.cinematic!, ...LAST_RESORT_QUERIES];
  it.each([
    [['ancient Roman street market'], ['roman street']],
    [['Karachi skyline at night'], ['karachi skyline night', 'karachi skyline']],
    [['Old, harbour'], ['old harbour']],
    [['the of a', '', 'Sunrise'], ['sunrise']],
    [['market in Lahore Pakistan'], ['lahore market pakistan', 'market lahore']],
  ])('%j widens to its own queries, then the fallbacks', (terms, own) => {
    expect(widenTerms(terms, ' Cinematic ')).toEqual([...own, ...tail]);
  });

  it('drops a fallback the terms already asked for, comparing in lower case', () => {
    expect(widenTerms(['Cinematic landscape'], 'cinematic')).toEqual([
      'cinematic landscape', 'cinematic establishing shot', 'slow motion crowd', ...LAST_RESORT_QUERIES,
    ]);
  });

  it('has only the last resorts for an unknown mood', () => {
    expect(widenTerms([], 'gloomy')).toEqual(LAST_RESORT_QUERIES);
  });
});

describe('search wishes', () => {
  it.each([['16:9', 'landscape'], ['9:16', 'portrait'], ['4:5', 'portrait'], ['1:1', 'square'], ['21:9', 'any']])(
    'shape %s asks for %s clips', (shape, orientation) => expect(storyOrientation(shape)).toBe(orientation));

  it('finds places word by word, so two-word places never match', () => {
    expect([...placeHints(['Streets of Karachi, Pakistan', 'New York taxi'])]).toEqual(['karachi', 'pakistan']);
  });

  it.each([
    ['Green screen dancer', true], ['green_screen', true], ['greenscreen', true], ['blue-screen', true],
    ['Chroma key', true], ['alpha channel', true], ['isolated on blue', true], ['green field', false], ['blue sky screen', false],
  ])('keying in %j: %s', (text, keyed) => expect(mentionsKeying(text)).toBe(keyed));

  it.each([[1, 2], [2, 2], [10, 7]])('a %s-second scene asks for clips of %s seconds or more', (target, least) =>
    expect(minimumClipSeconds(target)).toBeCloseTo(least));
});

describe('scoring', () => {
  it.each([
    [20, 5, 1 - 0.15 * Math.log2(4.01)],
    [5, 5, 1 - 0.15 * Math.log2(1.01)],
    [500, 5, 0.6],
    [2, 5, 0.4],
    [0.2, 5, 0.1],
    [1, 0.5, 1 - 0.15 * Math.log2(1.01)],
  ])('a %s-second clip for a %s-second scene scores %f for its length', (duration, target, score) => {
    expect(lengthScore(duration, target)).toBeCloseTo(score, 12);
  });

  it('gives about 0.70 for a 20-second clip in a 5-second scene', () => {
    expect(lengthScore(20, 5)).toBeCloseTo(0.7, 2);
  });

  const base = lengthScore(10, 5);
  it.each([
    ['a landscape HD Pexels clip', clip('a'), wish(), base + 0.3 + 0.3 + 0.05],
    ['a Pixabay clip', clip('a', { provider: 'pixabay' }), wish(), base + 0.3 + 0.3],
    ['a clip of the wrong shape', clip('a'), wish({ orientation: 'portrait' }), base + 0.3 + 0.05],
    ['a nearly square clip', clip('a', { width: 1100, height: 1080 }), wish({ orientation: 'square' }), base + 0.3 + 0.3 + 0.05],
    ['any shape', clip('a', { width: 720, height: 1280 }), wish({ orientation: 'any' }), base + 0.1 + 0.22 + 0.05],
    ['a 480p clip', clip('a', { width: 854, height: 480 }), wish(), base + 0.3 + 0.12 + 0.05],
    ['a small clip', clip('a', { width: 640, height: 360 }), wish(), base + 0.3 + 0.05],
    ['a clip tagged with the place', clip('a', { tags: ['Pakistan'] }), wish({ hints: new Set(['pakistan']) }), base + 0.65 + 0.4],
    ['a clip tagged with another place', clip('a', { tags: ['india'] }), wish({ hints: new Set(['pakistan']) }), base + 0.65 - 0.3],
    ['both places', clip('a', { tags: ['india', 'pakistan'] }), wish({ hints: new Set(['pakistan']) }), base + 0.65 + 0.1],
    ['a place tag with no hints', clip('a', { tags: ['india'] }), wish(), base + 0.65],
    ['keying allowed', clip('a', { tags: ['green screen'] }), wish({ keyingAllowed: true }), base + 0.65],
  ])('%s', (_, found, wanted, score) => expect(clipScore(found, wanted)).toBeCloseTo(score, 12));

  it.each([
    ['no length', clip('a', { duration: 0 })],
    ['no width', clip('a', { width: 0 })],
    ['no height', clip('a', { height: Number.NaN })],
    ['a keying tag', clip('a', { tags: ['people', 'Chroma Key'] })],
  ])('leaves out a clip with %s', (_, found) => expect(clipScore(found, wish())).toBeNull());

  it('ranks best first within the jitter, is reproducible by seed and keeps 18', () => {
    const clips = Array.from({ length: 24 }, (_, i) => clip(`c${i}`, { duration: 5, height: i < 12 ? 1080 : 360 }));
    clips.push(clip('keyed', { tags: ['greenscreen'] }));
    const ranked = rankClips(clips, wish(), new PyRandom(7));
    expect(ranked).toHaveLength(18);
    expect(ranked.slice(0, 12).every((c) => Number(c.clipId.slice(1)) < 12)).toBe(true);
    expect(ranked.map((c) => c.clipId)).toEqual(rankClips(clips, wish(), new PyRandom(7)).map((c) => c.clipId));
    expect(ranked.map((c) => c.clipId)).not.toEqual(clips.slice(0, 18).map((c) => c.clipId));
  });
});

describe('picking one clip per scene', () => {
  it.each([[1, 2], [60, 61], [61, 40], [400, 50]])('%s scenes keep clips %s scenes apart', (scenes, gap) =>
    expect(repeatGap(scenes)).toBe(gap));

  it('never shows a clip twice in a short story, and an empty scene takes its neighbours pool', () => {
    const [a, b, c, d, e, f, g, h, i] = 'abcdefghi'.split('').map((id) => clip(id));
    const picks = pickFootage([[a!, b!, c!], [a!, b!, c!], [], [c!, d!, e!], [f!], [], [g!, h!, i!], []]);
    expect(picks.map((scene) => scene.candidates[0]?.clipId)).toEqual(['a', 'b', 'c', 'd', 'f', 'g', 'h', 'i']);
    expect(picks[2]!.candidates.map((x) => x.clipId)).toEqual(['c', 'd', 'e', 'a', 'b', 'f']);
    expect(picks.every((scene) => scene.chosen !== null && 'candidate' in scene.chosen && scene.chosen.candidate === 0)).toBe(true);
  });

  it('takes neighbours at 1, -1, 2, -2, 3, -3 and none beyond', () => {
    const results = [[clip('a')], [], [], [], [], [clip('b')], [clip('c')], [clip('d')]];
    const picks = pickFootage(results);
    expect(picks[1]!.candidates.map((c) => c.clipId)).toEqual(['a']);
    expect(picks[3]!.candidates.map((c) => c.clipId)).toEqual(['c', 'b', 'a']);
    expect(picks[4]!.candidates.map((c) => c.clipId)).toEqual(['d', 'b', 'c']);
  });

  it('prefers clips with an HD address and a thumbnail, then an HD address', () => {
    const bare = clip('bare', { hdUrl: '', thumbUrl: '' });
    const noThumb = clip('noThumb', { thumbUrl: '' });
    const [first, second, third] = pickFootage([[bare, noThumb, clip('full')], [bare, noThumb], [bare]]);
    expect(first!.candidates.map((c) => c.clipId)).toEqual(['full', 'bare', 'noThumb']);
    expect(second!.candidates[0]!.clipId).toBe('noThumb');
    expect(third!.candidates[0]!.clipId).toBe('bare');
  });

  it('repeats a clip only when every clip of the pool was used, and a scene with nothing near has no choice', () => {
    const picks = pickFootage([[clip('a')], [clip('a')], [], [], [], [], [], [], []]);
    expect(picks.map((scene) => scene.candidates[0]?.clipId)).toEqual(['a', 'a', 'a', 'a', 'a', undefined, undefined, undefined, undefined]);
    expect(picks[8]).toEqual({ candidates: [], chosen: null });
  });

  it('lets a clip come back once the gap of a long story has passed', () => {
    const results = Array.from({ length: 80 }, () => [clip('a'), clip('b')]);
    const chosen = pickFootage(results).map((scene) => scene.candidates[0]!.clipId);
    expect(chosen.slice(0, 4)).toEqual(['a', 'b', 'a', 'a']);
    expect(chosen.slice(39, 43)).toEqual(['a', 'a', 'b', 'a']);
  });
});

describe('files and credits', () => {
  it.each([
    [{ provider: 'pexels' as const, clipId: '123' }, 'pexels-123.mp4'],
    [{ provider: 'pixabay' as const, clipId: '../a b/c?' }, 'pixabay-..-a-b-c-.mp4'],
  ])('keeps %j as %s', (found, name) => expect(stockFileName(found)).toBe(name));

  it('credits each scene that shows a library clip', () => {
    const text = storyCredits([
      { candidates: [clip('a', { attribution: { photographer: 'Ana', photographerUrl: 'https://p/ana', sourceUrl: 'https://s/a' } })], chosen: { candidate: 0 } },
      { candidates: [clip('b')], chosen: { mediaId: 'm1' } },
      { candidates: [clip('c'), clip('d', { provider: 'pixabay', attribution: { photographerUrl: 'https://p/x' } })], chosen: { candidate: 1 } },
      { candidates: [clip('e', { attribution: { photographer: 'Bo' } })], chosen: { candidate: 0 } },
      { candidates: [], chosen: null },
    ], 'Harbour');
    expect(text).toBe([
      'Harbour: credits', '', 'Footage',
      'Scene 1: by Ana on Pexels, https://s/a',
      'Scene 3: by an author it does not name on Pixabay, https://p/x',
      'Scene 4: by Bo on Pexels',
      '', 'Videos provided by Pexels and Pixabay.', '',
    ].join('\n'));
  });

  it('says when there is no stock footage', () => {
    expect(storyCredits([{ candidates: [], chosen: null }], 'T')).toBe('T: credits\n\nFootage\nNo stock footage.\n');
  });
});

describe('notices', () => {
  const some: SceneFootage = { candidates: [clip('a')], chosen: { candidate: 0 } };
  const none: SceneFootage = { candidates: [], chosen: null };
  it.each([
    [[some, none], '', null],
    [[some, none], 'Pixabay refused the key.', 'Some scenes may have fewer clips. Pixabay refused the key.'],
    [[none], 'Pexels is busy.', 'No footage was found. Pexels is busy.'],
    [[none], '', 'No footage was found.'],
  ])('%j with %j shows %j', (scenes, sentences, notice) => expect(footageNotice(scenes, sentences)).toBe(notice));

  it('keeps the scene when searching again finds nothing', () => {
    expect(searchedAgain(some, 'red kites', [], 'Pexels is busy.')).toEqual({
      scene: some, notice: 'Nothing was found for \u201cred kites\u201d: the scene keeps its footage. Pexels is busy.',
    });
  });

  it('replaces the candidates and chooses the first when searching again finds clips', () => {
    const again = searchedAgain({ candidates: [clip('a')], chosen: { mediaId: 'm' } }, 'kites', [clip('k'), clip('k'), clip('l')], '');
    expect(again).toEqual({ scene: { candidates: [clip('k'), clip('l')], chosen: { candidate: 0 } }, notice: null });
    expect(searchedAgain(some, 'kites', [clip('k')], 'Pexels is busy.').notice).toBe('Some of the footage may be missing. Pexels is busy.');
  });
});
