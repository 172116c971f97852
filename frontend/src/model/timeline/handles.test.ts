import { describe, expect, it } from 'vitest';
import { newMediaClip, type CompoundClip, type MediaClip, type ProjectDocument } from '../document/project';
import { applyEdit } from '../edit';
import { editProject } from '../edit/fixtures/editProject';
import { curveFromShape, curveMean, SPEED_PRESETS } from '../keyframes/speedCurve';
import { clipLabel } from './clipText';
import { compoundStrips } from './compoundStrips';
import { draggedGain, fadeCommand, fadeLength, fadeNote, volumeCommand, volumeDragStatus } from './handles';
import { sourceRoom } from './limits';

describe('volume drags', () => {
  it.each([
    // start gain, dy, line height, gain
    [1, 0, 60, 1],
    [1, 0.5, 60, 1], // within 0.75 dB of unity it snaps back
    [1, 6, 60, 10 ** (-6 / 20)],
    [1, -12, 60, 10 ** (12 / 20)],
    [1, -200, 60, 10 ** (12 / 20)], // the top is +12 dB
    [1, 47.8, 60, 0], // a height of 0.005 or less is silence
    [0, -30, 60, 10 ** (-18 / 20)], // from silence, up half the line
  ])('from gain %d, %d pixels down a %d-pixel line gives %d', (start, dy, height, gain) =>
    expect(draggedGain(start, dy, height)).toBeCloseTo(gain, 9));

  it('shows the gain while dragging', () => {
    expect([volumeDragStatus(0), volumeDragStatus(1), volumeDragStatus(0.5)]).toEqual(['Volume Silent', 'Volume 0.0 dB', 'Volume −6.0 dB']);
  });

  it('sets the plain volume, or a keyframe when the clip has volume keyframes', () => {
    const plain = newMediaClip({ id: 's', start: 0, duration: 100, mediaId: 'm', stream: 'audio' });
    expect(volumeCommand('main', plain, 10, 0.5)).toMatchObject({ type: 'updateClip', clipId: 's' });
    const keyed: MediaClip = { ...plain, keyframes: { volume: [{ frame: 0, value: [1], easing: { type: 'linear' } }] } };
    expect(volumeCommand('main', keyed, 10, 0.5)).toMatchObject({ type: 'addKeyframe', property: 'volume', keyframe: { frame: 10, value: [0.5] } });
    expect(volumeCommand('main', plain, 10, 1)).toBeNull();
  });
});

describe('fade drags', () => {
  const clip = (fadeIn: number, fadeOut: number) => ({
    ...newMediaClip({ id: 's', start: 0, duration: 100, mediaId: 'm', stream: 'audio' }),
    transitionIn: fadeIn === 0 ? null : { type: 'dissolve', duration: fadeIn, params: { a: 1 } },
    transitionOut: fadeOut === 0 ? null : { type: 'fade', duration: fadeOut, params: {} },
  });

  it.each([
    // in, out, edge, start length, delta, length
    [0, 0, 'in', 0, 30, 30],
    [0, 0, 'in', 0, -30, 0],
    [0, 40, 'in', 0, 90, 60], // up to what the other end leaves
    [0, 40, 'out', 40, 10, 30], // dragging an end's handle right shortens its fade
    [20, 0, 'out', 0, -200, 80],
  ] as const)('fades %d and %d: the %s fade from %d dragged %d frames is %d long', (fin, fout, edge, start, delta, length) =>
    expect(fadeLength(clip(fin, fout), edge, start, delta)).toBe(length));

  it('keeps the present type and params, makes a fade where there was none, and removes one at 0', () => {
    expect(fadeCommand('main', clip(20, 0), 'in', 35)).toEqual({
      type: 'updateClip', sequenceId: 'main', clipId: 's', changes: { transitionIn: { type: 'dissolve', duration: 35, params: { a: 1 } } },
    });
    expect(fadeCommand('main', clip(0, 0), 'out', 15)).toMatchObject({ changes: { transitionOut: { type: 'fade', duration: 15, params: {} } } });
    expect(fadeCommand('main', clip(0, 40), 'out', 0)).toMatchObject({ changes: { transitionOut: null } });
    expect(fadeCommand('main', clip(20, 0), 'in', 20)).toBeNull();
  });

  it.each([
    ['in', 0, 30, 'No fade in.'], ['out', 45, 30, 'Fade out: 1.5 s.'], ['in', 1, 25, 'Fade in: 0.0 s.'],
  ] as const)('the %s fade of %d frames at %d fps notes %j', (edge, length, rate, note) => expect(fadeNote(edge, length, rate)).toBe(note));
});

