import { describe, expect, it } from 'vitest';
import { applyEdit, type EditCommand } from '../edit';
import { editProject, layout } from '../edit/fixtures/editProject';
import { addMediaCommand, placeClip } from './addMedia';
import { moveCommand, rollCommand, slideCommand, slipCommand, trimCommand, trimFrame, ONLY_VIDEO_AND_SOUND_SLIP } from './gestures';
import { deltaRange, sourceRoom } from './limits';
import { DEFAULT_TIMELINE_PREFERENCES, MAX_STORED_SIZES, parseTimelinePreferences, timelinePreferencesText, withSize } from './preferences';
import { labelStep, MAX_TICKS, rulerTicks } from './ruler';
import { anchoredScroll, fitZoom, followScroll, frameX, sliderOfZoom, snapDistance, xFrame, zoomOfSlider } from './scale';
import { moveSnap, snapFrame, snapPoints } from './snapping';
import { parseTime, timecode } from './timecode';
import { createTimelineView } from './viewState';

const main = (doc = editProject()) => doc.sequences[0];
const run = (command: EditCommand | null | { refusal: string }) => {
  if (command === null || 'refusal' in command) throw new Error('no command');
  return applyEdit(editProject(), command).project;
};

describe('time and pixels', () => {
  it.each([
    [0, 2, 0], [10, 2, 20], [3, 0.5, 1.5],
  ])('frame %d at zoom %d is at x %d', (frame, zoom, x) => expect(frameX(frame, zoom)).toBe(x));

  it.each([
    [21, 2, 11], [-40, 2, 0], [0.2, 0.05, 4],
  ])('x %d at zoom %d is frame %d', (x, zoom, frame) => expect(xFrame(x, zoom)).toBe(frame));

  it.each([[1, 8], [2, 4], [24, 1], [0.05, 160]])('the snapping distance at zoom %d is %d frames', (zoom, frames) =>
    expect(snapDistance(zoom)).toBe(frames));

  it('the zoom slider is logarithmic from 0.05 to 24 and its ends map back', () => {
    expect([sliderOfZoom(0.05), sliderOfZoom(24), zoomOfSlider(0), zoomOfSlider(1000)]).toEqual([0, 1000, 0.05, 24]);
    expect(zoomOfSlider(sliderOfZoom(2))).toBeCloseTo(2, 1);
  });

  it('fitting clamps the zoom; zooming keeps the anchor in its place', () => {
    expect([fitZoom(1000, 475), fitZoom(1000, 0), fitZoom(10, 100000)]).toEqual([2, 24, 0.05]);
    expect(anchoredScroll(100, 4, 150)).toBe(250);
    expect(anchoredScroll(10, 1, 150)).toBe(0);
  });

  it.each([
    ['off', false, 5000, 0, 1000, null],
    ['smooth', true, 3000, 0, 1000, 2500],
    ['smooth', false, 500, 0, 1000, null],
    ['page', false, 990, 0, 1000, 890],
    ['page', false, 100, 400, 1000, 0],
    ['page', false, 975, 0, 1000, null],
  ] as const)('follow %s (playing %s) with the playhead at %d, scroll %d', (follow, playing, x, scroll, width, want) =>
    expect(followScroll(follow, playing, x, scroll, width)).toBe(want));
});

describe('ruler labels', () => {
  it.each([
    [2, 30, 60], [24, 30, 3], [10, 30, 10], [72, 30, 1], [0.05, 30, 60 * 30], [0.001, 30, 3600 * 30], [4, 25, 25],
  ])('at zoom %d and %d fps labels come every %d frames', (zoom, rate, step) => expect(labelStep(zoom, rate)).toBe(step));

  // At 30 fps, 72 / zoom frames of 10 s (300), 12 s (360), 15 s (450) and 16 s (480).
  it.each([[0.24, 300], [0.2, 450], [0.16, 450], [0.15, 900]])('at zoom %d and 30 fps the step around 15 seconds is %d frames', (zoom, step) =>
    expect(labelStep(zoom, 30)).toBe(step));

  it('ticks cover the visible range widened by 200 pixels, from a multiple of the step, at most 2001', () => {
    const ticks = rulerTicks(1000, 500, 2, 30);
    expect([ticks[0], ticks.at(-1)]).toEqual([360, 840]);
    expect(rulerTicks(0, 1e9, 72, 30).length).toBe(MAX_TICKS);
  });
});

