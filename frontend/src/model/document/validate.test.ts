import { describe, expect, test } from 'vitest';
import { sampleProject } from './fixtures/sampleProject';
import { cacheKeyOf } from './contentKey';
import { ProjectError, validateProject } from './validate';
import { newProject, newSequence } from './project';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Loose = any;

const S0 = 'sequences[0]';
const V = `${S0}.tracks[0]`;
const MEDIA = `${V}.clips[0]`;
const COMPOUND = `${V}.clips[1]`;
const ADJUST = `${V}.clips[2]`;
const TEXT = `${S0}.tracks[1].clips[0]`;
const CAPTION = `${S0}.tracks[2].clips[0]`;
const GEN = `${S0}.tracks[3].clips[0]`;
const SOUND = `${S0}.tracks[4].clips[0]`;
const STILL = 'sequences[1].tracks[0].clips[0]';

function broken(change: (doc: Loose) => void): string[] {
  const doc: Loose = structuredClone(sampleProject());
  change(doc);
  return validateProject(doc);
}

const main = (d: Loose) => d.sequences[0];
const mediaClip = (d: Loose) => main(d).tracks[0].clips[0];
const textClip = (d: Loose) => main(d).tracks[1].clips[0];
const captionClip = (d: Loose) => main(d).tracks[2].clips[0];
const genClip = (d: Loose) => main(d).tracks[3].clips[0];