describe('a curved clip\'s source room', () => {
  // A clip far from its neighbours, unlinked, starting at source frame 200 of a 3000-frame video.
  const curved = (reversed: boolean, shape = [{ at: 0, speed: 2 }, { at: 1, speed: 0.5 }]): ProjectDocument => {
    const doc = editProject();
    const curve = curveFromShape(shape, 50);
    const clip = newMediaClip({ id: 'b', start: 6000, duration: 50, mediaId: 'm-video', sourceIn: 200, reversed, curve, speed: curveMean(curve, 50) });
    const main = doc.sequences[0];
    const tracks = main.tracks.map((t) => (t.id === 'v1' ? { ...t, clips: [...t.clips.filter((c) => c.id !== 'b'), clip] } : t));
    return { ...doc, sequences: [{ ...main, tracks }, ...doc.sequences.slice(1)] };
  };
  const room = (doc: ProjectDocument) => sourceRoom(doc.sequences[0].tracks[0].clips.find((c) => c.id === 'b')!, doc, doc.sequences[0]);
  const trims = (doc: ProjectDocument, type: 'trimIn' | 'trimOut', frame: number) => {
    try {
      applyEdit(doc, { type, sequenceId: 'main', clipId: 'b', frame, linked: false });
      return true;
    } catch {
      return false;
    }
  };

  it.each([
    ['forwards', false], ['reversed', true],
  ])('%s: the clip grows exactly by its room at each end and not a frame more', (_, reversed) => {
    const doc = curved(reversed as boolean);
    const { start, end } = room(doc);
    expect(start).toBeGreaterThan(0);
    expect([trims(doc, 'trimIn', 6000 - start), trims(doc, 'trimIn', 6000 - start - 1)]).toEqual([true, false]);
    expect([trims(doc, 'trimOut', 6050 + end), trims(doc, 'trimOut', 6050 + end + 1)]).toEqual([true, false]);
  });

  it('takes the curve\'s end speeds, not its mean', () => {
    // 200 source frames at 2× before the first point; at the mean speed it would be fewer than 200.
    expect(room(curved(false)).start).toBe(100);
    expect(room(curved(true)).end).toBe(400);
  });

  it('names the preset curve in the label, and calls another one custom', () => {
    const hero = SPEED_PRESETS.find((p) => p.key === 'hero')!;
    const label = (shape: { at: number; speed: number }[]) =>
      clipLabel(curved(false, shape).sequences[0].tracks[0].clips.find((c) => c.id === 'b')!, [], 30, () => '');
    expect(label([...hero.shape])).toMatch(/, on the Hero speed curve$/);
    expect(label([{ at: 0, speed: 2 }, { at: 1, speed: 0.5 }])).toMatch(/, on the custom speed curve$/);
  });
});

describe('a compound clip\'s filmstrips', () => {
  it('shows the inner picture clips in the part it shows, at their outer places, lowest track first', () => {
    const doc = editProject();
    const cc = doc.sequences[0].tracks[0].clips.find((c) => c.id === 'cc') as CompoundClip;
    // It shows inner frames 5 to 45 from frame 300: i1 (0–20) and i2 (20–60), not the sound i1s.
    expect(compoundStrips(doc, cc).map((s) => [s.clip.id, s.start])).toEqual([['i1', 295], ['i2', 315]]);
    expect(compoundStrips(doc, { ...cc, sourceIn: 25 }).map((s) => s.clip.id)).toEqual(['i2']);
    expect(compoundStrips(doc, { ...cc, sequenceId: 'gone' })).toEqual([]);
  });
});
