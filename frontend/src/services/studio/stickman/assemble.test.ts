import { describe, expect, it } from 'vitest';

import type { MediaRef, Sequence } from '../../../model/document/project';
import { newMediaClip, newProject, newSequence, newTrack } from '../../../model/document/project';
import { History } from '../../../model/edit/history';
import { IconProps } from '../../../model/studio/stickman/iconProps';
import { MOTION_MANIFEST, MotionPack } from '../../../model/studio/stickman/motionPack';
import { readScene, type Scene } from '../../../model/studio/stickman/scene';
import { defaultStickmanDraft, type StickmanDraft } from '../../../model/studio/stickman/studioDraft';
import type { Take } from '../../../model/studio/take';
import { buildStickman, NOTHING_DRAWABLE, TAKE_GONE, type BuildStickmanRequest } from './assemble';
import { addStickmanStep, NOT_ADDED } from './steps';

const pack = new MotionPack(MOTION_MANIFEST, new Map());
const assets = { whenLoaded: async () => ({ pack, icons: new IconProps(), titles: null }) };
const PREFIX = 'stickman-0123456789abcdef0123456789abcdef';

const scene = (i: number, background = 'street', camera = 'push_in'): Scene =>
  readScene({
    narration: `Scene ${i} says five words`, duration_seconds: 4, background, camera, location: `place ${i}`,
    characters: [{ id: 'ann', action: 'walk', start: 0, end: 4, x: 0.3 }, { id: 'bob', action: 'wave', start: 0, end: 4, x: 0.7 }],
  }, i, pack)!;

const takeOf = (seconds: number, words = 15): Take => ({
  mediaId: 'voice', seconds, verdict: 'good', heard: words, expectedSeconds: seconds, cutSeconds: 0, tries: 1,
  words: Array.from({ length: words }, (_, k) => ({ word: `w${k}`, start: (k * seconds) / words, end: ((k + 0.8) * seconds) / words })),
});

const voice: MediaRef = { id: 'voice', path: 'media/Stickman voice.wav', kind: 'audio', durationSeconds: 12 };
const film: MediaRef = { id: 'film', path: 'media/film.mp4', kind: 'video', durationSeconds: 60 };

const draftOf = (over: Partial<StickmanDraft> = {}): StickmanDraft => ({
  ...defaultStickmanDraft(), script: 'Scene words.', scenes: [scene(0), scene(1, 'room', 'static'), scene(2, 'city', 'pan_left')], take: takeOf(12), ...over,
});

function request(over: Partial<BuildStickmanRequest> = {}): BuildStickmanRequest {
  return { media: [voice, film], draft: draftOf(), sequence: newSequence('seq'), playhead: 0, prefix: PREFIX, assets, ...over };
}

const withClip = (sequence: Sequence): Sequence => ({
  ...sequence, tracks: [{ ...newTrack('v1', 'video', 'Video 1'), clips: [newMediaClip({ id: 'c1', start: 0, duration: 90, mediaId: 'film' })] }],
});

