// The inspector's sound tools over the open project: each call opens a media library over the project's
// media, hears the clip through the offline mixer (beat marking reads a clip that plays straight from
// its decoded samples instead), and closes the library at the end, success or not.

import { AudioSampleSink, type AudioSample } from 'mediabunny';
import type { Fps, MediaClip } from '../../model/document/project';
import { soundPlan, type SoundEntry } from '../../model/plan/mediaPlan';
import type { ResolvedClip } from '../../model/plan/timeline';
import { BEAT_RATE, detectBeats, type BeatResult } from '../../model/sound/beats';
import type { DuckPoint } from '../../model/sound/ducking';
import type { LoudnessResult } from '../../model/sound/loudness';
import { MonoResampler } from '../../model/sound/monoResampler';
import { DEFAULT_CHAIN } from '../../model/sound/soundChain';
import { sourceTimeOf } from '../../model/sound/soundTime';
import { librarySoundOpener, type MediaLookup, type SoundOpener } from '../media/frameSources';
import { MediaLibrary, type Held, type OpenFile } from '../media/mediaLibrary';
import type { EditorProject } from '../project/editorProject';
import { mediaClipOf } from './chunkReader';
import { MixError, OfflineMixer, duckUnder, measureClip, renderSteps, wholeClipSegment, type StepOptions } from './offlineMixer';

export type ToolOptions = StepOptions;

export interface SoundToolsService {
  loudness(session: EditorProject, clip: MediaClip, trackId: string, options?: ToolOptions): Promise<LoudnessResult>;
  ducking(session: EditorProject, clipId: string, options?: ToolOptions): Promise<DuckPoint[]>;
  beats(session: EditorProject, clip: MediaClip, trackId: string, options?: ToolOptions): Promise<BeatResult>;
}

const DEFAULT_FPS: Fps = { numerator: 30, denominator: 1 };

const fpsOf = (session: EditorProject): Fps => session.sequence?.fps ?? DEFAULT_FPS;

const segmentOf = (clip: MediaClip, trackId: string): SoundEntry => wholeClipSegment({
  clipId: clip.id, trackId, mediaId: clip.mediaId, clip: clip as ResolvedClip, from: clip.start, to: clip.start + clip.duration, cutIn: null, cutOut: null,
});

async function withLibrary<T>(session: EditorProject, hear: (library: MediaLibrary, lookup: MediaLookup) => Promise<T>): Promise<T> {
  const library = new MediaLibrary(session.media);
  try {
    return await hear(library, (id) => session.project.media.find((m) => m.id === id));
  } finally {
    library.close();
  }
}

const withOpener = <T>(session: EditorProject, hear: (open: SoundOpener) => Promise<T>): Promise<T> =>
  withLibrary(session, (library, lookup) => hear(librarySoundOpener(library, lookup)));

/** The clip's sound as one mono channel at 22050 Hz, at unity gain and without its tools. */
export async function clipMono(segment: SoundEntry, fps: Fps, library: MediaLibrary, lookup: MediaLookup, options: ToolOptions = {}): Promise<Float32Array> {
  const clip = mediaClipOf(segment);
  if (!straight(clip)) return mixedMono(segment, fps, librarySoundOpener(library, lookup), options);
  const media = lookup(clip.mediaId);
  const length = Math.max(0, sampleOf(segment.to, fps) - sampleOf(segment.from, fps));
  if (media === undefined) return new Float32Array(length);
  let file: Held<OpenFile>;
  try {
    file = await library.file(media.path);
  } catch (error) {
    throw new MixError(segment.clipId, error);
  }
  try {
    const { audio, origin } = file.value;
    if (audio === null) return new Float32Array(length);
    const begin = sourceTimeOf(clip, origin, fps, segment.from);
    const end = sourceTimeOf(clip, origin, fps, segment.to);
    return await readMono(new AudioSampleSink(audio).samples(Math.max(0, begin), end), begin, end, length, options);
  } catch (error) {
    if (options.signal?.aborted === true) throw error;
    throw new MixError(segment.clipId, error);
  } finally {
    file.release();
  }
}

