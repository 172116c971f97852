import { describe, expect, it } from 'vitest';
import type { MediaProbe } from '../project/mediaProbe';
import type { Peaks } from '../project/projectHost';
import type { BusySignal } from './conversionQueue';
import { MediaCache } from './mediaCache';
import { PeaksBuilder, type FrameMaker, type PeaksMeasurer } from './mediaMakers';

const probeOf = (kind: MediaProbe['kind'] = 'video'): MediaProbe => ({
  kind, durationSeconds: 60, width: 320, height: 240, fps: 25, videoCodec: 'avc', audioCodec: 'aac', hasAudio: true,
});

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

interface FakeBitmap {
  readonly jpeg: string;
  closed: boolean;
  close(): void;
}

function setup({ stored = {} as Record<string, Peaks>, storedFrames = {} as Record<string, string>, failFrames = false } = {}) {
  const log: string[] = [];
  const probes = new Map<string, MediaProbe>();
  let busyNow = false;
  const busyListeners = new Set<() => void>();
  const busy: BusySignal = { now: () => busyNow, onChange: (l) => (busyListeners.add(l), () => busyListeners.delete(l)) };
  const setBusy = (value: boolean) => {
    busyNow = value;
    for (const l of [...busyListeners]) l();
  };
  let clock = 0;
  const pieces = { count: 3, onPiece: (_index: number) => {} };
  const measure: PeaksMeasurer = async (_reader, path, _probe, pacing) => {
    for (let i = 0; i < pieces.count; i++) {
      log.push(`measure ${path} ${i}`);
      clock += 5;
      pieces.onPiece(i);
      await pacing.pause();
    }
    if (path.includes('broken')) throw new Error('cannot decode');
    return path.includes('silent') ? null : { perSecond: 100, data: new Uint8Array([1, 2]) };
  };
  const maker: FrameMaker = async function* (_reader, path, _probe, times, height) {
    log.push(`make ${path} ${[...times].sort((a, b) => a - b).join(',')} @${height}`);
    if (failFrames) throw new Error('no frames');
    for (const ms of times) if (ms % 1000 !== 999) yield { ms, jpeg: new TextEncoder().encode(`jpeg ${ms}`) };
  };
  const bitmaps: FakeBitmap[] = [];
  const cache = new MediaCache({
    media: {
      size: async () => 0,
      read: async () => new Uint8Array(),
      peaks: async (path) => (log.push(`read peaks ${path}`), stored[path] ?? null),
      putPeaks: async (path) => void log.push(`put peaks ${path}`),
      frame: async (path, ms, height) => {
        const text = storedFrames[`${ms}|${height}|${path}`];
        return text === undefined ? null : new TextEncoder().encode(text);
      },
      putFrame: async (path, ms) => void log.push(`put frame ${path} ${ms}`),
    },
    probe: (path) => probes.get(path),
    busy,
    ensureThumbnail: async (path) => void log.push(`thumb ${path}`),
    measurePeaks: measure,
    makeFrames: maker,
    decodeJpeg: async (jpeg) => {
      const bitmap: FakeBitmap = { jpeg: new TextDecoder().decode(jpeg), closed: false, close: () => (bitmap.closed = true) };
      bitmaps.push(bitmap);
      return bitmap as unknown as ImageBitmap;
    },
    breather: () => Promise.resolve(),
    schedule: (run) => run(),
    clock: () => clock,
  });
  return { cache, log, probes, setBusy, bitmaps, pieces };
}

