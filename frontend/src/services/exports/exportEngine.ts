// The export engine: one run turns a sequence into a checked MP4 in the native staged file of its target. It owns
// one renderer and one media library for the run, pauses while the preview plays, and reads the file back.

import type { ExportTarget } from '../ipc/commands';
import type { MediaLookup } from '../media/frameSources';
import { libraryPlayerMedia, librarySoundOpener } from '../media/frameSources';
import { MediaLibrary } from '../media/mediaLibrary';
import type { MediaReader } from '../project/projectHost';
import { estimatedBytes, outputFrame, outputSize, presetById, videoBitrate, type OutputFrame } from '../../model/export/presets';
import { freeSpaceRefusal, type ExportStage, type Loudness } from '../../model/export/texts';
import { sequenceEnd, videoSpans, type ResolvedSequence } from '../../model/plan';
import type { MediaClip, MediaRef } from '../../model/document/project';
import type { WorkerMaker } from './runs/runPool';
import type { RunsReport } from './runs/parallelExport';
import type { ExportHost } from './exportHost';
import { ExportRefusal, canEncodeAt, exportMp4, type MuxResult } from './exportMp4';
import type { DrawnBy } from '../render/compositor';
import type { ExportMixer, ExportProgress, ExportRenderer, ExportTimings, MixerMaker } from './renderExport';
import { verificationFailure, verifyMp4 } from './verifyMp4';

export const CANCELLED = 'cancelled';
export const WAIT_STEP_MS = 200;

export class DeviceLost extends Error {
  constructor(reason: string) {
    super(`the graphics device was lost (${reason}); export again`);
    this.name = 'DeviceLost';
  }
}

export interface ExportOutcome {
  readonly seconds: number;
  readonly wallSeconds: number;
  readonly speed: number;
  readonly bytes: number;
  readonly width: number;
  readonly height: number;
  readonly videoCodec: string | null;
  readonly timings: ExportTimings;
  /** Which device drew the frames, and how many were composed on the processor. */
  readonly drawnBy?: DrawnBy | null;
  /** The workers' part when runs were drawn in parallel. */
  readonly runs?: RunsReport | null;
}

export interface RunContext {
  readonly media: MediaReader;
  readonly lookup: MediaLookup;
  readonly isPlaying: () => boolean;
}

export interface RunOptions {
  readonly sequence: ResolvedSequence;
  readonly presetId: string;
  readonly loudness: Loudness;
  readonly target: ExportTarget;
  readonly host: ExportHost;
  readonly context: RunContext;
  readonly signal: AbortSignal;
  readonly onStage: (stage: Exclude<ExportStage, 'preparing'>) => void;
  readonly onProgress: (progress: ExportProgress) => void;
}

export interface RendererOptions {
  readonly width: number;
  readonly height: number;
  readonly resolution: number;
  readonly output: OutputFrame;
  readonly canvas: HTMLCanvasElement;
}

/** The pieces a run is made of: how its renderer and its mixers are made, and its workers when it has any. */
export interface EngineParts {
  createRenderer(options: RendererOptions): Promise<ExportRenderer>;
  mixer: MixerMaker;
  /** Workers that draw runs of frames on the processor when the graphics device is a software one. */
  workers?: { readonly spawn: WorkerMaker; readonly count: number; readonly stallMs?: number };
}

/** The media records the sequence's pictures come from. */
function mediaOf(sequence: ResolvedSequence, lookup: MediaLookup): MediaRef[] {
  const ids = new Set(videoSpans(sequence).map((span) => (span.clip as MediaClip).mediaId));
  if (sequence.background.kind === 'image') ids.add(sequence.background.mediaId);
  return [...ids].flatMap((id) => lookup(id) ?? []);
}

export interface ExportEngine {
  canExport(sequence: ResolvedSequence, presetId: string): Promise<boolean>;
  run(options: RunOptions): Promise<ExportOutcome>;
}

/**
 * Settles with the first of: the signal aborting ("cancelled"), the device being lost, the promise itself. A value
 * that arrives after the guard settled goes to `late`.
 */
