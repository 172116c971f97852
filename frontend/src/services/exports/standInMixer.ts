// A plain offline mix for the export: each sound segment's decoded samples at normal speed, placed at their
// sequence time, scaled by the segment's gain frame by frame and summed. No speed changes and no sound chain.

import type { Fps, MediaClip } from '../../model/document/project';
import { segmentGain, type SoundEntry } from '../../model/plan';
import type { SoundOpener, SoundSegment } from '../media/frameSources';
import type { ContextMaker, ExportMixer } from './renderExport';

export function standInMixer(
  segments: readonly SoundEntry[],
  fps: Fps,
  open: SoundOpener,
  options: { sampleRate: number; makeContext?: ContextMaker },
): ExportMixer {
  const { sampleRate } = options;
  const channels = 2;
  const maker = options.makeContext?.(channels, 1, sampleRate) ?? new OfflineAudioContext(channels, 1, sampleRate);
  const opened = new Map<string, Promise<SoundSegment | null>>();
  const sampleOf = (frame: number) => Math.round((frame * sampleRate * fps.denominator) / fps.numerator);
  const frameSeconds = fps.denominator / fps.numerator;
  const buffer = (samples: number) => maker.createBuffer(channels, Math.max(1, samples), sampleRate);
  let closed = false;

  const add = async (out: AudioBuffer, segment: SoundEntry, from: number, to: number, start: number) => {
    const clip = segment.clip as MediaClip;
    let sound = opened.get(segment.clipId);
    if (sound === undefined) opened.set(segment.clipId, (sound = open(clip)));
    const source = await sound;
    if (source === null) return;
    const lo = Math.max(from, segment.from);
    const hi = Math.min(to, segment.to);
    if (lo >= hi) return;
    // Media seconds of a sequence frame, at normal speed from the clip's source-in point.
    const mediaAt = (frame: number) => source.origin + (clip.sourceIn + (frame - clip.start)) * frameSeconds;
    const targets = Array.from({ length: channels }, (_, c) => out.getChannelData(c));
    for await (const { buffer: decoded, timestamp } of source.buffers(mediaAt(lo), mediaAt(hi))) {
      const step = decoded.sampleRate / sampleRate;
      const inputs = Array.from({ length: channels }, (_, c) => decoded.getChannelData(Math.min(c, decoded.numberOfChannels - 1)));
      const first = Math.max(sampleOf(lo), sampleOf(clip.start) + Math.round((timestamp - mediaAt(clip.start)) * sampleRate));
      const last = Math.min(sampleOf(hi), first + Math.floor(decoded.length / step));
      for (let k = first; k < last; k += 1) {
        const frame = Math.floor(((k / sampleRate) * fps.numerator) / fps.denominator);
        const gain = segmentGain(segment, frame);
        const position = (k - sampleOf(clip.start)) / sampleRate - (timestamp - mediaAt(clip.start));
        const at = Math.min(decoded.length - 1, Math.max(0, Math.round(position * decoded.sampleRate)));
        for (let c = 0; c < channels; c += 1) targets[c][k - start] += inputs[c][at] * gain;
      }
    }
  };

  return {
    sampleRate,
    channels,
    buffer,
    render: async (from, to) => {
      if (closed) throw new Error('the mix has been closed');
      const start = sampleOf(from);
      const out = buffer(sampleOf(to) - start);
      for (const segment of segments) {
        if (segment.to > from && segment.from < to) await add(out, segment, from, to, start);
      }
      return out;
    },
    close: async () => {
      closed = true;
      for (const sound of opened.values()) (await sound.catch(() => null))?.release();
    },
  };
}
