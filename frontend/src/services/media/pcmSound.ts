// Sound of PCM tracks turned into float samples in the page, without a decoder: about a second of sound per
// buffer, straight from a WAVE file's sample data, or from the container's packets for other files.

import { EncodedPacketSink, type EncodedPacket, type InputAudioTrack, type WrappedAudioBuffer } from 'mediabunny';

/** Seconds of sound each buffer holds at most (a packet is never split). */
export const PCM_BUFFER_SECONDS = 1;

export type PcmFormat = 'pcm-s16' | 'pcm-s24' | 'pcm-s32' | 'pcm-f32' | 'pcm-u8';

const BYTES: Readonly<Record<PcmFormat, number>> = { 'pcm-s16': 2, 'pcm-s24': 3, 'pcm-s32': 4, 'pcm-f32': 4, 'pcm-u8': 1 };

export function isPcmFormat(codec: string | null): codec is PcmFormat {
  return codec !== null && Object.hasOwn(BYTES, codec);
}

export type AudioBufferMaker = (channels: number, length: number, sampleRate: number) => AudioBuffer;

const newAudioBuffer: AudioBufferMaker = (numberOfChannels, length, sampleRate) => new AudioBuffer({ numberOfChannels, length, sampleRate });

/**
 * Buffers given back to be filled again: a fresh audio buffer's memory costs more to make and first write than
 * the samples cost to convert. Holds the last `SpareBuffers.KEPT`; a buffer is reused only at the same shape.
 */
export class SpareBuffers {
  static readonly KEPT = 4;
  private readonly kept: AudioBuffer[] = [];

  constructor(private readonly fresh: AudioBufferMaker = newAudioBuffer) {}

  readonly make: AudioBufferMaker = (channels, length, sampleRate) => {
    const at = this.kept.findIndex((b) => b.numberOfChannels === channels && b.length === length && b.sampleRate === sampleRate);
    return at < 0 ? this.fresh(channels, length, sampleRate) : this.kept.splice(at, 1)[0];
  };

  readonly keep = (buffer: AudioBuffer): void => {
    if (this.kept.includes(buffer)) return;
    if (this.kept.length >= SpareBuffers.KEPT) this.kept.shift();
    this.kept.push(buffer);
  };
}

/**
 * Writes the interleaved little-endian samples of `bytes` into the planar channels from frame `at`, as floats
 * in [-1, 1): integers divided by their full scale, as a decoder gives them.
 */
export function deinterleave(format: PcmFormat, bytes: Uint8Array, out: readonly Float32Array[], at: number): number {
  const channels = out.length;
  const frames = Math.floor(bytes.length / (BYTES[format] * channels));
  for (let c = 0; c < channels; c += 1) {
    const data = out[c];
    switch (format) {
      case 'pcm-s16':
        for (let f = 0, o = 2 * c; f < frames; f += 1, o += 2 * channels) data[at + f] = (((bytes[o] | (bytes[o + 1] << 8)) << 16) >> 16) / 32768;
        break;
      case 'pcm-s24':
        for (let f = 0, o = 3 * c; f < frames; f += 1, o += 3 * channels) data[at + f] = (((bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16)) << 8) >> 8) / 8388608;
        break;
      case 'pcm-s32':
        for (let f = 0, o = 4 * c; f < frames; f += 1, o += 4 * channels) data[at + f] = (bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) | (bytes[o + 3] << 24)) / 2147483648;
        break;
      case 'pcm-f32': {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        for (let f = 0, o = 4 * c; f < frames; f += 1, o += 4 * channels) data[at + f] = view.getFloat32(o, true);
        break;
      }
      case 'pcm-u8':
        for (let f = 0, o = c; f < frames; f += 1, o += channels) data[at + f] = (bytes[o] - 128) / 128;
        break;
    }
  }
  return frames;
}

/**
 * The sound of [from, to) of a PCM track as audio buffers of up to `PCM_BUFFER_SECONDS`, from the packet that
 * holds `from` to the last one starting before `to`. Time stamps run on by the samples handed out, and follow
 * the packets again where they jump, as the decoder's do.
 */
export async function* pcmBuffers(track: InputAudioTrack, from: number, to: number, makeBuffer: AudioBufferMaker = newAudioBuffer): AsyncGenerator<WrappedAudioBuffer, void> {
  const format = track.codec;
  if (!isPcmFormat(format)) throw new Error(`${String(format)} is not a PCM format read here`);
  const { numberOfChannels: channels, sampleRate } = track;
  const frameBytes = BYTES[format] * channels;
  const sink = new EncodedPacketSink(track);
  const first = (await sink.getPacket(from)) ?? (await sink.getFirstPacket());
  if (first === null) return;
  const packets = sink.packets(first);
  let pending: EncodedPacket[] = [];
  let pendingFrames = 0;
  let clock: number | null = null;
  const flush = (): WrappedAudioBuffer => {
    const buffer = makeBuffer(channels, pendingFrames, sampleRate);
    const out = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
    let at = 0;
    for (const packet of pending) at += deinterleave(format, packet.data, out, at);
    const timestamp = clock!;
    clock = timestamp + pendingFrames / sampleRate;
    pending = [];
    pendingFrames = 0;
    return { buffer, timestamp, duration: buffer.length / sampleRate };
  };
  try {
    for await (const packet of packets) {
      if (packet.timestamp >= to) break;
      const frames = Math.floor(packet.data.length / frameBytes);
      if (frames === 0) continue;
      const expected = clock === null ? null : clock + pendingFrames / sampleRate;
      if (expected === null || Math.abs(packet.timestamp - expected) >= frames / sampleRate) {
        if (pendingFrames > 0) yield flush();
        clock = packet.timestamp;
      }
      pending.push(packet);
      pendingFrames += frames;
      if (pendingFrames >= PCM_BUFFER_SECONDS * sampleRate) yield flush();
    }
    if (pendingFrames > 0) yield flush();
  } finally {
    await packets.return();
  }
}