describe('MediaCache priorities and records', () => {
  it('works the newest foreground request first, then the background in list order', async () => {
    const { cache, log, probes } = setup();
    for (const p of ['media/a.mp4', 'media/b.mp4', 'media/c.wav']) probes.set(p, probeOf());
    cache.background(['media/a.mp4', 'media/b.mp4']);
    cache.wantPeaks('media/c.wav');
    await settle();
    expect(log.filter((l) => !l.startsWith('measure') || l.endsWith(' 0'))).toEqual([
      'read peaks media/c.wav', 'measure media/c.wav 0', 'put peaks media/c.wav',
      'thumb media/a.mp4',
      'read peaks media/a.mp4', 'measure media/a.mp4 0', 'put peaks media/a.mp4',
      'thumb media/b.mp4',
      'read peaks media/b.mp4', 'measure media/b.mp4 0', 'put peaks media/b.mp4',
    ]);
    expect(cache.peaks('media/c.wav')).toEqual({ perSecond: 100, data: new Uint8Array([1, 2]) });
  });

  it('stored peaks and frames are read back without decoding or storing anything', async () => {
    const stored = { 'media/a.mp4': { perSecond: 25, data: new Uint8Array([3, 4]) } };
    const { cache, log, probes, bitmaps } = setup({ stored, storedFrames: { '1000|80|media/a.mp4': 'stored 1000' } });
    probes.set('media/a.mp4', probeOf());
    cache.wantPeaks('media/a.mp4');
    cache.wantFrames('media/a.mp4', [1000.4, 999.6]);
    await settle();
    expect(log).toEqual(['read peaks media/a.mp4']);
    expect(cache.peaks('media/a.mp4')).toEqual(stored['media/a.mp4']);
    expect(bitmaps.map((b) => b.jpeg)).toEqual(['stored 1000']);
    expect(cache.frame('media/a.mp4', 1000)).toBe(bitmaps[0]);
  });

  it('a file without sound, or whose sound fails, gets null peaks once and is not measured again', async () => {
    const { cache, log, probes } = setup();
    probes.set('media/silent.mp4', probeOf());
    probes.set('media/broken.mp4', probeOf());
    cache.wantPeaks('media/silent.mp4');
    cache.wantPeaks('media/broken.mp4');
    await settle();
    cache.wantPeaks('media/silent.mp4');
    cache.wantPeaks('media/broken.mp4');
    cache.background(['media/silent.mp4', 'media/broken.mp4']);
    await settle();
    expect([cache.peaks('media/silent.mp4'), cache.peaks('media/broken.mp4')]).toEqual([null, null]);
    expect(log.filter((l) => l.endsWith(' 0'))).toEqual(['measure media/broken.mp4 0', 'measure media/silent.mp4 0']);
    expect(log.some((l) => l.startsWith('put peaks'))).toBe(false);
  });

  it('a file waiting for its record is parked and made after the record arrives, without a new request', async () => {
    const { cache, log, probes } = setup();
    cache.background(['media/c.mkv']);
    cache.wantFrames('media/c.mkv', [0, 500]);
    await settle();
    expect(log).toEqual(['read peaks media/c.mkv']);
    probes.set('media/c.mkv', probeOf());
    cache.probesChanged();
    await settle();
    expect(log.slice(1).filter((l) => !l.startsWith('measure'))).toEqual([
      'make media/c.mkv 0,500 @80', 'put frame media/c.mkv 0', 'put frame media/c.mkv 500',
      'thumb media/c.mkv', 'read peaks media/c.mkv', 'put peaks media/c.mkv',
    ]);
  });
});