describe('time codes', () => {
  it.each([
    [95, 30, '00:03:05'], [5, 120, '00:00:005'], [0, 25, '00:00:00'], [30 * 3725 + 7, 30, '01:02:05:07'], [59, 59.94, '00:00:59'],
  ])('frame %d at %d fps is %s', (frame, rate, text) => expect(timecode(frame, rate)).toBe(text));

  it.each([
    ['1:30:15', 25, 2265], ['90', 25, 2250], [' 1.5 ', 30, 45], ['1:30', 30, 2700], ['1:02:03:04', 25, 93079], ['0:59:24', 25, 1499],
    ['1:30:25', 25, null], ['1:60', 25, null], ['60:00:00', 25, null], ['1:2:3:4:5', 25, null], ['abc', 25, null], ['', 25, null], ['-3', 25, null],
  ])('%j at %d fps goes to %s', (text, rate, frame) => expect(parseTime(text, rate)).toBe(frame));
});

describe('snapping', () => {
  const snapTo = { playhead: true, markers: true, edges: true, keyframes: false };
  it('points come from the flags that are on, never the playhead while scrubbing', () => {
    const sequence = main();
    const points = snapPoints({ sequence, snapTo, playhead: 77, except: new Set(['a']) });
    expect(points).toEqual(expect.arrayContaining([0, 77, 400, 150, 200]));
    expect(points).not.toContain(-1);
    expect(snapPoints({ sequence, snapTo: { ...snapTo, edges: false, markers: false }, playhead: 77, scrubbing: true })).toEqual([]);
  });

  it.each([
    [107, [100], 8, 100], [109, [100], 8, 109], [50, [45, 55], 8, 45], [50, [], 8, 50],
  ])('frame %d with points %j within %d snaps to %d', (frame, points, distance, want) => expect(snapFrame(frame, points, distance)).toBe(want));

  it('the move carries its snap settings', () => {
    expect(moveSnap(true, 4, snapTo, 30)).toEqual({ threshold: 4, playhead: 30 });
    expect(moveSnap(false, 4, { playhead: false, markers: false, edges: false, keyframes: true }, 30)).toEqual({
      threshold: 0, markers: false, edges: false, keyframes: true,
    });
  });
});

describe('limits', () => {
  it('source rooms: media at its speed, pictures and text unbounded, compounds by their sequence', () => {
    const doc = editProject();
    const clip = (id: string) => main(doc).tracks.flatMap((t) => t.clips).find((c) => c.id === id)!;
    expect(sourceRoom(clip('a'), doc, main(doc))).toEqual({ start: 0, end: 2900 });
    expect(sourceRoom(clip('b'), doc, main(doc))).toEqual({ start: 200, end: 2750 });
    expect(sourceRoom(clip('p'), doc, main(doc))).toEqual({ start: Infinity, end: Infinity });
    expect(sourceRoom(clip('cc'), doc, main(doc))).toEqual({ start: 5, end: 15 });
  });

  it('a moving start cannot pass the previous clip unless its end moves too', () => {
    const doc = editProject();
    expect(deltaRange(doc, main(doc), { starts: new Set(['b']), ends: new Set() })).toEqual([0, 49]);
    expect(deltaRange(doc, main(doc), { starts: new Set(['b']), ends: new Set(['a']) })).toEqual([-99, 49]);
  });
});

