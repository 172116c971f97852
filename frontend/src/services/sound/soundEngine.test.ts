import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { newMediaClip, type MediaClip } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { automation, gainPoints, placeChunk, type Cue, type SoundBuffer } from '../../model/sound/soundTime';
import { turnedWindow, type SoundSource } from './chunkReader';
import { NOT_STARTED, SoundEngine, SoundVoice } from './soundEngine';

const FPS = { numerator: 30, denominator: 1 };
const RATE = 48000;

class FakeBuffer implements SoundBuffer {
  readonly data: Float32Array[];
  constructor(
    readonly numberOfChannels: number,
    readonly length: number,
    readonly sampleRate: number,
  ) {
    this.data = Array.from({ length: numberOfChannels }, () => new Float32Array(length));
  }
  get duration(): number {
    return this.length / this.sampleRate;
  }
  getChannelData(c: number): Float32Array {
    return this.data[c];
  }
}

const clip = (fields: Partial<MediaClip> = {}) => newMediaClip({ id: 'c', start: 30, duration: 60, mediaId: 'm', stream: 'audio', ...fields });
const segmentOf = (c: MediaClip, extra: Partial<Omit<SoundEntry, 'clip'>> = {}): SoundEntry & { clip: MediaClip } => ({
  clipId: c.id, trackId: 't', mediaId: c.mediaId, clip: c, from: c.start, to: c.start + c.duration, cutIn: null, cutOut: null, ...extra,
});
const cue: Cue = { startFrame: 0, startTime: 10, rate: 1, fps: FPS };
const chunk = (timestamp: number, seconds: number) => ({ buffer: new FakeBuffer(1, seconds * RATE, RATE), timestamp, duration: seconds });

describe('placing chunks', () => {
  test.each([
    // what, clip, chunk timestamp and seconds, floor, expected placement [when, offset, duration, rate]
    ['a chunk at the clip start', {}, 0, 1, 0, [11, 0, 1, 1]],
    ['play from mid-clip skips up to the floor', {}, 0, 1, 45, [11.5, 0.5, 0.5, 1]],
    ['the source in shifts the chunk earlier', { sourceIn: 15 }, 0, 1, 0, [11, 0.5, 0.5, 1]],
    ['speed 2 plays faster and twice as much per frame', { speed: 2 }, 1, 1, 0, [11.5, 0, 1, 2]],
    ['reversed: the chunk end is heard first', { reversed: true }, 1, 1, 0, [11, 0, 1, 1]],
  ] as const)('%s', (_, fields, timestamp, seconds, floor, [when, offset, duration, rate]) => {
    const placed = placeChunk(chunk(timestamp, seconds), segmentOf(clip(fields)), 0, cue, floor)!;
    expect(placed.when).toBeCloseTo(when, 9);
    expect(placed.offset).toBeCloseTo(offset, 9);
    expect(placed.duration).toBeCloseTo(duration, 9);
    expect(placed.playbackRate).toBe(rate);
  });

  test('a chunk outside the segment, or before the floor, plays nothing', () => {
    expect(placeChunk(chunk(2, 1), segmentOf(clip()), 0, cue, 0)).toBeNull();
    expect(placeChunk(chunk(0, 1), segmentOf(clip()), 0, cue, 61)).toBeNull();
  });

  test('a stretched chunk is placed by its start frame at the cue rate', () => {
    const stretched = { ...chunk(1.5, 0.1), startFrame: 45 };
    const placed = placeChunk(stretched, segmentOf(clip({ speed: 2 })), 0, { ...cue, rate: 2 }, 0)!;
    expect([placed.when, placed.offset, placed.playbackRate, placed.reversed]).toEqual([10.75, 0, 2, false]);
    expect(placed.duration).toBeCloseTo(0.1, 12);
  });
});