describe('MediaCache filmstrip frames', () => {
  it('takes 48 times a pass, newest requests first, and never asks again for a time that could not be made', async () => {
    const { cache, log, probes } = setup();
    probes.set('media/a.mp4', probeOf());
    cache.wantFrames('media/a.mp4', Array.from({ length: 50 }, (_, i) => i * 1000));
    cache.wantFrames('media/a.mp4', [999, 60000]);
    await settle();
    const makes = log.filter((l) => l.startsWith('make'));
    expect(makes).toHaveLength(2);
    expect(makes[0]).toMatch(/^make media\/a\.mp4 0,999,1000,.*,45000,60000 @80$/);
    expect(makes[1]).toBe('make media/a.mp4 46000,47000,48000,49000 @80');
    cache.wantFrames('media/a.mp4', [999, 1000]);
    await settle();
    expect(log.filter((l) => l.startsWith('make'))).toHaveLength(2);
    expect(cache.frame('media/a.mp4', 999)).toBeUndefined();
  });

  it('holds at most 300 decoded frames, dropping the least recently used; asking again refreshes one', async () => {
    const { cache, probes, bitmaps } = setup();
    probes.set('media/a.mp4', probeOf());
    cache.wantFrames('media/a.mp4', Array.from({ length: 300 }, (_, i) => i * 10));
    await settle();
    cache.wantFrames('media/a.mp4', [0]);
    cache.wantFrames('media/a.mp4', [5000]);
    await settle();
    expect(cache.heldFrames).toBe(300);
    expect(cache.frame('media/a.mp4', 0)).toBeDefined();
    expect(cache.frame('media/a.mp4', 10)).toBeUndefined();
    expect(bitmaps.find((b) => b.jpeg === 'jpeg 10')?.closed).toBe(true);
  });

  it('a failed frames job stops later requests for that file and height only', async () => {
    const { cache, log, probes } = setup({ failFrames: true });
    probes.set('media/a.mp4', probeOf());
    cache.wantFrames('media/a.mp4', [0]);
    await settle();
    cache.wantFrames('media/a.mp4', [1000]);
    cache.wantFrames('media/a.mp4', [1000], 40);
    await settle();
    expect(log).toEqual(['make media/a.mp4 0 @80', 'make media/a.mp4 1000 @40']);
  });
});

describe('MediaCache pacing', () => {
  it('decodes nothing while busy, and playback during measuring stops it at its next piece until it pauses', async () => {
    const { cache, log, probes, setBusy, pieces } = setup();
    pieces.count = 6;
    probes.set('media/a.wav', probeOf('audio'));
    setBusy(true);
    cache.wantPeaks('media/a.wav');
    await settle();
    expect(log).toEqual(['read peaks media/a.wav']);
    // Playback starts during the third piece: the measuring waits at its pause.
    pieces.onPiece = (i) => {
      if (i === 2) setBusy(true);
    };
    setBusy(false);
    await settle();
    expect(log.slice(1)).toEqual(['measure media/a.wav 0', 'measure media/a.wav 1', 'measure media/a.wav 2']);
    setBusy(false);
    await settle();
    expect(log.filter((l) => l.startsWith('measure'))).toEqual(Array.from({ length: 6 }, (_, i) => `measure media/a.wav ${i}`));
    expect(log.at(-1)).toBe('put peaks media/a.wav');
  });

  it('stop closes the held frames, wakes a waiting job and ignores later requests', async () => {
    const { cache, log, probes, setBusy, bitmaps } = setup();
    probes.set('media/a.mp4', probeOf());
    cache.wantFrames('media/a.mp4', [0, 1000]);
    await settle();
    setBusy(true);
    cache.wantPeaks('media/a.mp4');
    await settle();
    cache.stop();
    setBusy(false);
    cache.wantFrames('media/a.mp4', [2000]);
    cache.background(['media/a.mp4']);
    await settle();
    expect(bitmaps.map((b) => b.closed)).toEqual([true, true]);
    expect(log.filter((l) => l.startsWith('measure') || l.includes('2000') || l.startsWith('thumb'))).toEqual([]);
    expect(cache.heldFrames).toBe(0);
  });
});

describe('PeaksBuilder', () => {
  it('keeps the lowest and highest value over all channels per window, never above or below 0', () => {
    const builder = new PeaksBuilder(0.03);
    expect([builder.perSecond, builder.windows]).toEqual([100, 3]);
    // 1000 samples a second: 10 samples a window.
    const left = Float32Array.from({ length: 25 }, (_, k) => (k < 10 ? 0.5 : k < 20 ? -0.25 : 0.1));
    const right = Float32Array.from({ length: 25 }, (_, k) => (k === 3 ? -1 : 0.2));
    builder.add([left, right], 25, 1000, 0);
    builder.add([Float32Array.of(0.9), Float32Array.of(0)], 1, 1000, -0.02);
    builder.add([Float32Array.of(0.9), Float32Array.of(0)], 1, 1000, 0.5);
    const { data } = builder.finish();
    expect([...data]).toEqual([1, 192, 96, 153, 128, 153]);
  });
});