describe('buildStickman', () => {
  it('lays an empty sequence out in the draft shape from frame 0, and one undo takes it all away', async () => {
    const sequence = newSequence('seq');
    const history = new History(newProject('p', { media: [voice, film], sequences: [sequence] }));
    const before = history.project;
    const built = await buildStickman(request({ sequence, playhead: 200 }));
    const [format, ...rest] = built.command.commands;
    expect(built.command.label).toBe('Add a stickman video');
    expect(format).toEqual({ type: 'setSequenceFormat', sequenceId: 'seq', aspect: '9:16', width: 1080, height: 1920 });
    expect(rest.filter((c) => c.type === 'addTrack').map((c) => c.type === 'addTrack' && [c.track.id, c.track.kind, c.track.name, c.index, c.track.clips.length])).toEqual([
      [`${PREFIX}-captions`, 'caption', 'Captions', 0, 0],
      [`${PREFIX}-scenes`, 'generator', 'Stick figures', 1, 0],
      [`${PREFIX}-voice`, 'audio', 'Voice', 2, 0],
    ]);
    const inserted = rest.flatMap((c) => (c.type === 'insertClip' ? [c] : []));
    const scenes = inserted.filter((c) => c.trackId === `${PREFIX}-scenes`).map((c) => c.clip);
    expect(scenes.map((c) => c.id)).toEqual([0, 1, 2].map((i) => `${PREFIX}-scene-${i}`));
    expect(scenes[0]!.start).toBe(0);
    // The scenes follow each other and together run as long as the 12 s take.
    expect(scenes.reduce((at, c) => (expect(c.start).toBe(at), at + c.duration), 0)).toBe(360);
    const first = scenes[0]!;
    expect(first.kind === 'generator' && first.scene).toMatchObject({ studio: 'stickman', payload: { schema: 'durira.stickman.scene/1', width: 1080, height: 1920, fps: 30 } });
    const markers = rest.flatMap((c) => (c.type === 'addMarker' ? [c.marker] : []));
    expect(markers.map((m) => [m.id, m.frame, m.label, m.colour])).toEqual(scenes.map((c, i) => [`${PREFIX}-marker-${i}`, c.start, `Scene ${i + 1}`, 'accent']));
    expect(inserted.filter((c) => c.trackId === `${PREFIX}-captions`).map((c) => c.clip.start)).toEqual(scenes.map((c) => c.start));

    history.execute(built.command);
    expect(history.project.sequences[0]!.tracks.slice(0, 3).map((t) => t.id)).toEqual([`${PREFIX}-captions`, `${PREFIX}-scenes`, `${PREFIX}-voice`]);
    expect(history.project.sequences[0]!.markers).toHaveLength(3);
    expect(history.undo()).toBe(true);
    expect(history.project).toEqual(before);
  });

  it("takes a sequence's own shape when it holds clips, and starts at the playhead", async () => {
    const sequence = withClip(newSequence('seq'));
    const built = await buildStickman(request({ sequence, playhead: 44.6 }));
    expect(built.command.commands.some((c) => c.type === 'setSequenceFormat')).toBe(false);
    const clips = built.command.commands.flatMap((c) => (c.type === 'insertClip' ? [c.clip] : []));
    const payload = clips.find((c) => c.kind === 'generator');
    expect(payload?.kind === 'generator' && payload.scene.payload).toMatchObject({ width: 1920, height: 1080 });
    expect(clips.find((c) => c.id === `${PREFIX}-voice-0`)!.start).toBe(45);
    expect(clips.find((c) => c.id === `${PREFIX}-scene-0`)!.start).toBe(45);
    const history = new History(newProject('p', { media: [voice, film], sequences: [sequence] }));
    history.execute(built.command);
    expect(history.project.sequences[0]!.tracks[3]!.clips.map((c) => c.id)).toEqual(['c1']);
  });

  it.each([
    [61.4, 1842],
    [0.01, 1],
    [12, 360],
  ])('a take of %s s gives a voice clip of %i frames', async (seconds, frames) => {
    const built = await buildStickman(request({ draft: draftOf({ take: takeOf(seconds) }) }));
    const clip = built.command.commands.flatMap((c) => (c.type === 'insertClip' && c.clip.id === `${PREFIX}-voice-0` ? [c.clip] : []))[0]!;
    expect(clip).toMatchObject({ duration: frames, mediaId: 'voice', stream: 'audio', start: 0 });
    expect(built.seconds).toBe(seconds);
  });

  it('adds no caption track when captions are off, and uses the look font only with the look caption style', async () => {
    const off = await buildStickman(request({ draft: draftOf({ captions: { on: false, style: 'trend-clean' } }) }));
    expect(off.command.commands.flatMap((c) => (c.type === 'addTrack' ? [c.track.name] : []))).toEqual(['Stick figures', 'Voice']);
    const payload = off.command.commands.flatMap((c) => (c.type === 'insertClip' && c.clip.kind === 'generator' ? [c.clip.scene.payload] : []))[0];
    expect(payload).toMatchObject({ captions: { enabled: false } });

    const captionOf = async (style: string) => {
      const built = await buildStickman(request({ draft: draftOf({ look: 'psych_paper', captions: { on: true, style } }) }));
      return built.command.commands.flatMap((c) => (c.type === 'insertClip' && c.clip.kind === 'caption' ? [c.clip] : []))[0]!;
    };
    // psych_paper captions in "marker" with Montserrat, the captions' own face.
    expect(await captionOf('marker')).toMatchObject({ preset: 'marker', style: { font: null } });
    expect(await captionOf('trend-clean')).toMatchObject({ preset: 'trend-clean' });
  });

  it.each([
    ['a 25 fps sequence', { sequence: { ...newSequence('seq'), fps: { numerator: 25, denominator: 1 } } }, 'a stickman video is drawn at 30 frames a second, and this sequence runs at 25.00'],
    ['a 29.97 fps sequence', { sequence: { ...newSequence('seq'), fps: { numerator: 30000, denominator: 1001 } } }, 'a stickman video is drawn at 30 frames a second, and this sequence runs at 29.97'],
    ['no take', { draft: draftOf({ take: null }) }, TAKE_GONE],
    ['a take no longer in the project', { media: [film] }, TAKE_GONE],
    ['no scene that reads', { draft: draftOf({ scenes: [42, 'scene'] as unknown as Scene[] }) }, NOTHING_DRAWABLE],
  ] as const)('refuses %s before anything is added', async (_, over, sentence) => {
    await expect(buildStickman(request(over as Partial<BuildStickmanRequest>))).rejects.toThrow(sentence);
  });

  it('drops scenes that cannot be drawn and numbers the rest in order', async () => {
    const built = await buildStickman(request({ draft: draftOf({ scenes: [scene(0), 7 as unknown as Scene, scene(2)] }) }));
    expect(built.scenes).toBe(2);
    expect(built.command.commands.flatMap((c) => (c.type === 'addMarker' ? [c.marker.label] : []))).toEqual(['Scene 1', 'Scene 2']);
  });

  it('stops when asked while the motion files load', async () => {
    const controller = new AbortController();
    const slow = { whenLoaded: async () => (controller.abort(), assets.whenLoaded()) };
    await expect(buildStickman(request({ assets: slow, signal: controller.signal }))).rejects.toThrow('The step was stopped.');
  });
});

describe('addStickmanStep', () => {
  it('executes the batch under a fresh prefix and says what was added', async () => {
    const executed: string[] = [];
    const said = await addStickmanStep({
      ...request(), execute: (command) => (executed.push(command.type === 'batch' ? JSON.stringify(command.commands[1]) : ''), true),
    });
    expect(said).toBe('Added a 0:12 stickman video of 3 scenes.');
    expect(executed[0]).toMatch(/"id":"stickman-[0-9a-f]{32}-captions"/);
  });

  it('says so when the timeline refuses the batch', async () => {
    await expect(addStickmanStep({ ...request(), execute: () => false })).rejects.toThrow(NOT_ADDED);
  });
});