/** Where a RIFF WAVE file keeps its interleaved samples. */
export interface WaveLayout {
  readonly format: PcmFormat;
  readonly channels: number;
  readonly sampleRate: number;
  /** The file offset of the first sample frame, and the whole frames from there that the file holds. */
  readonly offset: number;
  readonly frames: number;
}

export type ByteReader = (start: number, end: number) => Promise<Uint8Array>;

/** A WAVE file's samples and how to read them. */
export interface WaveData extends WaveLayout {
  /** The bytes of [start, end), read at once and never changed (they may be a view into what is held). */
  readonly read: ByteReader;
}

/** Chunks looked through for the sample data before giving up. */
const WAVE_CHUNKS = 64;
const HEADER_BYTES = 4096;

const fourCc = (bytes: Uint8Array, at: number) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
const u32 = (bytes: Uint8Array, at: number) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

/**
 * The sample data of a RIFF WAVE file of `size` bytes whose track the container library reads as `track`;
 * null for anything else (RF64, padded frames, a layout the library reads otherwise), which is read by packets.
 */
export async function findWaveData(track: InputAudioTrack, size: number, read: ByteReader): Promise<WaveLayout | null> {
  const format = track.codec;
  if (!isPcmFormat(format)) return null;
  const { numberOfChannels: channels, sampleRate } = track;
  const frameBytes = BYTES[format] * channels;
  const header = await read(0, Math.min(size, HEADER_BYTES));
  if (header.length < 12 || fourCc(header, 0) !== 'RIFF' || fourCc(header, 8) !== 'WAVE') return null;
  const bytesAt = async (at: number, count: number) => (at + count <= header.length ? header.subarray(at, at + count) : read(at, at + count));
  let sawFormat = false;
  for (let at = 12, chunk = 0; at + 8 <= size && chunk < WAVE_CHUNKS; chunk += 1) {
    const head = await bytesAt(at, 8);
    if (head.length < 8) return null;
    const id = fourCc(head, 0);
    const length = u32(head, 4);
    if (id === 'fmt ') {
      const body = await bytesAt(at + 8, 16);
      if (body.length < 16 || (body[12] | (body[13] << 8)) !== frameBytes) return null;
      sawFormat = true;
    } else if (id === 'data') {
      if (!sawFormat) return null;
      const offset = at + 8;
      const held = length === 0 || length === 0xffffffff ? size - offset : Math.min(length, size - offset);
      const frames = Math.floor(held / frameBytes);
      // The library's own reading must agree, or its packets are the ones to follow.
      if (Math.abs(frames / sampleRate - (await track.computeDuration())) > 0.001) return null;
      return { format, channels, sampleRate, offset, frames };
    }
    at += 8 + length + (length & 1);
  }
  return null;
}

/**
 * The sound of [from, to) of a WAVE file's samples as audio buffers of up to `PCM_BUFFER_SECONDS`, from the
 * frame at or before `from`; each read of the file is under way while the buffer before it is filled.
 */
export async function* waveBuffers(wave: WaveData, from: number, to: number, makeBuffer: AudioBufferMaker = newAudioBuffer): AsyncGenerator<WrappedAudioBuffer, void> {
  const { format, channels, sampleRate, offset, frames } = wave;
  const frameBytes = BYTES[format] * channels;
  const step = Math.max(1, Math.round(PCM_BUFFER_SECONDS * sampleRate));
  let at = Math.min(frames, Math.max(0, Math.floor(from * sampleRate + 1e-6)));
  const end = Math.min(frames, Math.max(at, Math.ceil(to * sampleRate - 1e-6)));
  const readFrom = (first: number) => wave.read(offset + first * frameBytes, offset + Math.min(end, first + step) * frameBytes);
  let next: Promise<Uint8Array> | null = at < end ? readFrom(at) : null;
  try {
    while (next !== null) {
      const bytes = await next;
      const count = Math.floor(bytes.length / frameBytes);
      next = null;
      if (count === 0) return;
      const first = at;
      at += count;
      if (at < end) next = readFrom(at);
      const buffer = makeBuffer(channels, count, sampleRate);
      deinterleave(format, bytes.subarray(0, count * frameBytes), Array.from({ length: channels }, (_, c) => buffer.getChannelData(c)), 0);
      yield { buffer, timestamp: first / sampleRate, duration: count / sampleRate };
    }
  } finally {
    next?.catch(() => {});
  }
}
