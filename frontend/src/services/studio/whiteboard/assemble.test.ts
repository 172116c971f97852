import { describe, expect, it } from 'vitest';
import { newMediaClip, newProject, newSequence, type Sequence } from '../../../model/document/project';
import { applyCommand } from '../../../model/edit/applyEdit';
import { blockKit } from '../../../model/studio/whiteboard/elements/blockKit';
import { readBoardPayload } from '../../../model/studio/whiteboard/payload';
import { defaultWhiteboardDraft, type WhiteboardDraft } from '../../../model/studio/whiteboard/studioDraft';
import type { Take } from '../../../model/studio/take';
import {
  BAD_UUID, buildWhiteboardVideo, NARRATION_GONE, NO_BOARD_SCENES, projectSeed, renderPlanOf, whiteboardSize, type BuildRequest,
} from './assemble';

const PROJECT = '0123456789abcdef0123456789abcdef';
const VOICE = { id: 'voice-1', path: 'media/Whiteboard voice.wav', kind: 'audio' as const, durationSeconds: 9 };
const scenes = [
  { narration: 'Tides rise twice a day.', elements: [{ type: 'title', text: 'Tides', x: 0.1, y: 0.1, w: 0.8, h: 0.2 }], durationSeconds: 3 },
  { narration: 'The moon pulls the sea.', elements: [{ type: 'text', text: 'The moon', x: 0.1, y: 0.4, w: 0.8, h: 0.2 }], durationSeconds: 3 },
  { narration: 'And the sun helps a little.', elements: [{ type: 'text', text: 'The sun', x: 0.1, y: 0.4, w: 0.8, h: 0.2 }], durationSeconds: 3 },
];
const words = ['Tides', 'rise', 'twice', 'a', 'day', 'The', 'moon', 'pulls', 'the', 'sea', 'And', 'the', 'sun', 'helps', 'a', 'little'];
const take: Take = {
  mediaId: VOICE.id, seconds: 9, words: words.map((word, i) => ({ word, start: i * 0.55, end: i * 0.55 + 0.5 })), verdict: 'good', heard: 1,
  expectedSeconds: 9, cutSeconds: 0, tries: 1,
};
const draft: WhiteboardDraft = { ...defaultWhiteboardDraft(), step: 'add', script: scenes.map((s) => s.narration).join(' '), scenes: scenes as never, take };

function request(change: Partial<BuildRequest> = {}, sequence: Sequence = newSequence('seq', { width: 1080, height: 1920, aspect: '9:16' })): BuildRequest {
  return {
    project: { project: { media: [VOICE] } }, draft, sequence, playhead: 0, projectId: PROJECT, prefix: 'whiteboard-abc', kit: blockKit(),
    fonts: () => Promise.resolve(), ...change,
  };
}

describe('the render plan', () => {
  it.each([
    ['0123456789abcdef0123456789abcdef', Number(0x0123456789abcdef0123456789abcdefn % 2n ** 31n)],
    ['urn:uuid:{01234567-89AB-CDEF-0123-456789ABCDEF}', Number(0x0123456789abcdef0123456789abcdefn % 2n ** 31n)],
    ['00000000-0000-0000-0000-000000000000', 0],
  ])('reads the project id %s as a seed', (id, seed) => {
    expect(projectSeed(id)).toBe(seed);
  });

  it.each(['', 'project-1', '0123456789abcdef0123456789abcdeg', '0123456789abcdef0123456789abcdef00'])('refuses %j as a UUID', (id) => {
    expect(() => projectSeed(id)).toThrow(BAD_UUID);
  });

  it.each([
    ['16:9', '1080p', 1920, 1080], ['9:16', '1080p', 1080, 1920], ['1:1', '1080p', 1080, 1080], ['16:9', '720p', 1280, 720],
    ['9:16', '4k', 2160, 3840], ['16:9', undefined, 1920, 1080], ['16:9', '1440p', 2560, 1440],
  ])('%s at %s is %d × %d', (aspect, resolution, width, height) => {
    expect(whiteboardSize(aspect, resolution)).toEqual({ width, height });
  });

  it("takes the draft's hand and the look's pace, entrance and transitions", () => {
    const plan = renderPlanOf({ aspect: '1:1', projectId: PROJECT, look: 'saas', hand: 'pen', skinTone: 'dark', leftHanded: true }, scenes, 9);
    expect(plan).toMatchObject({
      schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: 1080, height: 1080, fps: 30, style: 'whiteboard', hand_style: 'pen',
      skin_tone: 'dark', left_handed: true, sleeve: 'navy', fill_mode: 'vivid', camera: 'auto', pace: 'balanced', entrance: 'crisp',
      handwriting: 'print', transition: ['pan', 'cover', 'wipe_down'], language: 'en', total_seconds: 9, ink_color: null, font_path: null,
    });
    expect(plan.scenes.map((s) => s.duration_seconds)).toEqual([3, 3, 3]);
    // A deep copy: the plan never shares the draft's elements.
    expect(plan.scenes[0].elements).not.toBe(scenes[0].elements);
  });
});

