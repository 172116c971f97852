import { describe, expect, test } from 'vitest';
import {
  newCompoundClip, newMediaClip, newSequence, newShapeClip, newTrack, type Clip, type Sequence, type Track,
} from '../document/project';
import { mediaLayers, renderPlan, resolveCompounds, shadersUsed } from './renderPlan';
import { soundGain, soundPlan, videoPlan } from './mediaPlan';
import { cutProgress, cutsOfTrack, sequenceEnd, type ResolvedTrack } from './timeline';
import { easeProgress } from '../catalogues/transitions';

const t = (type: string, duration: number) => ({ type, duration, params: {} });
const video = (id: string, start: number, duration: number, extra: Partial<Clip> = {}) =>
  newMediaClip({ id, start, duration, mediaId: 'm', ...(extra as object) });
const sound = (id: string, start: number, duration: number, extra: Partial<Clip> = {}) =>
  newMediaClip({ id, start, duration, mediaId: 'a', stream: 'audio', ...(extra as object) });
const track = (id: string, kind: Track['kind'], clips: Clip[], extra: Partial<Track> = {}): Track => ({ ...newTrack(id, kind), clips, ...extra });
const seq = (id: string, tracks: Track[], extra: Partial<Sequence> = {}) => newSequence(id, { tracks, ...extra });
const plain = (s: Sequence) => resolveCompounds(s, [s]);

describe('cuts', () => {
  const a = video('a', 0, 100, { transitionOut: t('cut-dissolve', 6) });
  const b = video('b', 100, 50, { transitionIn: t('cut-wipe-left-hard', 10) });
  const main = plain(seq('s', [track('v', 'video', [a, b])]));

  test('the incoming preset wins and the cut spans both lengths', () => {
    const [cut] = cutsOfTrack(main.tracks[0] as ResolvedTrack);
    expect(cut).toMatchObject({ type: 'cut-wipe-left-hard', from: 94, to: 110 });
    const first = renderPlan(main, 94);
    expect(first.map((l) => [l.clipId, l.mix?.side, l.mix?.key])).toEqual([['a', 'from', 'a>b'], ['b', 'to', 'a>b']]);
    expect(cutProgress(cut, 94)).toBeCloseTo(1 / 17, 12);
    expect(first[0].mix!.progress).toBeCloseTo(easeProgress(1 / 17, 'in-out'), 12);
    expect(first[1].local).toBe(-6);
    expect(renderPlan(main, 110).map((l) => l.clipId)).toEqual(['b']);
  });

  test('fades form no cut, and a disabled clip takes no part', () => {
    const fades = plain(seq('s', [track('v', 'video', [video('a', 0, 10, { transitionOut: t('fade', 4) }), video('b', 10, 10, { transitionIn: t('fade', 4) })])]));
    expect(cutsOfTrack(fades.tracks[0] as ResolvedTrack)).toEqual([]);
    expect(renderPlan(fades, 9).map((l) => [l.clipId, l.transform.opacity])).toEqual([['a', 0.2]]);
    expect(renderPlan(fades, 10).map((l) => [l.clipId, l.transform.opacity])).toEqual([['b', 0.2]]);
    const off = plain(seq('s', [track('v', 'video', [{ ...a, enabled: false }, b])]));
    expect(cutsOfTrack(off.tracks[0] as ResolvedTrack)).toEqual([]);
    expect(renderPlan(off, 95)).toEqual([]);
    expect(renderPlan(off, 100)[0].mix).toMatchObject({ key: 'b:in', side: 'to' });
  });

  test('a legacy cut gives each side its look', () => {
    const s = plain(seq('s', [track('v', 'video', [video('a', 0, 10), video('b', 10, 10, { transitionIn: t('slide-left', 4) })])]));
    const layers = renderPlan(s, 11);
    expect(layers.map((l) => [l.clipId, l.mix, l.transform.x])).toEqual([['a', null, -0.4], ['b', null, 0.6]]);
  });
});

