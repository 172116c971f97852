// What the page and its export workers say to each other.

import type { MediaRef } from '../../../model/document/project';
import type { ResolvedSequence } from '../../../model/plan';
import type { OutputFrame } from '../../../model/render/resolution';
import type { ExportTimings } from '../renderExport';

/** The export a worker draws runs of, sent once. */
export interface RunJob {
  readonly sequence: ResolvedSequence;
  readonly media: readonly MediaRef[];
  readonly output: OutputFrame;
  readonly encoder: VideoEncoderConfig;
  /** Frames a key-frame group: a key frame starts each. */
  readonly groupFrames: number;
  /** The page's address: fonts and studio assets are fetched from its origin. */
  readonly base: string;
}

export type ToWorker =
  | { readonly type: 'job'; readonly job: RunJob }
  | { readonly type: 'run'; readonly from: number; readonly to: number }
  | { readonly type: 'bytes'; readonly id: number; readonly bytes?: Uint8Array; readonly size?: number; readonly error?: string };

/** One encoded frame; the first of an encoder's carries its decoder configuration. */
export interface RunChunk {
  readonly frame: number;
  readonly key: boolean;
  readonly data: Uint8Array;
  readonly config: VideoDecoderConfig | null;
}

export type FromWorker =
  | { readonly type: 'read'; readonly id: number; readonly path: string; readonly start: number; readonly end: number }
  | { readonly type: 'size'; readonly id: number; readonly path: string }
  | { readonly type: 'chunk'; readonly chunk: RunChunk }
  /** The run is drawn up to `to`; `device` when the frame at `to` needs the graphics device. */
  | { readonly type: 'ended'; readonly to: number; readonly device: boolean; readonly timings: ExportTimings }
  | { readonly type: 'failed'; readonly message: string }
  /** A generated clip of the run could not be drawn: the export fails with these texts. */
  | { readonly type: 'problems'; readonly texts: readonly string[] };