describe('building the video', () => {
  it('lands on an empty sequence as one batch: its format first, then captions, boards and voice, and a marker a scene', async () => {
    const built = await buildWhiteboardVideo(request());
    const { commands } = built.command;
    expect(built.command.label).toBe('Add a whiteboard video');
    expect(commands[0]).toEqual({ type: 'setSequenceFormat', sequenceId: 'seq', aspect: '16:9', width: 1920, height: 1080 });
    const tracks = commands.filter((c) => c.type === 'addTrack').map((c) => c.type === 'addTrack' && [c.track.id, c.track.kind, c.track.name, c.index]);
    expect(tracks).toEqual([
      ['whiteboard-abc-captions', 'caption', 'Captions', 0], ['whiteboard-abc-boards', 'generator', 'Whiteboard', 1], ['whiteboard-abc-voice', 'audio', 'Voice', 2],
    ]);
    const clips = commands.flatMap((c) => (c.type === 'insertClip' ? [c.clip] : []));
    const boards = clips.filter((c) => c.kind === 'generator');
    expect(boards.length).toBe(built.boards);
    expect(boards[0].start).toBe(0);
    for (const b of boards) expect(b.kind === 'generator' && readBoardPayload(b.scene.payload)).toBeTruthy();
    const voice = clips.find((c) => c.id === 'whiteboard-abc-voice-0');
    expect(voice).toMatchObject({ start: 0, duration: 270, mediaId: VOICE.id, stream: 'audio' });
    expect(clips.filter((c) => c.kind === 'caption').length).toBe(3);
    const markers = commands.flatMap((c) => (c.type === 'addMarker' ? [c.marker] : []));
    expect(markers.map((m) => [m.id, m.label, m.colour])).toEqual([0, 1, 2].map((i) => [`whiteboard-abc-marker-${i}`, `Scene ${i + 1}`, 'accent']));
    expect(markers[0].frame).toBe(0);

    // The batch applies to a real document, and every clip ends by the voice's end.
    const document = newProject('p', { media: [VOICE], sequences: [newSequence('seq', { width: 1080, height: 1920, aspect: '9:16' })] });
    const after = applyCommand(document, built.command);
    const sequence = after.sequences[0];
    expect([sequence.width, sequence.height]).toEqual([1920, 1080]);
    const placed = sequence.tracks.filter((t) => t.id.startsWith('whiteboard-abc'));
    expect(placed.map((t) => t.clips.length)).toEqual([3, built.boards, 1]);
    expect(Math.max(...placed.flatMap((t) => t.clips.map((c) => c.start + c.duration)))).toBe(270);
  });

  it('keeps the format of a sequence with clips and starts at the playhead; captions off gives two tracks', async () => {
    const base = newSequence('seq', { width: 1080, height: 1920, aspect: '9:16' });
    const busy: Sequence = { ...base, tracks: [{ ...base.tracks[0], clips: [newMediaClip({ id: 'c1', start: 0, duration: 30, mediaId: 'x' })] }, base.tracks[1]] };
    const built = await buildWhiteboardVideo(request({ playhead: 99.6, draft: { ...draft, captions: { on: false, style: 'trend-clean' } } }, busy));
    const { commands } = built.command;
    expect(commands.some((c) => c.type === 'setSequenceFormat')).toBe(false);
    expect(commands.filter((c) => c.type === 'addTrack').map((c) => c.type === 'addTrack' && c.track.name)).toEqual(['Whiteboard', 'Voice']);
    const clips = commands.flatMap((c) => (c.type === 'insertClip' ? [c.clip] : []));
    expect(Math.min(...clips.map((c) => c.start))).toBe(100);
    const boards = clips.filter((c) => c.kind === 'generator');
    // The sequence's 9:16 shape, not the draft's 16:9.
    const payload = boards[0].kind === 'generator' ? readBoardPayload(boards[0].scene.payload) : null;
    expect([payload?.look.width, payload?.look.height]).toEqual([1080, 1920]);
    expect(commands.flatMap((c) => (c.type === 'addMarker' ? [c.marker.frame] : []))[0]).toBe(100);
  });

  it.each([
    ['a sequence at 25 frames a second', request({}, newSequence('seq', { fps: { numerator: 25, denominator: 1 } })), 'a whiteboard video is drawn at 30 frames a second, and this sequence runs at 25.00'],
    ['a sequence at 29.97', request({}, newSequence('seq', { fps: { numerator: 30000, denominator: 1001 } })), 'a whiteboard video is drawn at 30 frames a second, and this sequence runs at 29.97'],
    ['no take', request({ draft: { ...draft, take: null } }), NARRATION_GONE],
    ['a take whose media left the project', request({ project: { project: { media: [] } } }), NARRATION_GONE],
    ['no scenes', request({ draft: { ...draft, scenes: [] } }), NO_BOARD_SCENES],
    ['a stopped signal', request({ signal: AbortSignal.abort() }), 'The step was stopped.'],
  ])('refuses %s', async (_, asked, message) => {
    await expect(buildWhiteboardVideo(asked)).rejects.toThrow(message);
  });
});