describe('gain', () => {
  const ramp = clip({ start: 0, duration: 30, keyframes: { volume: [{ frame: 0, value: [0], easing: { type: 'linear' } }, { frame: 10, value: [1], easing: { type: 'linear' } }] } });

  test('only the corners of the gain stay as points', () => {
    expect(gainPoints(segmentOf(ramp), 0, 30)).toEqual([{ frame: 0, gain: 0 }, { frame: 10, gain: 1 }, { frame: 29, gain: 1 }]);
  });

  test('the curve is 1 before the first point, linear between points and held after the last', () => {
    const points = [{ frame: 1, gain: 0.5 }, { frame: 2, gain: 1 }, { frame: 3, gain: 0 }];
    const curve = automation(points, { ...cue, startTime: 0 }, 6, 60);
    expect([...curve]).toEqual([1, 1, 0.5, 0.75, 1, 0.5].map(Math.fround));
    expect([...automation(points, { ...cue, startTime: 0 }, 8, 60)].slice(6)).toEqual([0, 0]);
  });
});

test('a backwards window is the decoded sound of its span, turned round', async () => {
  // Source samples numbered by their index, in pieces of 10 at 100 Hz.
  const source: SoundSource<FakeBuffer> = {
    origin: 0,
    async *buffers(from, to) {
      for (let at = Math.floor(from * 10) / 10; at < to; at += 0.1) {
        const buffer = new FakeBuffer(1, 10, 100);
        buffer.data[0].forEach((_, i) => (buffer.data[0][i] = Math.round(at * 100) + i));
        yield { buffer, timestamp: at, duration: 0.1 };
      }
    },
    release() {},
  };
  const made = (await turnedWindow(source, 0.25, 0.5, (c, l, r) => new FakeBuffer(c, l, r)))!;
  expect([...made.buffer.data[0]]).toEqual(Array.from({ length: 25 }, (_, k) => 49 - k));
  expect([made.timestamp, made.duration]).toEqual([0.25, 0.25]);
});

// A context with a settable clock whose buffer sources record how they were started.
class FakeNode {
  connected: unknown[] = [];
  connect(to: unknown) {
    this.connected.push(to);
  }
  disconnect() {
    this.connected = [];
  }
}
class FakeParam {
  events: [string, number, number][] = [];
  setValueAtTime(v: number, t: number) {
    this.events.push(['set', v, t]);
  }
  linearRampToValueAtTime(v: number, t: number) {
    this.events.push(['ramp', v, t]);
  }
}
class FakeGain extends FakeNode {
  gain = new FakeParam();
}
const started: FakeSource[] = [];
class FakeSource extends FakeNode {
  onended: (() => void) | null = null;
  startedWith?: [number, number, number];
  stopped = false;
  constructor(
    readonly context: unknown,
    readonly options: { buffer: FakeBuffer; playbackRate: number },
  ) {
    super();
  }
  start(when: number, offset: number, duration: number) {
    this.startedWith = [when, offset, duration];
  }
  stop() {
    this.stopped = true;
  }
}

function fakeContext() {
  return {
    currentTime: 0,
    destination: new FakeNode(),
    state: 'running',
    createGain: () => new FakeGain(),
    createBuffer: (c: number, l: number, r: number) => new FakeBuffer(c, l, r),
  };
}