const sampleOf = (frame: number, fps: Fps) => Math.round((frame * BEAT_RATE * fps.denominator) / fps.numerator);

/** A clip that plays its media forwards at its own pace: its sound is the media's, read straight through. */
const straight = (clip: MediaClip): boolean => clip.curve === null && clip.speed === 1 && !clip.reversed && !clip.freeze;

/**
 * The decoded samples of source seconds [begin, end) as `length` mono samples at the detector's rate: the
 * channels averaged and taken to the rate in the page, without an audio context.
 */
async function readMono(samples: AsyncGenerator<AudioSample, void>, begin: number, end: number, length: number, options: ToolOptions): Promise<Float32Array> {
  let resampler: MonoResampler | null = null;
  let first = 0;
  let rate = 0;
  let pushed = 0;
  let told = 0;
  let mono = new Float32Array(0);
  let plane = new Float32Array(0);
  for await (const sample of samples) {
    try {
      options.signal?.throwIfAborted();
      const { numberOfFrames: frames, numberOfChannels: channels, timestamp } = sample;
      if (resampler === null) {
        [first, rate] = [timestamp, sample.sampleRate];
        resampler = new MonoResampler(rate, BEAT_RATE, (begin - first) * rate, length);
      }
      // Samples follow each other; a gap between two is silence, an overlap is heard once.
      const at = Math.round((timestamp - first) * rate);
      if (at > pushed) resampler.pushSilence(at - pushed);
      pushed = Math.max(pushed, at);
      const skip = pushed - at;
      if (skip >= frames) continue;
      if (mono.length < frames) [mono, plane] = [new Float32Array(frames), new Float32Array(frames)];
      sample.copyTo(mono, { planeIndex: 0, format: 'f32-planar' });
      for (let c = 1; c < channels; c += 1) {
        sample.copyTo(plane, { planeIndex: c, format: 'f32-planar' });
        for (let k = 0; k < frames; k += 1) mono[k] += plane[k];
      }
      if (channels > 1) for (let k = 0; k < frames; k += 1) mono[k] /= channels;
      resampler.push(mono.subarray(skip, frames));
      pushed += frames - skip;
      // Told in whole hundredths: each telling draws the inspector again.
      const share = Math.floor(Math.min(1, (timestamp + sample.duration - begin) / (end - begin)) * 100);
      if (share > told) options.onProgress?.((told = share) / 100);
    } finally {
      sample.close();
    }
  }
  return resampler === null ? new Float32Array(length) : resampler.finish();
}

/** The clip's sound through the offline mixer, for clips whose timing the mixer works out. */
async function mixedMono(segment: SoundEntry, fps: Fps, open: SoundOpener, options: ToolOptions): Promise<Float32Array> {
  const mixer = new OfflineMixer([segment], fps, open, { sampleRate: BEAT_RATE, channels: 1, unity: true, settingsOf: () => DEFAULT_CHAIN });
  const parts: Float32Array[] = [];
  await renderSteps(mixer, segment.from, segment.to, (buffer) => void parts.push(buffer.getChannelData(0).slice()), options);
  const joined = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

export const soundTools: SoundToolsService = {
  loudness: (session, clip, trackId, options = {}) => withOpener(session, (open) => measureClip(segmentOf(clip, trackId), fpsOf(session), open, options)),
  ducking: (session, clipId, options = {}) => withOpener(session, async (open) => {
    const sequence = session.sequence;
    if (sequence === undefined) return [];
    const segments = soundPlan(session.nested(sequence));
    const segment = segments.find((s) => s.clipId === clipId);
    return segment === undefined ? [] : duckUnder(segments, segment, sequence.fps, open, options);
  }),
  beats: (session, clip, trackId, options = {}) =>
    withLibrary(session, async (library, lookup) => detectBeats(await clipMono(segmentOf(clip, trackId), fpsOf(session), library, lookup, options))),
};