function guarded<T>(promise: Promise<T>, signal: AbortSignal, lost: Promise<string> | null, late?: (value: T) => void): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    const settle = (then: () => void) => {
      if (settled) return;
      settled = true;
      signal.removeEventListener('abort', onAbort);
      then();
    };
    const onAbort = () => settle(() => reject(new Error(CANCELLED)));
    if (signal.aborted) onAbort();
    else signal.addEventListener('abort', onAbort);
    lost?.then((reason) => settle(() => reject(new DeviceLost(reason))), () => {});
    promise.then(
      (value) => {
        if (settled) late?.(value);
        else settle(() => resolve(value));
      },
      (error: unknown) => settle(() => reject(error)),
    );
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function exportEngine(parts: EngineParts): ExportEngine {
  return {
    canExport: async (sequence, presetId) => {
      const preset = presetById(presetId);
      const fps = sequence.fps.numerator / sequence.fps.denominator;
      const { width, height } = outputSize(sequence, preset);
      return canEncodeAt(width, height, videoBitrate(preset, fps));
    },
    run: async (options) => {
      const { sequence, target, host, context, signal, onStage } = options;
      const preset = presetById(options.presetId);
      const fps = sequence.fps.numerator / sequence.fps.denominator;
      const estimate = estimatedBytes(sequenceEnd(sequence) / fps, preset, fps);
      if (target.freeBytes !== null && estimate > target.freeBytes) throw new ExportRefusal(freeSpaceRefusal(target.freeBytes, estimate));

      const made = parts.createRenderer({
        width: sequence.width,
        height: sequence.height,
        resolution: 1,
        output: outputFrame(sequence, preset),
        canvas: document.createElement('canvas'),
      });
      const renderer = await guarded(made, signal, null, (late) => late.destroy());
      const inner = new AbortController();
      const onAbort = () => inner.abort();
      signal.addEventListener('abort', onAbort);
      if (signal.aborted) inner.abort();
      const lost = renderer.lost;
      lost.then(() => inner.abort(), () => {});
      const library = new MediaLibrary(context.media);
      try {
        onStage('rendering');
        const mux: MuxResult = await guarded(
          exportMp4({
            sequence,
            preset,
            media: libraryPlayerMedia(library, context.lookup),
            sound: librarySoundOpener(library, context.lookup),
            mixer: parts.mixer,
            renderer,
            parallel: parts.workers === undefined ? undefined : {
              spawn: parts.workers.spawn, workers: parts.workers.count, stallMs: parts.workers.stallMs, reader: context.media, media: mediaOf(sequence, context.lookup),
            },
            write: (position, bytes) => host.write(target.id, position, bytes),
            signal: inner.signal,
            loudness: options.loudness,
            onProgress: options.onProgress,
            onMeasure: (f) => {
              onStage(f < 1 ? 'measuring' : 'rendering');
              options.onProgress({ frame: Math.round(f * 1000), frames: 1000, seconds: 0, remaining: null });
            },
            yieldTo: async () => {
              if (!context.isPlaying()) return;
              onStage('waiting');
              while (context.isPlaying() && !inner.signal.aborted) await sleep(WAIT_STEP_MS);
              onStage('rendering');
            },
          }),
          signal,
          lost,
        );
        onStage('checking');
        await host.finish(target.id);
        const reader: MediaReader = { size: () => host.size(target.id), read: (_name, start, end) => host.read(target.id, start, end) };
        const failure = verificationFailure(await guarded(verifyMp4(reader, target.fileName, mux), signal, lost));
        if (failure !== null) throw new Error(failure);
        return {
          seconds: mux.seconds,
          wallSeconds: mux.wallSeconds,
          speed: mux.speed,
          bytes: mux.bytes,
          width: mux.width,
          height: mux.height,
          videoCodec: mux.videoCodec,
          timings: mux.timings,
          drawnBy: mux.drawnBy,
          runs: mux.runs,
        };
      } finally {
        signal.removeEventListener('abort', onAbort);
        inner.abort();
        renderer.destroy();
        library.close();
      }
    },
  };
}

export type { ExportMixer };
