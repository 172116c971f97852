import { describe, expect, it } from 'vitest';
import { newSequence, type MediaRef } from '../document/project';
import { addStockCommand, credit, fillScale, mergeResults, shapeOf, stockFileName, type StockItem } from './stockPanel';

const clip = (provider: StockItem['provider'], clipId: string, duration = 10, photographer?: string): StockItem => ({
  provider, clipId, duration, width: 1920, height: 1080, attribution: photographer === undefined ? {} : { photographer },
});

describe('stock panel rules', () => {
  it('interleaves the lists, skips repeats and keeps clips of 3 to 20 seconds', () => {
    const pexels = [clip('pexels', '1'), clip('pexels', '2', 22), clip('pexels', '3'), clip('pexels', '1'), clip('pexels', '4', 3)];
    const pixabay = [clip('pixabay', '1'), clip('pixabay', '2', 2.5), clip('pixabay', '3', 20)];
    expect(mergeResults([pexels, pixabay]).map((c) => `${c.provider}-${c.clipId}`)).toEqual([
      'pexels-1', 'pixabay-1', 'pexels-3', 'pixabay-3', 'pexels-4',
    ]);
    expect(mergeResults([[], pixabay]).map((c) => c.clipId)).toEqual(['1', '3']);
  });

  it.each([
    [{ width: 1920, height: 1080 }, 'landscape'],
    [{ width: 1080, height: 1920 }, 'portrait'],
    [{ width: 1080, height: 1080 }, 'square'],
    [null, 'landscape'],
  ] as const)('a sequence of %j searches %s clips', (sequence, shape) => {
    expect(shapeOf(sequence)).toBe(shape);
  });

  it('credits the maker on the provider, or the provider alone', () => {
    expect(credit(clip('pexels', '1', 5, 'Ana Ruiz'))).toBe('Ana Ruiz on Pexels');
    expect(credit(clip('pixabay', '1', 5, '  '))).toBe('Pixabay');
    expect(stockFileName(clip('pixabay', '77'))).toBe('pixabay-77.mp4');
  });

  it('scales a clip of another shape to fill the frame', () => {
    expect(fillScale(1080, 1920, { width: 1920, height: 1080 })).toBeCloseTo(3.16, 2);
    expect(fillScale(3840, 2160, { width: 1920, height: 1080 })).toBe(1);
    expect(fillScale(1920, 1080, { width: 1080, height: 1080 })).toBeCloseTo(1.78, 2);
  });

  it('puts the clip beneath every picture, on a new background track, for its whole length', () => {
    const sequence = newSequence('s');
    const media: MediaRef = { id: 'm1', path: 'media/pexels-1-abc.mp4', kind: 'video', durationSeconds: 8 } as MediaRef;
    let n = 0;
    const added = addStockCommand(sequence, media, 45, { width: 1080, height: 1920 }, 'Ana on Pexels', () => `id${++n}`);
    expect(added.command).toMatchObject({
      type: 'batch',
      label: 'Add Stock: Ana on Pexels',
      commands: [
        { type: 'addTrack', index: 1, track: { kind: 'video', name: 'Background' } },
        { type: 'insertClip', clip: { id: 'id1', start: 45, duration: 240, mediaId: 'm1', stream: 'video', name: 'Stock: Ana on Pexels' } },
      ],
    });
    const scale = (added.command as unknown as { commands: { clip?: { values: { scale?: number[] } } }[] }).commands[1].clip!.values.scale!;
    expect(scale[0]).toBeCloseTo(3.16, 2);
    expect(scale[1]).toBe(scale[0]);
  });
});