describe('render plan', () => {
  test('tracks stack with the first on top; hidden tracks, audio and opacity 0 draw nothing', () => {
    const s = plain(seq('s', [
      track('top', 'text', [newShapeClip({ id: 'shape', start: 0, duration: 10, flipX: true })]),
      track('gone', 'video', [video('hidden', 0, 10)], { hidden: true }),
      track('mid', 'video', [video('clear', 0, 10, { values: { opacity: [0] } }), video('v', 0, 10, { start: 10 })]),
      track('low', 'video', [video('base', 0, 10, { sourceIn: 5, speed: 2 })]),
      track('snd', 'audio', [sound('s1', 0, 10)]),
    ]));
    const layers = renderPlan(s, 3);
    expect(layers.map((l) => l.clipId)).toEqual(['base', 'shape']);
    expect(layers[0]).toMatchObject({ kind: 'media', sourceFrame: 11, time: 0.1, trackId: 'low' });
    expect(layers[1].transform).toEqual({ x: 0, y: 0, scaleX: -1, scaleY: 1, rotation: 0, opacity: 1, crop: [0, 0, 0, 0] });
  });

  test('compound clips nest their plans with prefixed ids, and stop at 32 levels', () => {
    const inner = seq('inner', [track('it', 'video', [video('pic', 0, 100)])], { compound: true });
    const main = seq('main', [track('mt', 'video', [newCompoundClip({ id: 'cc', start: 10, duration: 20, sequenceId: 'inner', sourceIn: 5 })])]);
    const resolved = resolveCompounds(main, [main, inner]);
    const [layer] = renderPlan(resolved, 12);
    expect(layer.kind).toBe('compound');
    expect(mediaLayers([layer]).map((l) => [l.clipId, l.local])).toEqual([['cc/pic', 7]]);

    const chain: Sequence[] = [];
    for (let i = 0; i < 34; i += 1) {
      const next = i < 33 ? [newCompoundClip({ id: `c${i}`, start: 0, duration: 10, sequenceId: `s${i + 1}` })] : [video('leaf', 0, 10)];
      chain.push(seq(`s${i}`, [track(`t${i}`, 'video', next)], { compound: i > 0 }));
    }
    expect(renderPlan(resolveCompounds(chain[0], chain), 0)).toEqual([]);
    const shorter = chain.slice(1);
    expect(mediaLayers(renderPlan(resolveCompounds(shorter[0], shorter), 0))).toHaveLength(1);
  });

  test('a sequence that would show itself resolves to null', () => {
    const a = seq('a', [track('t', 'video', [newCompoundClip({ id: 'c', start: 0, duration: 10, sequenceId: 'a' })])]);
    const resolved = resolveCompounds(a, [a]);
    expect((resolved.tracks[0].clips[0] as { nested: unknown }).nested).toBeNull();
    expect(renderPlan(resolved, 0)).toEqual([]);
  });

  test('shaders used include nested sequences', () => {
    const inner = seq('inner', [track('it', 'video', [video('pic', 0, 100, { transitionIn: t('cut-iris-star-in-soft', 5) })])], { compound: true });
    const main = seq('main', [track('mt', 'video', [
      newCompoundClip({ id: 'cc', start: 0, duration: 20, sequenceId: 'inner', transitionOut: t('cut-doorway', 5) }),
      video('x', 20, 5, { transitionIn: t('dissolve', 2) }),
    ])]);
    expect([...shadersUsed(resolveCompounds(main, [main, inner]))].sort((x, y) => x - y)).toEqual([6, 39]);
  });
});

describe('video and sound plans', () => {
  const inner = seq('inner', [
    track('iv', 'video', [video('pic', 0, 100)]),
    track('ia', 'audio', [sound('voice', 0, 100, { values: { volume: [0.5] } })]),
  ], { compound: true });
  const main = seq('main', [
    track('mv', 'video', [newCompoundClip({ id: 'cc', start: 10, duration: 20, sequenceId: 'inner', sourceIn: 50, transitionIn: t('fade', 4) })], { hidden: true }),
    track('ma', 'audio', [sound('s1', 0, 10), sound('s2', 10, 10, { transitionIn: t('cut-dissolve', 4) }), sound('frozen', 20, 5, { freeze: true })]),
    track('mute', 'audio', [sound('quiet', 0, 5)], { muted: true }),
  ]);
  const resolved = resolveCompounds(main, [main, inner]);

  test('video spans skip hidden tracks and re-base nested clips', () => {
    const shown = resolveCompounds({ ...main, tracks: [{ ...main.tracks[0], hidden: false }] }, [main, inner]);
    const [span] = videoPlan(shown);
    expect(span).toMatchObject({ from: 10, to: 30, clip: { id: 'cc/pic', start: -40 } });
    expect(videoPlan(resolved)).toEqual([]);
  });

  test('a hidden compound clip is still heard; muted tracks and freeze frames are not', () => {
    const entries = soundPlan(resolved);
    expect(entries.map((e) => [e.clipId, e.from, e.to, e.via?.map((v) => v.clip.id)])).toEqual([
      ['s1', 0, 14, undefined],
      // Equal starts keep walk order: the compound's track comes first.
      ['cc/voice', 10, 30, ['cc']],
      ['s2', 10, 20, undefined],
    ]);
  });

  test('gains cross-fade cuts and multiply through compound clips', () => {
    const [s1, voice, s2] = soundPlan(resolved);
    expect(soundGain(s1, 5)).toBe(1);
    expect(soundGain(s1, 10)).toBeCloseTo(1 - 1 / 5, 12);
    expect(soundGain(s2, 10)).toBeCloseTo(1 / 5, 12);
    expect(soundGain(s1, 10) + soundGain(s2, 10)).toBeCloseTo(1, 12);
    expect(soundGain(voice, 10)).toBeCloseTo(0.5 * (1 / 5), 12);
    expect(soundGain(voice, 20)).toBeCloseTo(0.5, 12);
  });

  test('the sequence end counts every clip', () => {
    expect(sequenceEnd(main)).toBe(30);
    expect(sequenceEnd(seq('e', []))).toBe(0);
  });
});
