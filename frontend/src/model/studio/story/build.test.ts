import { describe, expect, test } from 'vitest';

import type { CaptionClip, GeneratorClip, MediaClip, Sequence } from '../../document/project';
import { newProject } from '../../document/project';
import { History } from '../../edit/history';
import type { HeardWord } from '../takeSound';
import {
  buildStory, captionSettings, captionSize, coverFactor, frameSize, loopSplit, MUSIC_VOLUME, sequenceShape, storyAspect, wordsWithin,
  type BuildMedia, type BuiltStory, type Story, type StoryMaterial,
} from './build';
import { storyLook, storyLookByKey } from './looks';

const media = (id: string, kind: BuildMedia['kind'], durationSeconds: number | null, width: number | null = null, height: number | null = null): BuildMedia => ({
  id, path: `media/${id}`, kind, durationSeconds, width, height,
});

const voice = media('voice', 'audio', 20);
const PREFIX = 'story-abc';

/** Heard words every half second over `seconds`. */
const spoken = (seconds: number): HeardWord[] =>
  Array.from({ length: seconds * 2 }, (_, i) => ({ word: `w${i}`, start: i * 0.5, end: i * 0.5 + 0.4 }));

function story(look: string | null, scenes: number, over: Partial<Story> = {}): Story {
  const row = storyLookByKey(look);
  return {
    scenes: Array.from({ length: scenes }, (_, i) => ({
      sceneIndex: i, narration: Array.from({ length: 40 / scenes }, (_, k) => `w${i * (40 / scenes) + k}`).join(' '), durationSeconds: 20 / scenes,
    })),
    aspectRatio: '9:16', resolution: '1080p',
    look: row === null ? null : storyLook(row.key, 'balanced', true, 20),
    captions: captionSettings(true, row?.caption.style ?? 'trend-clean', row),
    ...over,
  };
}

const material = (byScene: Record<number, BuildMedia[]>, over: Partial<StoryMaterial> = {}): StoryMaterial => ({
  media: new Map(Object.entries(byScene).map(([k, v]) => [Number(k), v])), music: null, soundDesign: null, ...over,
});

const options = (over: Partial<Parameters<typeof buildStory>[3]> = {}) => ({ prefix: PREFIX, sequenceId: 'seq', startFrame: 0, keepFormat: false, ...over });

const clipsOf = (built: BuiltStory, suffix: string) => built.tracks.find((t) => t.id === `${PREFIX}-${suffix}`)?.clips ?? [];

describe('frame sizes and shapes', () => {
  test.each([
    ['16:9', '1080p', 1920, 1080], ['9:16', '1080p', 1080, 1920], ['1:1', '1080p', 1080, 1080], ['4:5', '1080p', 1080, 1350],
    ['16:9', '720p', 1280, 720], ['16:9', '480p', 854, 480], ['9:16', '480p', 480, 854], ['2:1', '1080p', 1920, 1080], ['16:9', '4k', 1280, 720],
  ])('%s at %s is %i × %i', (shape, resolution, width, height) => {
    expect(frameSize(shape, resolution)).toEqual({ width, height });
  });

  test.each([['16:9', '16:9'], ['4:5', '4:5'], ['2:1', 'custom'], ['custom', 'custom']])('the aspect of %s is %s', (shape, aspect) => {
    expect(storyAspect(shape)).toBe(aspect);
  });

  test.each([[1920, 1080, '16:9'], [1080, 1920, '9:16'], [1000, 1040, '1:1'], [1000, 1060, '9:16'], [1200, 1000, '16:9']])(
    'a %i × %i sequence is %s', (w, h, shape) => expect(sequenceShape(w, h)).toBe(shape));

  test.each([
    [{ width: 1920, height: 1080 }, 1080, 1920, 1920 / 1080 / (1080 / 1920)],
    [{ width: 1080, height: 1920 }, 1080, 1920, 1],
    [{ width: null, height: null }, 1080, 1920, 1],
  ])('cover factor of %o in %i × %i', (m, w, h, factor) => expect(coverFactor(m, w, h)).toBeCloseTo(factor, 9));
});

