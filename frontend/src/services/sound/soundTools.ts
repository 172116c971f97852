// The inspector's sound tools over the open project: each call opens a media library over the project's
// media, hears the clip through the offline mixer, and closes the library at the end, success or not.

import type { Fps, MediaClip } from '../../model/document/project';
import { soundPlan, type SoundEntry } from '../../model/plan/mediaPlan';
import type { ResolvedClip } from '../../model/plan/timeline';
import { BEAT_RATE, detectBeats, type BeatResult } from '../../model/sound/beats';
import type { DuckPoint } from '../../model/sound/ducking';
import type { LoudnessResult } from '../../model/sound/loudness';
import { DEFAULT_CHAIN } from '../../model/sound/soundChain';
import { librarySoundOpener, type SoundOpener } from '../media/frameSources';
import { MediaLibrary } from '../media/mediaLibrary';
import type { EditorProject } from '../project/editorProject';
import { OfflineMixer, duckUnder, measureClip, renderSteps, wholeClipSegment, type StepOptions } from './offlineMixer';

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

async function withOpener<T>(session: EditorProject, hear: (open: SoundOpener) => Promise<T>): Promise<T> {
  const library = new MediaLibrary(session.media);
  try {
    return await hear(librarySoundOpener(library, (id) => session.project.media.find((m) => m.id === id)));
  } finally {
    library.close();
  }
}

/** The clip's sound as one mono channel at 22050 Hz, at unity gain and without its tools. */
export async function clipMono(segment: SoundEntry, fps: Fps, open: SoundOpener, options: ToolOptions = {}): Promise<Float32Array> {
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
  beats: (session, clip, trackId, options = {}) => withOpener(session, async (open) => detectBeats(await clipMono(segmentOf(clip, trackId), fpsOf(session), open, options))),
};
