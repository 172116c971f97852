import { ALL_FORMATS, BufferSource, Input } from 'mediabunny';
import { describe, expect, it } from 'vitest';
import { pcmBytes, wavHeader } from './madeMedia';
import { PCM_BUFFER_SECONDS, SpareBuffers, deinterleave, findWaveData, pcmBuffers, waveBuffers, type PcmFormat } from './pcmSound';
import type { WrappedAudioBuffer } from 'mediabunny';

/** A plain stand-in for the page's audio buffer. */
const makeBuffer = (channels: number, length: number, sampleRate: number) => {
  const data = Array.from({ length: channels }, () => new Float32Array(length));
  return { numberOfChannels: channels, length, sampleRate, duration: length / sampleRate, getChannelData: (c: number) => data[c] } as unknown as AudioBuffer;
};

function wav(channels: Float32Array[], rate: number, bits: number): Uint8Array {
  const frames = channels[0].length;
  const header = wavHeader(channels.length, rate, bits, frames);
  const body = pcmBytes(channels, bits, 0, frames);
  const out = new Uint8Array(header.length + body.length);
  out.set(header);
  out.set(body, header.length);
  return out;
}

const ramp = (frames: number, scale: number, phase: number) => Float32Array.from({ length: frames }, (_, i) => scale * Math.sin(i / 7 + phase));

describe('deinterleaving PCM', () => {
  it.each<[PcmFormat, number[], number[][]]>([
    ['pcm-s16', [0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xff, 0xff], [[-1, 1 / 32768], [32767 / 32768, -1 / 32768]]],
    ['pcm-s24', [0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x01, 0x00, 0x00, 0xff, 0xff, 0xff], [[-1, 1 / 8388608], [8388607 / 8388608, -1 / 8388608]]],
    ['pcm-s32', [0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00], [[-1, -1 / 2147483648], [0.5, 0]]],
    ['pcm-u8', [0, 255, 128, 64], [[-1, 0], [127 / 128, -0.5]]],
  ])('%s into planar floats at full scale', (format, bytes, expected) => {
    const out = [new Float32Array(3), new Float32Array(3)];
    expect(deinterleave(format, Uint8Array.from(bytes), out, 1)).toBe(2);
    expect(out.map((c) => [...c])).toEqual(expected.map((c) => [0, ...c.map(Math.fround)]));
  });

  it('pcm-f32 as it stands, from a view that does not start its buffer', () => {
    const floats = Float32Array.from([0.25, -0.75, 1.5, 1e-30]);
    const bytes = new Uint8Array(floats.byteLength + 3);
    bytes.set(new Uint8Array(floats.buffer), 3);
    const out = [new Float32Array(2), new Float32Array(2)];
    deinterleave('pcm-f32', bytes.subarray(3), out, 0);
    expect(out.map((c) => [...c])).toEqual([[0.25, 1.5], [-0.75, Math.fround(1e-30)]]);
  });
});

