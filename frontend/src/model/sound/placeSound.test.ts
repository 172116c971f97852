import { describe, expect, it } from 'vitest';
import { newMediaClip, newSequence, newTrack, type MediaRef, type Sequence } from '../document/project';
import { placeSoundCommand } from './placeSound';

const media: MediaRef = { id: 'm', path: 'media/Whoosh.wav', kind: 'audio', durationSeconds: 0.9 };

function sequence(): Sequence {
  const busy = { ...newTrack('a1', 'audio', 'Audio 1'), clips: [newMediaClip({ id: 'c', start: 0, duration: 60, mediaId: 'x', stream: 'audio' })] };
  const locked = { ...newTrack('a2', 'audio', 'Audio 2'), locked: true };
  const open = newTrack('a3', 'audio', 'Audio 3');
  return newSequence('s', { tracks: [newTrack('v', 'video', 'Video 1'), busy, locked, open] });
}

describe('placing a sound clip', () => {
  let n = 0;
  const newId = () => `id${++n}`;

  it.each([
    ['the wanted track when it is free', 100, 'a1', 'a1'],
    ['the first free track when the wanted one is taken', 30, 'a1', 'a3'],
    ['the first free track, never a locked one', 30, 'a2', 'a3'],
  ])('uses %s', (_, start, trackId, expected) => {
    const placed = placeSoundCommand({ sequence: sequence(), media, start, trackId, newId });
    expect(placed.trackId).toBe(expected);
    expect(placed.command).toMatchObject({ type: 'insertClip', trackId: expected, clip: { start, duration: 27, stream: 'audio', mediaId: 'm' } });
  });

  it('adds a new audio track at the end in one batch when none is free', () => {
    const full = sequence();
    const taken = { ...full, tracks: full.tracks.filter((t) => t.id !== 'a3') };
    const placed = placeSoundCommand({ sequence: taken, media, start: -5, length: 10, newId });
    expect(placed.trackName).toBe('Audio 3');
    expect(placed.command).toMatchObject({
      type: 'batch', label: 'Add a sound',
      commands: [{ type: 'addTrack', index: 3, track: { kind: 'audio', name: 'Audio 3' } }, { type: 'insertClip', trackId: placed.trackId, clip: { start: 0, duration: 10 } }],
    });
  });
});