describe('the sound engine', () => {
  beforeEach(() => {
    started.length = 0;
    vi.stubGlobal('AudioBufferSourceNode', class extends FakeSource {
      constructor(context: unknown, options: { buffer: FakeBuffer; playbackRate: number }) {
        super(context, options);
        started.push(this);
      }
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  // A source of 1 s of sound in chunks of the given lengths (seconds), each starting where the last ended
  // plus the given jitter.
  const sourceOf = (pieces: number[], jitter = 0, release = () => {}): SoundSource<FakeBuffer> => ({
    origin: 0,
    async *buffers() {
      let at = 0;
      for (const seconds of pieces) {
        yield { buffer: new FakeBuffer(2, Math.round(seconds * RATE), RATE), timestamp: at + jitter, duration: seconds };
        at += seconds;
      }
    },
    release,
  });

  const engineWith = (source: SoundSource<FakeBuffer> | Promise<SoundSource<FakeBuffer>>, chainFactory: unknown = null) => {
    const context = fakeContext();
    const engine = new SoundEngine(context as unknown as AudioContext, {
      open: () => Promise.resolve(source) as never,
      chainFactory: chainFactory as never,
      interval: 1e6,
    });
    return { context, engine };
  };

  test('chunks within 1 ms of the last end join it exactly; a late chunk is cut at the current time', async () => {
    const { context, engine } = engineWith(sourceOf([0.25, 0.25, 0.25, 0.25], 0.0004));
    const segment = segmentOf(clip({ start: 0, duration: 30 }));
    await engine.prepare([segment], 0, FPS);
    engine.start({ startFrame: 0, startTime: 0.1, rate: 1, fps: FPS });
    await vi.waitFor(() => expect(started.length).toBe(4));
    const starts = started.map((s) => s.startedWith!);
    expect(starts[0][0]).toBeCloseTo(0.1004, 9);
    for (let i = 1; i < starts.length; i += 1) expect(starts[i][0]).toBe(starts[i - 1][0] + starts[i - 1][2]);

    engine.stop();
    started.length = 0;
    await engine.prepare([segment], 0, FPS);
    context.currentTime = 0.3;
    engine.start({ startFrame: 0, startTime: 0.1, rate: 1, fps: FPS });
    await vi.waitFor(() => expect(started.length).toBe(4));
    expect(started[0].startedWith![0]).toBe(0.3);
    expect(started[0].startedWith![1]).toBeCloseTo(0.2 - 0.0004, 9);
    expect(started.map((s) => s.startedWith![0] >= 0.3)).toEqual([true, true, true, true]);
  });

  test('a clip with tools gets one chain node and its gain is closed at its end; neutral clips get none', async () => {
    const made: unknown[] = [];
    const chainFactory = async (_: unknown, settings: unknown) => {
      made.push(settings);
      const node = new FakeNode();
      return { input: node, output: node, disconnect: () => node.disconnect() };
    };
    const { engine } = engineWith(sourceOf([1]), chainFactory);
    const plain = segmentOf(clip({ id: 'plain', start: 0 }));
    const tooled = segmentOf(clip({ id: 'tooled', start: 0, effects: [{ id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} }] }));
    await engine.prepare([plain, tooled], 0, FPS);
    engine.start({ startFrame: 0, startTime: 0, rate: 1, fps: FPS });
    expect(made).toEqual([{ enhance: true, equaliser: null, gain: 0 }]);
    const voice = engine.voices.get('tooled')!;
    expect(voice.entry).not.toBe(voice.gain);
    expect(engine.voices.get('plain')!.entry).toBe(engine.voices.get('plain')!.gain);
    expect((voice.gain.gain as unknown as FakeParam).events.at(-1)).toEqual(['set', 0, 2]);
  });

  test('a chain that cannot be made is told once and the clip plays without it', async () => {
    const told: unknown[] = [];
    const context = fakeContext();
    const engine = new SoundEngine(context as unknown as AudioContext, {
      open: async () => sourceOf([1]) as never,
      chainFactory: async () => {
        throw new Error('no worklet');
      },
      onFailure: (f) => told.push([f.clipId, f.what, (f.error as Error).message]),
      interval: 1e6,
    });
    const tooled = segmentOf(clip({ start: 0, effects: [{ id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} }] }));
    await engine.prepare([tooled], 0, FPS);
    await engine.prepare([tooled], 0, FPS);
    expect(told).toEqual([['c', 'chain', 'no worklet']]);
    expect(engine.voices.get('c')!.entry).toBe(engine.voices.get('c')!.gain);
  });

  test('stopping while a voice is still being opened leaves no voice and releases its source', async () => {
    let open!: (s: SoundSource<FakeBuffer>) => void;
    let released = 0;
    const { engine } = engineWith(new Promise((resolve) => (open = resolve)));
    const preparing = engine.prepare([segmentOf(clip({ start: 0 }))], 0, FPS);
    engine.stop();
    open(sourceOf([1], 0, () => (released += 1)));
    await preparing;
    expect([engine.playing, engine.scheduled, released, started.length]).toEqual([0, 0, 1, 0]);
  });

  test('a voice cannot be scheduled before it starts', () => {
    const { engine } = engineWith(sourceOf([1]));
    const voice = new SoundVoice(segmentOf(clip()), engine, sourceOf([1]) as never, null, FPS, 0);
    expect(() => voice.schedule(chunk(0, 1) as never)).toThrow(NOT_STARTED);
  });
});