describe('captions', () => {
  test.each([
    ['xl', 1080, 1920, 'xl'], ['xl', 1920, 1080, 'xxl'], ['lg', 1920, 1080, 'xl'], ['medium', 1920, 1080, 'lg'],
    ['medium', 1080, 1920, 'md'], ['small', 1080, 1920, 'sm'], ['huge', 1080, 1920, 'md'], [undefined, 1080, 1080, 'md'],
  ])('look size %s on %i × %i is %s', (size, w, h, key) => expect(captionSize(size, w, h)).toBe(key));

  test('words start inside their scene, never overlap, and end within it', () => {
    const words = [
      { text: 'before', start: 5, end: 12 }, { text: 'a', start: 10, end: 20 }, { text: 'b', start: 15, end: 15 },
      { text: 'c', start: 25, end: 60 }, { text: 'late', start: 40, end: 45 },
    ];
    expect(wordsWithin(words, 10, 30)).toEqual([
      { text: 'a', start: 0, end: 10 }, { text: 'b', start: 10, end: 11 }, { text: 'c', start: 15, end: 30 },
    ]);
  });

  test("a look's caption: its colours in lower case, its font only for its own style, Montserrat left to the preset", () => {
    const row = storyLookByKey('dark_psychology')!;
    const own = buildStory(story('dark_psychology', 2, { captions: captionSettings(true, row.caption.style, row) }), material({ 0: [media('p', 'image', null)] }), { media: voice, durationSeconds: 20, words: spoken(20) }, options());
    const caption = clipsOf(own, 'captions')[0] as CaptionClip;
    expect(caption).toMatchObject({ preset: 'impact_word_glow', placement: 'center', size: 'xl', text: 'w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19' });
    expect(caption.words.slice(0, 2)).toEqual([{ text: 'w0', start: 0, end: 12 }, { text: 'w1', start: 15, end: 27 }]);
    expect(caption.style).toMatchObject({ colour: '#ffffff', highlight: '#ff9a3c', font: 'anton' });
    const other = buildStory(story('dark_psychology', 2, { captions: captionSettings(true, 'trend-clean', row) }), material({ 0: [media('p', 'image', null)] }), { media: voice, durationSeconds: 20, words: spoken(20) }, options());
    expect((clipsOf(other, 'captions')[0] as CaptionClip).style.font).toBeNull();
    const plain = buildStory(story('classic_stock', 2), material({ 0: [media('v', 'video', 30)] }), { media: voice, durationSeconds: 20, words: spoken(20) }, options());
    expect((clipsOf(plain, 'captions')[0] as CaptionClip)).toMatchObject({ preset: 'highlight', placement: 'bottom', size: 'md', style: { font: null, highlight: '#ffd700' } });
  });
});

describe('loops', () => {
  test.each([
    ['music of 8 s under a 20 s take', 600, 240, 0, [[0, 240, 0], [240, 240, 0], [480, 120, 0]]],
    ['from an offset, then from the start', 100, 60, 30.5, [[0, 29, 30.5], [29, 60, 0], [89, 11, 0]]],
    ['less than a frame left starts over with the whole source', 50, 60, 59.5, [[0, 50, 0]]],
    ['a source of unknown length is one piece', 90, null, 0, [[0, 90, 0]]],
    ['a source under a frame has nothing to show', 90, 0.5, 0, []],
  ] as const)('%s', (_name, length, source, offset, pieces) => {
    expect(loopSplit(length, source, offset).map((p) => [p.at, p.length, p.sourceIn])).toEqual(pieces);
  });
});