describe('reading a PCM track', () => {
  it.each([16, 24])('hands out a %i-bit file whole in buffers of about a second that follow each other', async (bits) => {
    const rate = 8000;
    const channels = [ramp(3 * rate + 1234, 0.8, 0), ramp(3 * rate + 1234, 0.5, 1)];
    const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(wav(channels, rate, bits)) });
    const track = (await input.getPrimaryAudioTrack())!;
    const buffers: WrappedAudioBuffer[] = [];
    for await (const b of pcmBuffers(track, 0, Infinity, makeBuffer)) buffers.push(b);
    let at = 0;
    for (const { buffer, timestamp, duration } of buffers) {
      expect(timestamp).toBeCloseTo(at / rate, 9);
      expect(duration).toBe(buffer.length / rate);
      expect(buffer.length).toBeLessThanOrEqual(PCM_BUFFER_SECONDS * rate + 2048);
      at += buffer.length;
    }
    expect(at).toBe(channels[0].length);
    const scale = 2 ** (bits - 1);
    const got = [0, 1].map((c) => Float32Array.from(buffers.flatMap((b) => [...b.buffer.getChannelData(c)])));
    const wanted = channels.map((c) => Float32Array.from(c, (x) => Math.floor(x * scale + 0.5) / scale));
    expect(got).toEqual(wanted);
  });

  it('starts at the packet holding the start and stops before the first packet at or after the end', async () => {
    const rate = 8000;
    const channels = [ramp(4 * rate, 0.5, 0)];
    const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(wav(channels, rate, 16)) });
    const track = (await input.getPrimaryAudioTrack())!;
    const buffers: WrappedAudioBuffer[] = [];
    for await (const b of pcmBuffers(track, 1.3, 2.1, makeBuffer)) buffers.push(b);
    const first = buffers[0];
    const last = buffers[buffers.length - 1];
    expect(first.timestamp).toBeLessThanOrEqual(1.3);
    expect(first.timestamp + first.duration).toBeGreaterThan(1.3);
    expect(last.timestamp + last.duration).toBeGreaterThanOrEqual(2.1);
    expect(last.timestamp + last.duration - 2.1).toBeLessThan(2048 / rate);
    const start = Math.round(first.timestamp * rate);
    expect(first.buffer.getChannelData(0)[5]).toBe(Math.fround(Math.floor(channels[0][start + 5] * 32768 + 0.5) / 32768));
  });

  it('refuses a track that is not PCM it reads', async () => {
    const track = { codec: 'aac' } as never;
    await expect(pcmBuffers(track, 0, 1, makeBuffer).next()).rejects.toThrow('aac is not a PCM format read here');
  });
});

/** A WAVE file with `extra` chunks between its format and its samples; `claimed` overrides the data size. */
function wavWith(channels: Float32Array[], rate: number, extra: [string, number][], claimed?: number): Uint8Array {
  const plain = wav(channels, rate, 16);
  const chunks = extra.map(([id, length]) => {
    const chunk = new Uint8Array(8 + length + (length & 1));
    for (let i = 0; i < 4; i++) chunk[i] = id.charCodeAt(i);
    new DataView(chunk.buffer).setUint32(4, length, true);
    return chunk;
  });
  const added = chunks.reduce((n, c) => n + c.length, 0);
  const out = new Uint8Array(plain.length + added);
  out.set(plain.subarray(0, 36));
  let at = 36;
  for (const c of chunks) out.set(c, (at += c.length) - c.length);
  out.set(plain.subarray(36), at);
  const view = new DataView(out.buffer);
  if (claimed !== undefined) view.setUint32(at + 4, claimed, true);
  view.setUint32(4, claimed === undefined ? out.length - 8 : at + 8 + claimed - 8, true);
  return out;
}

const readerOf = (bytes: Uint8Array) => {
  const reads: [number, number][] = [];
  const read = async (start: number, end: number) => {
    reads.push([start, end]);
    return bytes.slice(start, Math.min(end, bytes.length));
  };
  return { read, reads };
};

async function collect(buffers: AsyncGenerator<WrappedAudioBuffer, void>) {
  const out: WrappedAudioBuffer[] = [];
  for await (const b of buffers) out.push(b);
  return out;
}

const samples = (buffers: WrappedAudioBuffer[], c: number) => Float32Array.from(buffers.flatMap((b) => [...b.buffer.getChannelData(c)]));