describe('validateProject', () => {
  test('a sample with every clip kind and a new project are valid', () => {
    expect(validateProject(sampleProject())).toEqual([]);
    expect(validateProject(newProject('p'))).toEqual([]);
  });

  test('values of the wrong shape at the top', () => {
    expect(validateProject(null)).toEqual(['the project: should be an object']);
    expect(validateProject([])).toEqual(['the project: should be an object']);
    const { media: _media, ...noMedia } = sampleProject();
    expect(validateProject({ ...noMedia, extra: 1 })).toEqual([
      'the project: is missing "media"',
      'the project: has an unknown field "extra"',
    ]);
  });

  const cases: [string, (d: Loose) => void, string[]][] = [
    ['document fields', (d) => { d.schemaVersion = 6; d.id = ''; d.name = 3; }, [
      'schemaVersion: should be 7', 'id: should be a non-empty string', 'name: should be a string',
    ]],
    ['media list', (d) => { d.media = {}; }, ['media: should be an array', `${MEDIA}.mediaId: names no media in the project ("m-video")`,
      `${SOUND}.mediaId: names no media in the project ("m-audio")`, `${STILL}.mediaId: names no media in the project ("m-image")`]],
    ['media entries', (d) => {
      d.media[0].path = 'media//a.mp4';
      d.media[1].kind = 'sound';
      d.media[2].durationSeconds = 3;
      d.media.push({ id: 'm-video', path: 'C:/a.mp4', kind: 'video', durationSeconds: 0 });
      d.media.push({ id: 'm-x' });
    }, [
      'media[0].path: should be relative to the project folder with forward slashes, got "media//a.mp4"',
      'media[1].kind: should be one of "video", "audio", "image"',
      'media[2].durationSeconds: should be null for an image',
      'media[3].path: should be relative to the project folder with forward slashes, got "C:/a.mp4"',
      'media[3].durationSeconds: should be a number from 0.000001 to Infinity',
      'media[3].id: repeats media id "m-video"',
      'media[4]: is missing "path"', 'media[4]: is missing "kind"', 'media[4]: is missing "durationSeconds"',
      // The last entry of an id is the one clips see.
      `${MEDIA}: plays source frames up to 30, past the media's 0`,
    ]],
    ['sequence list', (d) => { d.sequences = []; }, ['sequences: should hold at least one sequence']],
    ['sequence fields', (d) => {
      Object.assign(main(d), { compound: 'no', id: '', name: null, colourSpace: 'p3', aspect: '4:3', markers: null });
    }, [
      `${S0}.compound: should be true or false`, `${S0}.id: should be a non-empty string`, `${S0}.name: should be a string`,
      `${S0}.colourSpace: should be one of "rec709", "rec2020", "srgb"`,
      `${S0}.aspect: should be one of "16:9", "9:16", "1:1", "4:5", "custom"`, `${S0}.markers: should be an array`,
    ]],
    ['odd and wrong-ratio sizes', (d) => { main(d).width = 1921; }, [
      `${S0}: width and height should be even (H.264 needs it)`, `${S0}: 1921×1080 is not 16:9`,
      `${COMPOUND}: shows a sequence of another size or rate than its own`,
    ]],
    ['portrait size under a landscape aspect', (d) => { Object.assign(main(d), { aspect: '9:16' }); }, [`${S0}: 1920×1080 is not 9:16`]],
    ['sizes out of range', (d) => { main(d).height = 8194; main(d).aspect = 'custom'; main(d).width = 2.5; }, [
      `${S0}.width: should be a whole number from 2 to 8192`, `${S0}.height: should be a whole number from 2 to 8192`,
      `${COMPOUND}: shows a sequence of another size or rate than its own`,
    ]],
    ['an unusable rate skips the clips', (d) => { main(d).fps = { numerator: 0, denominator: 1 }; mediaClip(d).start = -1; }, [
      `${S0}.fps.numerator: should be a whole number from 1 to 1000000`,
    ]],
    ['backgrounds', (d) => { main(d).background = { kind: 'image', mediaId: 'm-video' }; d.sequences[1].background = 'black'; }, [
      `${S0}.background.mediaId: should name a still image`, 'sequences[1].background: should be a background with a kind',
    ]],
    ['background kinds', (d) => { main(d).background = { kind: 'blur', amount: 2, colour: '#000000' }; d.sequences[1].background = { kind: 'colour', colour: '#FFF' }; }, [
      `${S0}.background: has an unknown field "colour"`, `${S0}.background.amount: should be a number from 0 to 1`,
      'sequences[1].background.colour: should be a colour, "#rrggbb" or "#rrggbbaa" in lower case',
    ]],
    ['background naming no media', (d) => { main(d).background = { kind: 'image', mediaId: 'gone' }; }, [
      `${S0}.background.mediaId: names no media in the project ("gone")`,
    ]],
    ['markers', (d) => {
      main(d).markers = [{ id: 'a', frame: 99999, label: '', colour: 'x' }, { id: 'a', frame: -1, label: 2, colour: '' }];
      mediaClip(d).markers[0].frame = 30;
    }, [
      `${S0}.markers[1].id: repeats marker id "a"`, `${S0}.markers[1].frame: should be a whole number from 0`,
      `${S0}.markers[1].label: should be a string`, `${S0}.markers[1].colour: should be a non-empty string`,
      `${MEDIA}.markers[0].frame: should be a whole number from 0 to 29`,
    ]],
    ['tracks', (d) => { Object.assign(main(d).tracks[1], { kind: 'title', locked: 1 }); d.sequences[1].tracks[0].id = 't-video'; }, [
      `${S0}.tracks[1].kind: should be one of "video", "audio", "text", "caption", "generator"`,
      `${S0}.tracks[1].locked: should be true or false`, 'sequences[1].tracks[0].id: repeats track id "t-video"',
    ]],
    ['repeated clip ids across sequences', (d) => { d.sequences[1].tracks[0].clips[0].id = 'c-media'; }, [
      `${STILL}.id: repeats clip id "c-media"`,
    ]],
    ['clips on the wrong track', (d) => { main(d).tracks[4].kind = 'video'; main(d).tracks[2].kind = 'text'; }, [
      `${CAPTION}: a text track cannot hold a caption clip`, `${SOUND}: a video track cannot hold a media clip (audio)`,
    ]],
    ['overlaps skip clips that failed their own checks', (d) => {
      const clips = main(d).tracks[0].clips;
      clips[1].start = 29;
      clips[2].effects = [{}];
      clips[2].start = 40;
      clips[3].start = 58;
    }, [
      `${COMPOUND}: overlaps clip "c-media" (starts at 29, before 30)`,
      `${ADJUST}.effects[0]: is missing "id"`, `${ADJUST}.effects[0]: is missing "type"`,
      `${ADJUST}.effects[0]: is missing "enabled"`, `${ADJUST}.effects[0]: is missing "params"`,
      `${V}.clips[3]: overlaps clip "c-compound" (starts at 58, before 59)`,
    ]],
    ['clip objects', (d) => {
      main(d).tracks[0].clips.push(null, { kind: 'film' }, { kind: 'shape', id: 'x' });
    }, [
      `${V}.clips[4]: should be a clip object with a kind`, `${V}.clips[5].kind: should be one of "media", "text", "caption", "shape", "generator", "compound", "adjustment"`,
      ...['start', 'duration', 'linkGroup', 'keyframes', 'values', 'effects', 'mask', 'transitionIn', 'transitionOut', 'markers',
        'enabled', 'name', 'label', 'flipX', 'flipY', 'blend', 'animations', 'shape', 'fill'].map((k) => `${V}.clips[6]: is missing "${k}"`),
    ]],
    ['common clip fields', (d) => {
      Object.assign(mediaClip(d), { id: '', start: 1.5, linkGroup: '', enabled: 0, name: 3, label: 'brown', flipX: null, blend: 'burn' });
    }, [
      `${MEDIA}.id: should be a non-empty string`, `${MEDIA}.start: should be a whole number from 0`,
      `${MEDIA}.linkGroup: should be a non-empty string`, `${MEDIA}.enabled: should be true or false`, `${MEDIA}.name: should be a string`,
      `${MEDIA}.label: should be one of "red", "orange", "yellow", "green", "teal", "blue", "purple", "pink", "grey"`,
      `${MEDIA}.flipX: should be true or false`,
      `${MEDIA}.blend: should be one of "normal", "multiply", "screen", "overlay", "darken", "lighten", "colour-dodge", "colour-burn", "hard-light", "soft-light", "difference", "exclusion", "add", "hue", "saturation", "colour", "luminosity"`,
    ]],
    ['a bad duration bounds later frames by 1 and skips length sums', (d) => {
      mediaClip(d).duration = 0;
    }, [
      `${MEDIA}.duration: should be a whole number from 1`,
      `${MEDIA}.keyframes.opacity[1].frame: should be a whole number from 0 to 0`,
      `${MEDIA}.markers[0].frame: should be a whole number from 0 to 0`,
    ]],
    ['keyframe lanes', (d) => {
      mediaClip(d).keyframes = {
        glow: [],
        scale: [],
        position: [
          { frame: 5, value: [0, 0], easing: { type: 'bezier', handles: [1.5, 11, 0, 0] } },
          { frame: 5, value: [0], easing: { type: 'ease' } },
          { frame: 6, value: [0, 2000000], easing: { type: 'linear', handles: [] } },
          { frame: 7, value: 'x', easing: null },
          { frame: 8, value: [0, 0], easing: { type: 'bezier', handles: [0, 0] } },
        ],
        opacity: {},
      };
    }, [
      `${MEDIA}.keyframes.glow: should be one of "position", "scale", "rotation", "opacity", "volume", "crop"`,
      `${MEDIA}.keyframes.scale: should hold at least one keyframe, or be left out`,
      `${MEDIA}.keyframes.position[0].easing.handles[0]: should be a number from 0 to 1`,
      `${MEDIA}.keyframes.position[0].easing.handles[1]: should be a number from -10 to 10`,
      `${MEDIA}.keyframes.position[1].frame: should be after the keyframe before it`,
      `${MEDIA}.keyframes.position[1].value: should hold 2 numbers`,
      `${MEDIA}.keyframes.position[1].easing.type: should be one of "linear", "hold", "bezier"`,
      `${MEDIA}.keyframes.position[2].value[1]: should be a number from -1000000 to 1000000`,
      `${MEDIA}.keyframes.position[2].easing: has an unknown field "handles"`,
      `${MEDIA}.keyframes.position[3].value: should be an array`,
      `${MEDIA}.keyframes.position[3].easing: should be an object with a type`,
      `${MEDIA}.keyframes.position[4].easing.handles: should hold 4 numbers`,
      `${MEDIA}.keyframes.opacity: should be an array`,
    ]],
    ['values', (d) => { mediaClip(d).values = { crop: [0, 0, 0, 2], volume: [17], tilt: [1] }; textClip(d).values = []; }, [
      `${MEDIA}.values.crop[3]: should be a number from 0 to 1`, `${MEDIA}.values.volume[0]: should be a number from 0 to 16`,
      `${MEDIA}.values.tilt: should be one of "position", "scale", "rotation", "opacity", "volume", "crop"`,
      `${TEXT}.values: should be an object`,
    ]],
    ['effects', (d) => {
      mediaClip(d).effects.push({ id: 'e1', type: '', enabled: 'yes', params: { a: null, b: Infinity, c: [] } });
    }, [
      `${MEDIA}.effects[1].id: repeats effect id "e1"`, `${MEDIA}.effects[1].type: should be a non-empty string`,
      `${MEDIA}.effects[1].enabled: should be true or false`, `${MEDIA}.effects[1].params.a: should be a number, string or true/false`,
      `${MEDIA}.effects[1].params.b: should be a number from -Infinity to Infinity`, `${MEDIA}.effects[1].params.c: should be a number, string or true/false`,
    ]],
    ['masks', (d) => { mediaClip(d).mask = { type: 'blob', params: { on: true }, feather: 1001, inverted: 1 }; textClip(d).mask = 'round'; }, [
      `${MEDIA}.mask.type: should be one of "rectangle", "ellipse", "linear", "mirror", "circle", "heart", "star", "text"`,
      `${MEDIA}.mask.feather: should be a number from 0 to 1000`, `${MEDIA}.mask.inverted: should be true or false`,
      `${MEDIA}.mask.params.on: should be a number or a string`, `${TEXT}.mask: should be an object`,
    ]],
    ['transitions longer than the clip', (d) => {
      mediaClip(d).transitionIn = { type: 'dissolve', duration: 25, params: [] };
      textClip(d).transitionOut = { type: '', duration: 0, params: {} };
    }, [
      `${MEDIA}.transitionIn.params: should be an object`,
      `${MEDIA}: transitions in and out (35 frames) are longer than the clip (30)`,
      `${TEXT}.transitionOut.type: should be a non-empty string`, `${TEXT}.transitionOut.duration: should be a whole number from 1`,
    ]],
    ['animations', (d) => {
      textClip(d).animations = { in: { type: 'fade', duration: 40, params: {} }, out: { type: 'fade', duration: 30, params: {} }, loop: 1 };
      mediaClip(d).animations = { in: null };
    }, [
      `${MEDIA}.animations: is missing "out"`, `${MEDIA}.animations: is missing "loop"`,
      `${TEXT}.animations.loop: should be an object`,
      `${TEXT}.animations: animations in and out (70 frames) are longer than the clip (60)`,
    ]],
    ['media clip fields', (d) => {
      Object.assign(mediaClip(d), { stream: 'both', reversed: 'no', freeze: 1, sourceIn: -1, speed: 200, keepPitch: null });
    }, [
      `${MEDIA}.stream: should be one of "video", "audio"`, `${MEDIA}.reversed: should be true or false`,
      `${MEDIA}.freeze: should be true or false`, `${MEDIA}.sourceIn: should be a number from 0 to Infinity`,
      `${MEDIA}.speed: should be a number from 0.1 to 100`, `${MEDIA}.keepPitch: should be true or false`,
    ]],
    ['a frozen clip with speed 2 and a curve', (d) => {
      Object.assign(mediaClip(d), { freeze: true, speed: 2, curve: [{ frame: 0, speed: 1, slope: 0 }, { frame: 30, speed: 1, slope: 0 }] });
    }, [`${MEDIA}: a freeze frame has speed 1 and is not reversed`, `${MEDIA}: a freeze frame has no speed curve`]],
    ['a curve whose mean is not the speed', (d) => {
      Object.assign(mediaClip(d), { speed: 1, curve: [{ frame: 0, speed: 1, slope: 0 }, { frame: 30, speed: 2, slope: 0 }] });
    }, [`${MEDIA}.speed: is 1, not its curve's mean over the clip (1.5)`]],
    ['curve problems', (d) => { mediaClip(d).curve = [{ frame: 0, speed: 1, slope: 0 }]; }, [`${MEDIA}.curve: a speed curve has 2 to 32 points, not 1`]],
    ['media of the wrong kind', (d) => {
      mediaClip(d).mediaId = 'm-audio';
      const still = d.sequences[1].tracks[0].clips[0];
      Object.assign(still, { stream: 'audio', reversed: true });
    }, [
      `${MEDIA}: audio media has no video stream`, `${STILL}: an image has no audio stream`,
      `${STILL}: an image clip is neither reversed nor a freeze frame`,
    ]],
    ['playing past the end of the media', (d) => {
      Object.assign(mediaClip(d), { sourceIn: 280, speed: 1 });
      main(d).tracks[4].clips[0].duration = 301;
    }, [
      `${MEDIA}: plays source frames up to 310, past the media's 300`, `${SOUND}: plays source frames up to 301, past the media's 300`,
    ]],
    ['text styles', (d) => {
      textClip(d).style = {
        ...textClip(d).style, preset: '', weight: 0, size: 3000, align: 'justify', case: 'small', letterSpacing: 3, lineHeight: 0.1,
        strokes: [1, 2, 3, 4, { colour: 'black', width: 2 }],
        shadows: [{ colour: '#000000', x: 3, y: 0, blur: 3 }],
        glow: { colour: '#ffffff', radius: 3, strength: 2 },
        background: { colour: '#ffffff', shape: 'pill', padX: 4, padY: 0, radius: 0 },
      };
    }, [
      `${TEXT}.style.preset: should be a non-empty string`, `${TEXT}.style.weight: should be a number from 1 to 1000`,
      `${TEXT}.style.size: should be a number from 1 to 2000`, `${TEXT}.style.align: should be one of "left", "center", "right"`,
      `${TEXT}.style.case: should be one of "none", "upper", "lower", "title"`, `${TEXT}.style.letterSpacing: should be a number from -0.5 to 2`,
      `${TEXT}.style.lineHeight: should be a number from 0.5 to 4`, `${TEXT}.style.strokes: should hold at most 4 outlines`,
      ...[0, 1, 2, 3].map((i) => `${TEXT}.style.strokes[${i}]: should be an object`),
      `${TEXT}.style.strokes[4].colour: should be a colour, "#rrggbb" or "#rrggbbaa" in lower case`,
      `${TEXT}.style.strokes[4].width: should be a number from 0 to 1`,
      `${TEXT}.style.shadows[0].x: should be a number from -2 to 2`, `${TEXT}.style.shadows[0].blur: should be a number from 0 to 2`,
      `${TEXT}.style.glow.radius: should be a number from 0 to 2`, `${TEXT}.style.glow.strength: should be a number from 0 to 1`,
      `${TEXT}.style.background.shape: should be one of "box", "lines"`, `${TEXT}.style.background.padX: should be a number from 0 to 3`,
    ]],
    ['paints', (d) => {
      textClip(d).style = { ...textClip(d).style, fill: { kind: 'linear', angle: 400, stops: [{ at: 0.5, colour: '#ffffff' }, { at: 0.2, colour: '#000000' }, { at: 2, colour: '#000000' }, { at: 0.6, colour: '#000000' }] } };
      d.sequences[0].tracks[1].clips.push({ ...structuredClone(textClip(d)), id: 'c-text-2', start: 60, style: { ...textClip(d).style, fill: { colour: '#fff' } } });
      d.sequences[0].tracks[1].clips.push({ ...structuredClone(textClip(d)), id: 'c-text-3', start: 120, style: { ...textClip(d).style, fill: { kind: 'radial', stops: [] } } });
      d.sequences[0].tracks[1].clips.push({ ...structuredClone(textClip(d)), id: 'c-text-4', start: 180, style: { ...textClip(d).style, fill: { kind: 'pattern' } } });
    }, [
      `${TEXT}.style.fill.angle: should be a number from -360 to 360`, `${TEXT}.style.fill.stops[1]: comes before the stop before it`,
      `${TEXT}.style.fill.stops[2].at: should be a number from 0 to 1`,
      `${S0}.tracks[1].clips[1].style.fill: should be a paint with a kind`,
      `${S0}.tracks[1].clips[2].style.fill.stops: should hold 2 to 8 stops`,
      `${S0}.tracks[1].clips[3].style.fill.kind: should be one of "solid", "linear", "radial"`,
    ]],
    ['captions', (d) => {
      Object.assign(captionClip(d), {
        preset: '', size: 'huge', placement: 'left',
        style: { ...captionClip(d).style, font: '', colour: 'red', outlineWidth: 2, case: 'x', wordsPerCard: 13, lines: 0, effect: '' },
        words: [
          { text: 'a', start: 5, end: 5 }, { text: '', start: 0, end: 1 }, { text: 'b', start: 30, end: 40 },
          { text: 'c', start: 8, end: 31 }, { text: 'd', start: 2, end: 4 }, { text: 'e', start: 3, end: 20 },
        ],
      });
    }, [
      `${CAPTION}.preset: should be a non-empty string`, `${CAPTION}.size: should be one of "xs", "sm", "md", "lg", "xl", "xxl"`,
      `${CAPTION}.placement: should be one of "bottom", "center", "top"`, `${CAPTION}.style.font: should be a non-empty string`,
      `${CAPTION}.style.colour: should be a colour, "#rrggbb" or "#rrggbbaa" in lower case`,
      `${CAPTION}.style.outlineWidth: should be a number from 0 to 1`, `${CAPTION}.style.case: should be one of "none", "upper", "lower", "title"`,
      `${CAPTION}.style.wordsPerCard: should be a whole number from 1 to 12`, `${CAPTION}.style.lines: should be a whole number from 1 to 3`,
      `${CAPTION}.style.effect: should be a non-empty string`,
      `${CAPTION}.words[0]: ends before it starts`, `${CAPTION}.words[1].text: should be a non-empty string`,
      `${CAPTION}.words[2].start: should be a whole number from 0 to 29`, `${CAPTION}.words[3].end: should be a whole number from 1 to 30`,
      `${CAPTION}.words[5]: starts before the word before it ends`,
    ]],
    ['shapes', (d) => { Object.assign(main(d).tracks[0].clips[3], { shape: 'star', fill: '' }); }, [
      `${V}.clips[3].shape: should be one of "rectangle", "ellipse", "line"`, `${V}.clips[3].fill: should be a non-empty string`,
    ]],
    ['generator scenes', (d) => {
      let deep: unknown = 1;
      for (let i = 0; i < 65; i += 1) deep = [deep];
      genClip(d).scene = { studio: 'comic', payload: { deep, bad: undefined, n: NaN } };
    }, [
      `${GEN}.scene.studio: should be one of "story", "whiteboard", "stickman", "image"`,
      `${GEN}.scene.payload.deep${'[0]'.repeat(63)}: is nested too deeply`,
      `${GEN}.scene.payload.bad: is not JSON`, `${GEN}.scene.payload.n: should be a number from -Infinity to Infinity`,
    ]],
    ['a stale cache key', (d) => { genClip(d).scene.payload.shots.push(3); }, [`${GEN}.cacheKey: is not the cache key of the clip's scene`]],
    ['compound clips', (d) => {
      main(d).tracks[0].clips[1].sourceIn = 0.5;
      main(d).tracks[0].clips[1].sequenceId = 'main';
    }, [
      `${COMPOUND}.sourceIn: should be a whole number from 0`,
      `${COMPOUND}.sequenceId: names a sequence that is not a compound clip's ("main")`,
      'sequences: a compound clip shows itself: main → main',
    ]],
    ['a compound clip naming no sequence', (d) => { main(d).tracks[0].clips[1].sequenceId = 'nowhere'; }, [
      `${COMPOUND}.sequenceId: names no sequence in the project ("nowhere")`,
    ]],
    ['adjustment clips', (d) => {
      Object.assign(main(d).tracks[0].clips[2], {
        values: { opacity: [1], scale: [1, 1] }, keyframes: { rotation: [{ frame: 0, value: [0], easing: { type: 'linear' } }] },
        flipY: true, animations: { in: null, out: null, loop: { type: 'spin', duration: 5, params: {} } },
      });
    }, [
      `${ADJUST}: an adjustment clip changes only its opacity`.replace(`${ADJUST}:`, `${ADJUST}.keyframes.rotation:`),
      `${ADJUST}.values.scale: an adjustment clip changes only its opacity`,
      `${ADJUST}: an adjustment clip is not flipped`, `${ADJUST}.animations: an adjustment clip has no animations`,
    ]],
    ['a compound main sequence and a cycle through two sequences', (d) => {
      main(d).compound = true;
      const inner = d.sequences[1];
      inner.tracks[0].clips.push({ ...structuredClone(main(d).tracks[0].clips[1]), id: 'c-back', start: 900, sequenceId: 'main' });
    }, [
      'sequences[0]: is the main sequence, not a compound clip\'s',
      'sequences: a compound clip shows itself: main → inner → main',
    ]],
    ['repeated sequence ids', (d) => { d.sequences.push({ ...newSequence('inner'), tracks: [] }); }, ['sequences[2].id: repeats sequence id "inner"']],
  ];

  test.each(cases)('%s', (_name, change, expected) => {
    expect(broken(change)).toEqual(expected);
  });

  test('a payload may nest 64 levels, counting itself', () => {
    const nest = (levels: number): unknown => (levels === 1 ? [] : [nest(levels - 1)]);
    const withPayload = (payload: unknown) => broken((d) => {
      genClip(d).scene.payload = payload;
      genClip(d).cacheKey = 'fnv1a64:0000000000000000';
    });
    expect(withPayload(nest(64))).toEqual([`${GEN}.cacheKey: is not the cache key of the clip's scene`]);
    expect(withPayload(nest(65))).toEqual([`${GEN}.scene.payload${'[0]'.repeat(64)}: is nested too deeply`]);
  });

  test('a repaired cache key passes', () => {
    expect(broken((d) => {
      genClip(d).scene.payload.shots.push(3);
      genClip(d).cacheKey = cacheKeyOf(genClip(d).scene);
    })).toEqual([]);
  });

  test('ProjectError lists the problems under its title', () => {
    const error = new ProjectError(['a: b', 'c: d']);
    expect(error.name).toBe('ProjectError');
    expect(error.message).toBe('Not a valid Durira project:\n- a: b\n- c: d');
    expect(error.problems).toEqual(['a: b', 'c: d']);
    expect(new ProjectError(['x'], 'Refusing to save an invalid project').message).toBe('Refusing to save an invalid project:\n- x');
  });
});