describe('buildStory', () => {
  test('a small stock story: its tracks in order, every id under the prefix, and the commands that add them', () => {
    const music = media('music', 'audio', 8);
    const sound = media('sfx', 'audio', 20);
    const built = buildStory(
      story('classic_stock', 2),
      material({ 0: [media('v0', 'video', 30, 1920, 1080)], 1: [media('v1', 'video', 30, 1080, 1920)] }, { music, soundDesign: sound }),
      { media: voice, durationSeconds: 20, words: spoken(20) },
      options(),
    );
    expect(built.format).toEqual({ aspect: '9:16', width: 1080, height: 1920 });
    expect(built.tracks.map((t) => [t.id, t.kind, t.name, t.hidden])).toEqual([
      [`${PREFIX}-captions`, 'caption', 'Captions', false],
      [`${PREFIX}-look`, 'video', 'Story look', false],
      [`${PREFIX}-video`, 'video', 'Story', false],
      [`${PREFIX}-scenes`, 'generator', 'Story scenes', true],
      [`${PREFIX}-voice`, 'audio', 'Voice', false],
      [`${PREFIX}-sfx`, 'audio', 'Sound effects', false],
      [`${PREFIX}-music`, 'audio', 'Music', false],
    ]);
    expect(clipsOf(built, 'look')).toMatchObject([{ kind: 'adjustment', name: 'Clean Stock', duration: 600, effects: [{ id: `${PREFIX}-look-vignette`, type: 'vignette', params: { amount: 0.12 } }] }]);
    expect(clipsOf(built, 'voice')).toMatchObject([{ id: `${PREFIX}-voice-0`, start: 0, duration: 600, stream: 'audio', mediaId: 'voice' }]);
    expect(clipsOf(built, 'sfx')).toMatchObject([{ id: `${PREFIX}-sfx-0`, duration: 600, mediaId: 'sfx' }]);
    const musicClips = clipsOf(built, 'music') as MediaClip[];
    expect(musicClips.map((c) => [c.id, c.start, c.duration])).toEqual([[`${PREFIX}-music-0`, 0, 240], [`${PREFIX}-music-1`, 240, 240], [`${PREFIX}-music-2`, 480, 120]]);
    expect(musicClips[0].keyframes.volume).toEqual([{ frame: 0, value: [MUSIC_VOLUME], easing: { type: 'linear' } }]);
    expect(MUSIC_VOLUME).toBeCloseTo(0.0794, 4);
    // The first scene's twentieth word ends at 9.9 s, so the second scene starts on frame 297.
    expect(built.markers).toEqual([
      { id: `${PREFIX}-marker-0`, frame: 0, label: 'Scene 1', colour: 'accent' },
      { id: `${PREFIX}-marker-1`, frame: 297, label: 'Scene 2', colour: 'accent' },
    ]);
    for (const t of built.tracks) for (const c of t.clips) expect(c.id.startsWith(`${PREFIX}-`)).toBe(true);
    // The landscape clip is enlarged to cover the tall frame, the tall one is not.
    const video = clipsOf(built, 'video') as MediaClip[];
    expect(video.filter((c) => c.mediaId === 'v0').every((c) => Math.abs(c.keyframes.scale![0].value[0] - (1920 / 1080) ** 2) < 1e-9)).toBe(true);
    expect(video.filter((c) => c.mediaId === 'v1').every((c) => c.keyframes.scale === undefined)).toBe(true);
    expect(video[0].effects).toEqual([{ id: `${video[0].id}-grade`, type: 'story-grade', enabled: true, params: expect.objectContaining({ contrast: 1.04, saturation: 1.02 }) }]);

    const types = built.commands.map((c) => c.type);
    expect(types.slice(0, 6)).toEqual(['setSequenceFormat', 'addMedia', 'addMedia', 'addMedia', 'addMedia', 'addMedia']);
    expect(types.slice(6, 13)).toEqual(Array(7).fill('addTrack'));
    expect(types.slice(-2)).toEqual(['addMarker', 'addMarker']);
    expect(built.commands.filter((c) => c.type === 'addTrack').map((c) => (c.type === 'addTrack' ? [c.index, c.track.clips.length] : null))).toEqual(
      [0, 1, 2, 3, 4, 5, 6].map((i) => [i, 0]));
    expect(built.commands.filter((c) => c.type === 'insertClip')).toHaveLength(built.tracks.reduce((n, t) => n + t.clips.length, 0));
  });

  test('the batch applies to a real project as one step, and one undo takes all of it away', () => {
    const start = newProject('p', { media: [{ id: 'voice', path: 'media/voice', kind: 'audio', durationSeconds: 20 }] });
    const history = new History(start);
    const sequence = start.sequences[0];
    const built = buildStory(
      story('dark_psychology', 4),
      material({ 0: [media('p0', 'image', null, 1024, 1536), media('p1', 'image', null, 1024, 1536)], 2: [media('p2', 'image', null, 1024, 1536)] }, { music: media('m', 'audio', 7.5) }),
      { media: voice, durationSeconds: 20, words: spoken(20) },
      options({ sequenceId: sequence.id }),
    );
    const commands = built.commands.filter((c) => c.type !== 'addMedia' || c.media.id !== 'voice');
    history.execute({ type: 'batch', label: 'Add a story', commands });
    const after: Sequence = history.project.sequences[0];
    expect(after.width).toBe(1080);
    expect(after.tracks.slice(0, built.tracks.length).map((t) => t.id)).toEqual(built.tracks.map((t) => t.id));
    expect(after.markers).toHaveLength(4);
    expect(history.undo()).toBe(true);
    expect(history.project).toEqual(start);
  });

  test('painted scenes move over their pictures; a scene without pictures borrows the nearest, the lower on a tie', () => {
    const built = buildStory(
      story('dark_psychology', 4),
      material({ 0: [media('p0', 'image', null, 1024, 1536), media('p1', 'image', null, 1024, 1536)], 2: [media('p2', 'image', null, 1024, 1536)] }),
      { media: voice, durationSeconds: 20, words: spoken(20) },
      options(),
    );
    expect([...built.borrowed]).toEqual([[1, 0], [3, 2]]);
    const boards = clipsOf(built, 'scenes') as GeneratorClip[];
    expect(boards.map((b) => (b.scene.payload as { footage: string[]; borrowedFrom: number | null }))).toMatchObject([
      { footage: ['p0', 'p1'], borrowedFrom: null }, { footage: ['p1', 'p0'], borrowedFrom: 0 },
      { footage: ['p2'], borrowedFrom: null }, { footage: ['p2'], borrowedFrom: 2 },
    ]);
    expect(boards[0].scene).toMatchObject({
      studio: 'story',
      payload: { sceneIndex: 0, visualPrompt: '', searchQueries: [], mood: null, candidates: [], look: 'dark_psychology', captions: { style: 'impact_word_glow', font: 'anton', fontSize: 'xl' } },
    });
    const shots = (clipsOf(built, 'video') as MediaClip[]).filter((c) => c.id.startsWith(`${PREFIX}-scene-0-shot-`));
    expect(shots[0].transitionIn).toEqual({ type: 'story-flash', duration: 4, params: {} });
    // A 1024 × 1536 picture in a 1080 × 1920 frame is enlarged by its cover factor on top of the move's zoom.
    const cover = coverFactor({ width: 1024, height: 1536 }, 1080, 1920);
    expect(shots[0].keyframes.scale![0].value[0]).toBeGreaterThanOrEqual(cover);
    expect(shots.every((c) => c.keyframes.position!.every((k) => Math.abs(k.value[0]) < 1 && Math.abs(k.value[1]) < 1))).toBe(true);
    expect(new Set(shots.map((c) => c.mediaId))).toEqual(new Set(['p0', 'p1']));
  });

  test('a stock clip shorter than its scene loops from its start', () => {
    // Two shots of 75 frames over a 60-frame clip: the first plays it and starts over, the second goes on
    // from 2.5 s, which is 0.5 s into the clip, and starts over at its end.
    const built = buildStory(
      story('classic_stock', 1, { scenes: [{ sceneIndex: 0, narration: 'one two', durationSeconds: 5 }] }),
      material({ 0: [media('short', 'video', 2, 1080, 1920)] }),
      { media: voice, durationSeconds: 5, words: [] },
      options(),
    );
    const clips = clipsOf(built, 'video') as MediaClip[];
    expect(clips.map((c) => [c.id, c.start, c.duration, c.sourceIn])).toEqual([
      [`${PREFIX}-scene-0-shot-0-0`, 0, 60, 0], [`${PREFIX}-scene-0-shot-0-1`, 60, 15, 0],
      [`${PREFIX}-scene-0-shot-1-0`, 75, 45, 15], [`${PREFIX}-scene-0-shot-1-1`, 120, 30, 0],
    ]);
  });

  test('the voice clip never runs past its file', () => {
    const short = media('voice', 'audio', 19.99);
    const built = buildStory(story('classic_stock', 2), material({ 0: [media('v', 'video', 60)] }), { media: short, durationSeconds: 20, words: spoken(20) }, options());
    expect(clipsOf(built, 'voice')[0].duration).toBe(599);
    expect(built.timing.totalFrames).toBe(600);
  });

  test('on a timeline that holds clips the format is kept and everything starts at the playhead', () => {
    const built = buildStory(story('classic_stock', 2), material({ 0: [media('v', 'video', 60)] }), { media: voice, durationSeconds: 20, words: spoken(20) }, options({ startFrame: 900, keepFormat: true }));
    expect(built.commands.some((c) => c.type === 'setSequenceFormat')).toBe(false);
    expect(built.markers.map((m) => m.frame)).toEqual([900, 900 + built.timing.startFrames[1]]);
    expect(built.timing.startFrames[1]).toBe(297);
    expect(built.tracks.every((t) => t.clips.every((c) => c.start >= 900))).toBe(true);
  });

  test('without a look one clip plays from the middle of its spare length; without captions there is no caption track', () => {
    const built = buildStory(
      story(null, 1, { captions: { enabled: false, style: null }, scenes: [{ sceneIndex: 0, narration: 'hello', durationSeconds: 4 }] }),
      material({ 0: [media('v', 'video', 10)] }),
      { media: voice, durationSeconds: 4, words: [] },
      options(),
    );
    expect(built.tracks.map((t) => t.name)).toEqual(['Story', 'Story scenes', 'Voice']);
    expect(clipsOf(built, 'video')).toMatchObject([{ id: `${PREFIX}-scene-0-shot-0-0`, duration: 120, sourceIn: 90, effects: [] }]);
  });

  test.each([
    ['no scenes', story('classic_stock', 1, { scenes: [] }), 20, 'a story needs at least one scene'],
    ['an empty narration', story('classic_stock', 1), 0, 'the narration is empty'],
  ])('refuses %s', (_name, s, seconds, message) => {
    expect(() => buildStory(s, material({}), { media: voice, durationSeconds: seconds, words: [] }, options())).toThrow(message);
  });
});