describe('gestures', () => {
  it('trimming a start whose source-in is 0 cannot extend it; a picture end grows until the next clip', () => {
    const doc = editProject();
    expect(trimFrame(doc, main(doc), 'a', 'in', 0)).toBe(0);
    expect(trimFrame(doc, main(doc), 'p', 'out', 100000)).toBe(300);
    expect([trimFrame(doc, main(doc), 'a', 'out', 130), trimFrame(doc, main(doc), 'a', 'out', -5)]).toEqual([100, 1]);
  });

  it('a trim moves the linked sound too; ripple-trimming an end moves the later clips in the same command', () => {
    const trimmed = run(trimCommand(main(), 'a', 'out', 90, false));
    expect(layout(trimmed, 'a1')[0]).toEqual(['as', 0, 90]);
    const rippled = run(trimCommand(main(), 'a', 'out', 90, true));
    expect(layout(rippled, 'v1').map((c) => c[1])).toEqual([0, 90, 190, 290]);
    expect(layout(rippled, 'a1')).toEqual([['as', 0, 90], ['bs', 90, 50]]);
    expect(trimCommand(main(), 'a', 'out', 100, true)).toBeNull();
  });

  it('a rippled start trim keeps the clip where it starts', () => {
    const doc = run(trimCommand(main(), 'b', 'in', 110, true));
    expect(layout(doc, 'v1').slice(1, 3)).toEqual([['b', 100, 40], ['p', 190, 50]]);
  });

  it('a roll moves only the shared edge, within the outgoing clip and its source', () => {
    const doc = editProject();
    const rolled = run(rollCommand(doc, main(doc), 'a', 'b', -30));
    expect(layout(rolled, 'v1').slice(0, 2)).toEqual([['a', 0, 70], ['b', 70, 80]]);
    expect(rollCommand(doc, main(doc), 'a', 'b', -500)).toMatchObject({ frame: 1 });
    expect(rollCommand(doc, main(doc), 'a', 'b', 500)).toMatchObject({ frame: 149 });
    expect(rollCommand(doc, main(doc), 'a', 'b', 0)).toBeNull();
  });

  it('a slip shows earlier source when dragged right, clamped to the media; pictures refuse', () => {
    const doc = editProject();
    expect(slipCommand(doc, main(doc), 'b', 30)).toMatchObject({ type: 'slip', delta: -30 });
    expect(slipCommand(doc, main(doc), 'b', 999)).toMatchObject({ delta: -200 });
    expect(slipCommand(doc, main(doc), 'a', 10)).toBeNull();
    expect(slipCommand(doc, main(doc), 'p', 10)).toEqual({ refusal: ONLY_VIDEO_AND_SOUND_SLIP });
    expect(slipCommand(doc, main(doc), 'cc', -50)).toMatchObject({ delta: 15 });
  });

  it('a slide moves the clip while its touching neighbours give and take', () => {
    const doc = editProject();
    const slid = run(slideCommand(doc, main(doc), 'b', 20));
    expect(layout(slid, 'v1').slice(0, 2)).toEqual([['a', 0, 120], ['b', 120, 50]]);
    expect(slideCommand(doc, main(doc), 'b', 500)).toMatchObject({ delta: 50 });
  });

  it('a move is nothing without a change, and names the track only when it changes', () => {
    const sequence = main();
    const g = { sequence, clipIds: ['p'], delta: 0, fromTrackId: 'v1', toTrackId: 'v1', snap: { threshold: 0 } };
    expect(moveCommand(g)).toBeNull();
    expect(moveCommand({ ...g, toTrackId: 'v2' })).toMatchObject({ toTrackId: 'v2', delta: 0 });
    expect(moveCommand({ ...g, delta: 5 })).not.toHaveProperty('toTrackId');
  });
});

describe('adding media', () => {
  let n = 0;
  const newId = () => `id${++n}`;

  it('a video with sound becomes a video clip and a linked sound clip where both tracks are free', () => {
    const doc = editProject();
    const media = { id: 'm-video', path: 'x.mp4', kind: 'video' as const, durationSeconds: 2.5 };
    const { command, clipIds } = addMediaCommand({ sequence: main(doc), media, frame: 40, withSound: true, newId });
    const after = applyEdit(doc, command).project;
    expect(layout(after, 'v1').find((c) => c[0] === clipIds[0])).toEqual([clipIds[0], 340, 75]);
    expect(layout(after, 'a1').find((c) => c[0] === clipIds[1])).toEqual([clipIds[1], 340, 75]);
  });

  it('makes the missing tracks: "Video" at the top, "Audio" at the bottom; a picture lasts 5 seconds', () => {
    const doc = editProject();
    const bare = { ...main(doc), tracks: [] };
    const video = addMediaCommand({ sequence: bare, media: doc.media[0], frame: 0, withSound: true, newId }).command;
    expect(video).toMatchObject({ type: 'batch', label: 'Add media' });
    const kinds = (video as unknown as { commands: EditCommand[] }).commands.map((c) => (c.type === 'addTrack' ? `${c.track.name}@${c.index}` : c.type));
    expect(kinds).toEqual(['Video@0', 'Audio@1', 'insertClip', 'insertClip']);
    const picture = addMediaCommand({ sequence: main(doc), media: doc.media[1], frame: 0, trackId: 'v2', withSound: true, newId }).command;
    expect(picture).toMatchObject({ type: 'insertClip', trackId: 'v2', clip: { duration: 150, linkGroup: null } });
  });

  it('placing steps past every clip in the way', () => {
    expect(placeClip(main().tracks.slice(0, 1), 10, 60)).toBe(340);
  });
});

