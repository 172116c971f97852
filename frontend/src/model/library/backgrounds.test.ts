import { describe, expect, it } from 'vitest';
import { newSequence, newShapeClip, newTrack } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { BACKGROUND_PRESETS, BACKGROUND_SHELVES, addBackgroundClip, backgroundEntries, backgroundPreset, isBackgroundEffect } from './backgrounds';

type Step = { track?: { name: string }; index?: number; clip?: { start: number; duration: number; name: string; effects: unknown[] } };
const steps = (command: EditCommand): Step[] => (command.type === 'batch' ? command.commands : [command]) as unknown as Step[];

const ids = () => {
  let n = 0;
  return () => `id-${(n += 1)}`;
};

describe('the background catalogue', () => {
  it('holds 373 backgrounds on 8 shelves in shelf order', () => {
    const counts = Object.fromEntries(BACKGROUND_SHELVES.map((s) => [s, BACKGROUND_PRESETS.filter((p) => p.shelf === s).length]));
    expect(counts).toEqual({ Colours: 22, Gradients: 54, Soft: 54, Light: 45, Patterns: 90, Retro: 45, Nature: 36, Particles: 27 });
    expect(BACKGROUND_PRESETS).toHaveLength(373);
    expect(new Set(BACKGROUND_PRESETS.map((p) => p.key)).size).toBe(373);
    const order = BACKGROUND_PRESETS.map((p) => BACKGROUND_SHELVES.indexOf(p.shelf));
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it('keeps dark-only effects to dark palettes and names entries by palette and effect', () => {
    expect(backgroundPreset('bg-aurora-peach')).toBeNull();
    expect(backgroundPreset('bg-aurora-midnight')).toMatchObject({ name: 'Midnight aurora', shelf: 'Light', kind: 'bg-aurora', moves: true });
    expect(backgroundPreset('bg-solid-coral')).toMatchObject({ params: { base: '#f7647c' }, moves: false });
    expect(backgroundPreset('bg-solid-off-white')?.name).toBe('Off-white');
    expect(backgroundPreset('bg-gradient-sky')?.words).toBe('gradient linear fade blend sky blue light day light bright');
  });

  it('searches every word and tells background effects apart', () => {
    const found = backgroundEntries('All', 'stars midnight');
    expect(found.map((p) => p.key)).toEqual(['bg-stars-midnight']);
    expect(backgroundEntries('Colours', 'plain').length).toBe(22);
    expect(isBackgroundEffect({ type: 'bg-stars' })).toBe(true);
    expect(isBackgroundEffect({ type: 'blur' })).toBe(false);
  });

  it('adds a background on a new track below the lowest picture track, then reuses a free one', () => {
    const preset = backgroundPreset('bg-aurora-midnight')!;
    const sequence = newSequence('s', {
      tracks: [{ ...newTrack('v1', 'video', 'Video 1'), clips: [newShapeClip({ id: 'c', start: 0, duration: 400 })] }, newTrack('a1', 'audio', 'Audio 1')],
    });
    const added = addBackgroundClip(sequence, preset, 30.4, ids());
    expect(added.command).toMatchObject({ type: 'batch', label: 'Add Midnight aurora' });
    const [track, clip] = steps(added.command);
    expect([track.track?.name, track.index]).toEqual(['Background', 1]);
    expect(clip.clip).toMatchObject({ start: 30, duration: 370, name: 'Midnight aurora', effects: [{ id: 'fx-1', type: 'bg-aurora', enabled: true }] });

    const withBackground = newSequence('s', {
      tracks: [newTrack('v1', 'video', 'Video 1'), { ...newTrack('b', 'video', 'Background'), clips: [newShapeClip({ id: 'old', start: 0, duration: 10 })] }],
    });
    const reused = addBackgroundClip(withBackground, preset, 20, ids());
    expect(reused.trackId).toBe('b');
    const taken = addBackgroundClip(withBackground, preset, 5, ids());
    expect(taken.trackId).not.toBe('b');
    expect(steps(taken.command)[0].track?.name).toBe('Background 2');
  });
});
