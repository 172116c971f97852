import { describe, expect, test } from 'vitest';
import { cacheKeyOf } from './contentKey';
import {
  clipEnd, mediaFrames, newGeneratorClip, newMediaClip, newProject, newSequence, newShapeClip, sourceOut, sourceSpan, trackAccepts,
} from './project';
import { generatorClip, mediaClip } from './index';
import { isProjectRelativePath, validateProject } from './validate';

describe('factories', () => {
  test('a new project has one 1920 × 1080 sequence at 30 fps with Video 1 over Audio 1', () => {
    const project = newProject('p1');
    expect(project.schemaVersion).toBe(7);
    expect(project.name).toBe('Untitled');
    const [sequence] = project.sequences;
    expect(sequence).toMatchObject({ id: 'p1-sequence-1', width: 1920, height: 1080, fps: { numerator: 30, denominator: 1 } });
    expect(sequence.tracks.map((t) => [t.id, t.kind, t.name])).toEqual([
      ['p1-sequence-1-video-1', 'video', 'Video 1'],
      ['p1-sequence-1-audio-1', 'audio', 'Audio 1'],
    ]);
    expect(validateProject(project)).toEqual([]);
  });

  test('overrides win except the kind and the generator cache key', () => {
    const sequence = newSequence('s', { width: 1080, height: 1920, aspect: '9:16' });
    expect(validateProject(newProject('p', { sequences: [sequence] }))).toEqual([]);
    const shape = newShapeClip({ id: 'c', start: 0, duration: 5, kind: 'text', fill: 'red' } as never);
    expect(shape.kind).toBe('shape');
    expect(shape.fill).toBe('red');
    const scene = { studio: 'image' as const, payload: [1] };
    expect(newGeneratorClip({ id: 'g', start: 0, duration: 5, scene, cacheKey: 'stale' }).cacheKey).toBe(cacheKeyOf(scene));
    expect(generatorClip).toBe(newGeneratorClip);
    expect(mediaClip).toBe(newMediaClip);
    expect(newMediaClip({ id: 'm', start: 0, duration: 5, mediaId: 'x' }).keepPitch).toBe(true);
  });
});

describe('clip queries', () => {
  const clip = newMediaClip({ id: 'm', start: 10, duration: 20, mediaId: 'x', sourceIn: 5, speed: 1.5 });

  test('ends and source spans', () => {
    expect(clipEnd(clip)).toBe(30);
    expect(sourceSpan(clip)).toBe(30);
    expect(sourceOut(clip)).toBe(35);
    expect(sourceSpan({ ...clip, freeze: true })).toBe(0);
    expect(mediaFrames({ durationSeconds: 2 }, { numerator: 30000, denominator: 1001 })).toBeCloseTo(60000 / 1001, 9);
    expect(mediaFrames({ durationSeconds: null }, { numerator: 30, denominator: 1 })).toBe(Infinity);
  });

  test.each([
    ['video', { kind: 'media', stream: 'video' }, true],
    ['video', { kind: 'media', stream: 'audio' }, false],
    ['video', { kind: 'adjustment' }, true],
    ['audio', { kind: 'media', stream: 'audio' }, true],
    ['text', { kind: 'shape' }, true],
    ['text', { kind: 'caption' }, false],
    ['caption', { kind: 'caption' }, true],
    ['generator', { kind: 'compound' }, false],
  ] as const)('a %s track holding %o: %s', (kind, held, expected) => {
    expect(trackAccepts(kind, held)).toBe(expected);
  });

  test.each([
    ['media/a.mp4', true],
    ['media/sub dir/b..c.mp4', true],
    ['media//a.mp4', false],
    ['./media/a.mp4', false],
    ['media/./a.mp4', false],
    ['/media/a.mp4', false],
    ['C:/a.mp4', false],
    ['media\\a.mp4', false],
    ['https://host/a.mp4', false],
    ['media/', false],
    ['', false],
  ])('media path %s is valid: %s', (path, valid) => expect(isProjectRelativePath(path)).toBe(valid));
});