describe('preferences', () => {
  it('reads each field only when valid', () => {
    expect(parseTimelinePreferences('{"sizes":{"a":"large","b":"huge","c":"medium"},"follow":"wild","snapTo":{"playhead":1,"keyframes":true},"filmstrips":false}')).toEqual({
      ...DEFAULT_TIMELINE_PREFERENCES, sizes: { a: 'large' }, snapTo: { ...DEFAULT_TIMELINE_PREFERENCES.snapTo, keyframes: true }, filmstrips: false,
    });
    expect([parseTimelinePreferences('nope'), parseTimelinePreferences(null), parseTimelinePreferences('[1]')]).toEqual([
      DEFAULT_TIMELINE_PREFERENCES, DEFAULT_TIMELINE_PREFERENCES, DEFAULT_TIMELINE_PREFERENCES,
    ]);
  });

  it('a set size moves to the end, medium removes it, and only the newest 400 are written', () => {
    expect(Object.keys(withSize({ a: 'small', b: 'large' }, 'a', 'large'))).toEqual(['b', 'a']);
    expect(withSize({ a: 'small' }, 'a', 'medium')).toEqual({});
    let sizes = {};
    for (let i = 0; i < MAX_STORED_SIZES + 5; i += 1) sizes = withSize(sizes, `t${i}`, 'small');
    const stored = parseTimelinePreferences(timelinePreferencesText({ ...DEFAULT_TIMELINE_PREFERENCES, sizes })).sizes;
    expect([Object.keys(stored).length, Object.keys(stored)[0]]).toEqual([MAX_STORED_SIZES, 't5']);
  });
});

describe('view state', () => {
  it('clamps zoom and playhead; a select clears the chosen keyframe and marker', () => {
    const view = createTimelineView();
    const v = () => view.getState();
    v().setZoom(100);
    v().setPlayhead(-4);
    v().selectKeyframe({ clipId: 'a', frame: 3 });
    v().select(['a', 'b']);
    v().select(['b', 'c'], 'toggle');
    expect([v().zoom, v().playhead, v().keyframe, [...v().selection]]).toEqual([24, 0, null, ['a', 'c']]);
    v().zoomIn();
    v().setZoom(0);
    expect(v().zoom).toBe(0.05);
  });

  it('in and out points clear each other when out of order; clipboards clear each other', () => {
    const view = createTimelineView();
    const v = () => view.getState();
    v().setOutPoint(10);
    v().setInPoint(20);
    expect([v().inPoint, v().outPoint]).toEqual([20, null]);
    v().setOutPoint(30);
    v().setOutPoint(20);
    expect([v().inPoint, v().outPoint]).toEqual([null, 20]);
    v().setClipboard({ lanes: {} });
    v().setClips({ items: [], start: 0, end: 0 });
    expect(v().clipboard).toBeNull();
  });

  it('keeping the selection drops vanished clips and a chosen clip marker on one', () => {
    const view = createTimelineView();
    const v = () => view.getState();
    v().select(['a', 'gone']);
    v().chooseMarker({ clipId: 'gone', markerId: 'm' });
    v().keepSelection(new Set(['a']));
    expect([[...v().selection], v().marker]).toEqual([['a'], null]);
    v().requestTransport('play');
    v().requestTransport('pause');
    expect(v().transport).toEqual({ want: 'pause', count: 2 });
  });
});
