// What the preview panel holds of the preview engine, the page-wide "preview plays" flag that background
// work waits on, and the lite-mode badge's texts.

import { Emitter } from '../../base/lifecycle';
import type { MediaRef } from '../../model/document/project';
import type { ResolvedSequence } from '../../model/plan';
import type { Point } from '../../model/preview/canvas';
import type { MediaHost } from '../project/projectHost';
import type { Player, PlayerStatus } from './player';

export const LITE_BADGE = 'Lite';
export const LITE_TITLE = 'Lite mode: the preview draws at half resolution on this computer';
export const cannotStart = (reason: string) => `The preview cannot start: ${reason}`;

export interface DrawnLayer {
  readonly clipId: string;
  readonly quad: readonly [Point, Point, Point, Point];
}

export interface PreviewEngine {
  readonly canvas: HTMLCanvasElement;
  readonly player: Player;
  readonly lite: boolean;
  readonly graphics: string;
  layers(): DrawnLayer[];
  onDraw(listener: () => void): () => void;
  pictureShape(clipId: string): { width: number; height: number; rotation: number } | null;
  resize(width: number, height: number): void;
  setViewport(width: number, height: number): void;
  prepareCuts(sequence: ResolvedSequence): void;
  destroy(): void;
}

export interface PreviewEngineOptions {
  readonly sequence: ResolvedSequence;
  readonly media: MediaHost;
  readonly lookup: (mediaId: string) => MediaRef | undefined;
  readonly pictures: (media: MediaRef) => string | null;
  readonly lite: boolean;
  readonly onFrame?: (frame: number) => void;
  readonly onState?: (status: PlayerStatus) => void;
  readonly onProblem?: (text: string) => void;
}

export type PreviewEngineFactory = (options: PreviewEngineOptions) => Promise<PreviewEngine>;

/** Loads the engine's chunk on first use. */
export const loadPreviewEngine: PreviewEngineFactory = async (options) => (await import('./createPreviewEngine')).createPreviewEngine(options);

class PreviewPlaying {
  private value = false;
  private readonly changed = new Emitter();

  playing(): boolean {
    return this.value;
  }

  onChange(listener: () => void): () => void {
    return this.changed.event(listener);
  }

  set(playing: boolean): void {
    if (playing === this.value) return;
    this.value = playing;
    this.changed.fire();
  }
}

/** Whether the preview plays now; the media cache, proxies and conversions wait while it does. */
export const previewPlaying = new PreviewPlaying();
