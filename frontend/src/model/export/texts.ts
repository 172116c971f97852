// The export dialog's and queue's texts: the summary line, the Shorts warning, stages, time left, the outcome of
// a finished export and what a failure left on the disk.

import type { Sequence } from '../document/project';
import { fitsAspect, megabytesPerMinute, outputSize, type ExportPreset } from './presets';

export type ExportStage = 'preparing' | 'measuring' | 'rendering' | 'waiting' | 'checking';

export const STAGE_TEXTS: Record<ExportStage, string> = {
  preparing: 'Getting ready',
  measuring: 'Measuring the loudness',
  rendering: 'Exporting',
  waiting: 'Waiting while the preview plays',
  checking: 'Checking the file',
};

export const EXPORT_DESCRIPTION = 'Pick where the video is going; Durira sets the size and the codec.';
export const FILE_NAME_HINT = 'You choose the folder next. Exports never leave this computer.';
export const ENCODER_TEXT = 'Encoder · Automatic: the graphics hardware\'s H.264 encoder where there is one, with AAC sound';
export const LOUDNESS_CHOICES = [
  { value: 'mixed', label: 'As mixed', explanation: 'The sound as you mixed it.' },
  {
    value: 'platform',
    label: '−14 LUFS for video sites',
    explanation: 'The whole mix brought to −14 LUFS, its peaks held under −1.5 dB, as video sites play it.',
  },
] as const;
export type Loudness = (typeof LOUDNESS_CHOICES)[number]['value'];
export const NOTIFY_TEXT = 'Tell me when it is done';
export const EMPTY_SEQUENCE = 'The timeline is empty: add a clip to export it.';
export const EMPTY_QUEUE = 'Exports wait here and run one at a time. Close this and keep editing while they run.';
export const MAX_FILE_NAME = 120;

/** "1920×1080 · 30 fps · H.264 · about 92 MB a minute" */
export function summaryLine(sequence: Pick<Sequence, 'width' | 'height' | 'fps'>, preset: ExportPreset): string {
  const { width, height } = outputSize(sequence, preset);
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  const rounded = Math.round(fps * 100) / 100;
  return `${width}×${height} · ${rounded} fps · H.264 · about ${Math.round(megabytesPerMinute(preset, fps))} MB a minute`;
}

function aspectText(sequence: Pick<Sequence, 'width' | 'height' | 'aspect'>): string {
  return sequence.aspect === 'custom' ? `${sequence.width}×${sequence.height}` : sequence.aspect;
}

/** The warning under the summary when a Short would get black bars; null when the sequence fits. */
export function shortsWarning(sequence: Pick<Sequence, 'width' | 'height' | 'aspect'>, preset: ExportPreset): string | null {
  if (fitsAspect(sequence, preset)) return null;
  const wider = sequence.width * 16 > sequence.height * 9;
  return `This sequence is ${aspectText(sequence)}, so the Short has black ${wider ? 'above and below' : 'at the sides'}. Make the sequence 9:16 for a full-screen Short.`;
}

export function timeLeftText(remaining: number | null): string | null {
  if (remaining === null || !Number.isFinite(remaining)) return null;
  if (remaining < 10) return 'a few seconds left';
  if (remaining < 60) return `about ${Math.round(remaining / 5) * 5} seconds left`;
  const m = Math.round(remaining / 60);
  if (m === 1) return 'about a minute left';
  if (m < 60) return `about ${m} minutes left`;
  return `about ${Math.floor(m / 60)} h ${m % 60} min left`;
}

export function sizeText(bytes: number): string {
  if (bytes < 1000000) return `${Math.max(1, Math.round(bytes / 1000))} KB`;
  if (bytes < 1000000000) return `${Math.round(bytes / 1000000)} MB`;
  return `${(bytes / 1000000000).toFixed(1)} GB`;
}

export function tookText(wallSeconds: number): string {
  const s = Math.max(1, Math.round(wallSeconds));
  return s < 60 ? `took ${s} s` : `took ${Math.floor(s / 60)} min ${s % 60} s`;
}

export function outcomeText(outcome: { bytes: number; wallSeconds: number }): string {
  return `${sizeText(outcome.bytes)} · ${tookText(outcome.wallSeconds)}`;
}

export function leftBehindText(leftBehind: boolean, path: string): string {
  return leftBehind ? `Durira could not remove what it had written: look in the folder of ${path}.` : 'Nothing was left on the disk.';
}

/** "the drive has 3.2 GB free and this export needs about 4.1 GB" */
export function freeSpaceRefusal(freeBytes: number, needed: number): string {
  const g = (b: number) => `${(b / 1000000000).toFixed(1)} GB`;
  return `the drive has ${g(freeBytes)} free and this export needs about ${g(needed)}`;
}
