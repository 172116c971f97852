// Sound of PCM tracks turned into float samples in the page, straight from the container's packets: about a
// second of sound per buffer, without a decoder and without an audio sample and an audio buffer per packet.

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