describe("reading a WAVE file's samples straight", () => {
  const rate = 8000;
  const channels = [ramp(3 * rate + 777, 0.8, 0), ramp(3 * rate + 777, 0.5, 1)];
  it.each<[string, [string, number][], number | undefined, number]>([
    ['right after its format', [], undefined, 3 * rate + 777],
    ['after a chunk of odd length that ends past the first header read', [['LIST', 5001]], undefined, 3 * rate + 777],
    ['cut short of the length it claims', [['junk', 4]], 4 * 4 * rate, 3 * rate + 777],
  ])('finds the samples %s and hands out what the packets hold', async (_, extra, claimed, frames) => {
    const bytes = wavWith(channels, rate, extra, claimed);
    const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(bytes) });
    const track = (await input.getPrimaryAudioTrack())!;
    const { read } = readerOf(bytes);
    const wave = { ...(await findWaveData(track, bytes.length, read))!, read };
    expect(wave).toMatchObject({ format: 'pcm-s16', channels: 2, sampleRate: rate, frames, offset: bytes.length - frames * 4 });
    const straight = await collect(waveBuffers(wave, 0, Infinity, makeBuffer));
    const packets = await collect(pcmBuffers(track, 0, Infinity, makeBuffer));
    for (const c of [0, 1]) expect(samples(straight, c)).toEqual(samples(packets, c));
    expect(straight.map((b) => b.buffer.length)).toEqual([rate, rate, rate, 777]);
    expect(straight.map((b) => b.timestamp)).toEqual([0, 1, 2, 3]);
  });

  it('starts at the frame holding the start, ends at the end, and asks for the next second before handing one out', async () => {
    const bytes = wav(channels, rate, 16);
    const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(bytes) });
    const track = (await input.getPrimaryAudioTrack())!;
    const { read, reads } = readerOf(bytes);
    const wave = { ...(await findWaveData(track, bytes.length, read))!, read };
    reads.length = 0;
    const buffers = waveBuffers(wave, 1.30001, 2.5, makeBuffer);
    const first = (await buffers.next()).value as WrappedAudioBuffer;
    expect(reads).toEqual([[44 + 10400 * 4, 44 + 18400 * 4], [44 + 18400 * 4, 44 + 20000 * 4]]);
    const rest = await collect(buffers);
    expect([first, ...rest].map((b) => [b.timestamp, b.buffer.length])).toEqual([[1.3, 8000], [2.3, 1600]]);
    expect(first.buffer.getChannelData(1)[3]).toBe(Math.fround(Math.floor(channels[1][10403] * 32768 + 0.5) / 32768));
  });

  it('leaves to the packets a file it does not read the way the container library does', async () => {
    const track = (duration: number) => ({ codec: 'pcm-s16', numberOfChannels: 2, sampleRate: rate, computeDuration: async () => duration }) as never;
    const plain = wav(channels, rate, 16);
    const edited = (edit: (view: DataView, bytes: Uint8Array) => void) => {
      const bytes = plain.slice();
      edit(new DataView(bytes.buffer), bytes);
      return bytes;
    };
    const cases: [string, Uint8Array, number][] = [
      ['RF64', edited((_, b) => b.set([0x52, 0x46, 0x36, 0x34], 0)), 3 + 777 / rate],
      ['frames padded past their samples', edited((v) => v.setUint16(32, 6, true)), 3 + 777 / rate],
      ['samples before their format', edited((_, b) => b.set([0x64, 0x61, 0x74, 0x61], 12)), 3 + 777 / rate],
      ['a length the library reads otherwise', plain, 3],
    ];
    for (const [name, bytes, duration] of cases) expect(await findWaveData(track(duration), bytes.length, readerOf(bytes).read), name).toBeNull();
    expect(await findWaveData({ codec: 'aac' } as never, plain.length, readerOf(plain).read)).toBeNull();
  });
});

describe('spare buffers', () => {
  it('hands a buffer given back out again only at its shape, and holds the last few', () => {
    const spare = new SpareBuffers(makeBuffer);
    const a = spare.make(2, 100, 48000);
    spare.keep(a);
    expect(spare.make(2, 99, 48000)).not.toBe(a);
    expect(spare.make(1, 100, 48000)).not.toBe(a);
    expect(spare.make(2, 100, 48000)).toBe(a);
    expect(spare.make(2, 100, 48000)).not.toBe(a);
    spare.keep(a);
    for (let i = 0; i < SpareBuffers.KEPT; i++) spare.keep(makeBuffer(1, 5, 8000));
    expect(spare.make(2, 100, 48000)).not.toBe(a);
  });
});
