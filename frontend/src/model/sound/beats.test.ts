import { describe, expect, it } from 'vitest';
import { newSequence, type Clip } from '../document/project';
import { BEAT_RATE, MAX_BPM, MIN_BPM, beatFrames, beatMarkerCommand, beatPeriod, detectBeats, lagRange } from './beats';

/** Short noise bursts every `interval` seconds, as a metronome would click. */
function clickTrack(bpm: number, seconds: number, offset = 0.1): Float32Array {
  const out = new Float32Array(Math.round(seconds * BEAT_RATE));
  let state = 12345;
  const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648) * 2 - 1;
  for (let at = offset; at < seconds; at += 60 / bpm) {
    const first = Math.round(at * BEAT_RATE);
    for (let i = 0; i < 400 && first + i < out.length; i++) out[first + i] = random() * Math.exp(-i / 80);
  }
  return out;
}

describe('beat detection', () => {
  it('covers 40 to 240 BPM with lags of 21 to 130 envelope frames', () => {
    expect([MIN_BPM, MAX_BPM]).toEqual([40, 240]);
    expect(lagRange()).toEqual({ shortest: 21, longest: 130 });
  });

  it.each([
    [120, 0.5],
    [90, 60 / 90],
    [150, 0.4],
  ])('finds %d BPM in a click track, beats one period apart within 10 ms', (bpm, period) => {
    const { bpm: found, beats } = detectBeats(clickTrack(bpm, 20));
    expect(Math.abs(found - bpm)).toBeLessThan(1);
    expect(beats.length).toBeGreaterThan(20 / period - 4);
    // Each beat lies on a click, all of them late or early by the same amount within 10 ms.
    const offsets = beats.map((time) => time - 0.1 - Math.round((time - 0.1) / period) * period);
    const middle = [...offsets].sort((a, b) => a - b)[Math.floor(offsets.length / 2)];
    expect(Math.abs(middle)).toBeLessThan(0.03);
    offsets.forEach((offset) => expect(Math.abs(offset - middle)).toBeLessThan(0.01));
    beats.slice(1).forEach((time, i) => expect(Math.round((time - beats[i]) / period)).toBe(1));
  });

  it.each([
    ['silence', new Float32Array(BEAT_RATE * 10)],
    ['a clip under three seconds', clickTrack(120, 2.9)],
    // Sound all through but only one onset: its autocorrelation stays under the 0.1 a tempo needs.
    ['a steady tone', Float32Array.from({ length: BEAT_RATE * 10 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * 440 * i) / BEAT_RATE))],
  ])('hears no tempo in %s', (_, samples) => {
    expect(detectBeats(samples)).toEqual({ bpm: 0, beats: [] });
  });

  it('takes the half lag when its autocorrelation is at least 0.9 of the chosen one', () => {
    // Pulses at 60 BPM with weaker pulses halfway: the half lag's autocorrelation grows with their strength.
    const rate = BEAT_RATE / 256;
    const periodOf = (strength: number) => {
      const envelope = new Float64Array(2000);
      for (let i = 0; i < envelope.length; i += 86) {
        envelope[i] = 1;
        if (i + 43 < envelope.length) envelope[i + 43] = strength;
      }
      return (60 * rate) / (beatPeriod(envelope) as number);
    };
    expect(periodOf(1)).toBeGreaterThan(110);
    expect(periodOf(0.2)).toBeLessThan(70);
  });
});

describe('beat markers', () => {
  const clip = {
    id: 'c1', duration: 100,
    markers: [
      { id: 'm1', frame: 3, label: 'Beat', colour: 'info' },
      { id: 'm2', frame: 5, label: 'Beat', colour: 'red' },
      { id: 'm3', frame: 7, label: 'Bar', colour: 'info' },
    ],
  } as unknown as Clip;

  it('keeps every beat or every fourth, once per frame, inside the clip', () => {
    expect(beatFrames([0, 0.01, 0.5, 1, 1.5, 2, 4], 1, 30, 100)).toEqual([0, 15, 30, 45, 60]);
    expect(beatFrames([0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4], 4, 30, 100)).toEqual([0, 60]);
  });

  it('replaces earlier beat and bar markers and leaves a user marker in another colour', () => {
    let n = 0;
    const command = beatMarkerCommand(newSequence('s').id, clip, [0, 60], 4, () => `new${++n}`);
    expect(command).toMatchObject({ type: 'batch', label: 'Mark the beats' });
    const commands = (command as unknown as { commands: { type: string; markerId?: string; marker?: unknown }[] }).commands;
    expect(commands.filter((c) => c.type === 'removeMarker').map((c) => c.markerId)).toEqual(['m1', 'm3']);
    expect(commands.filter((c) => c.type === 'addMarker').map((c) => c.marker)).toEqual([
      { id: 'new1', frame: 0, label: 'Bar', colour: 'info' },
      { id: 'new2', frame: 60, label: 'Bar', colour: 'info' },
    ]);
  });
});
