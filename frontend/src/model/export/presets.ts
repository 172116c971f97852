// What an export is for: the presets, the output frame of a sequence, bit rates and the size estimate, and the
// frame-time rules. Pure; the export dialog and the export engine share them.

import type { Fps, Sequence } from '../document/project';
import { soundSegments, type ResolvedSequence } from '../plan';
import type { OutputFrame } from '../render/resolution';

export interface ExportPreset {
  readonly id: string;
  readonly label: string;
  readonly shortSide: number;
  readonly videoBitrate: number;
  readonly audioBitrate: number;
  readonly aspect?: '9:16';
}

export const EXPORT_PRESETS: readonly ExportPreset[] = [
  { id: 'youtube', label: 'YouTube 1080p', shortSide: 1080, videoBitrate: 12000000, audioBitrate: 192000 },
  { id: 'shorts', label: 'Shorts 9:16', shortSide: 1080, videoBitrate: 12000000, audioBitrate: 192000, aspect: '9:16' },
  { id: 'whatsapp', label: 'WhatsApp 720p small', shortSide: 720, videoBitrate: 2500000, audioBitrate: 128000 },
  { id: '4k', label: '4K', shortSide: 2160, videoBitrate: 40000000, audioBitrate: 192000 },
];

export const EXPORT_SAMPLE_RATE = 48000;
export const EXPORT_CHANNELS = 2;
export const AAC_FRAME_SAMPLES = 1024;
export const KEY_FRAME_SECONDS = 2;
export const EXPORT_CHUNK_BYTES = 4194304;

export function presetById(id: string): ExportPreset {
  const preset = EXPORT_PRESETS.find((p) => p.id === id);
  if (preset === undefined) throw new Error(`no export preset "${id}"`);
  return preset;
}

export type { OutputFrame };

type Frame = Pick<Sequence, 'width' | 'height'>;

const even = (v: number) => Math.max(2, 2 * Math.round(v / 2));

export function fitsAspect(sequence: Frame, preset: ExportPreset): boolean {
  return preset.aspect !== '9:16' || sequence.width * 16 === sequence.height * 9;
}

export function outputFrame(sequence: Frame, preset: ExportPreset): OutputFrame {
  const short = Math.min(sequence.width, sequence.height);
  const r = Math.min(preset.shortSide, short);
  if (fitsAspect(sequence, preset)) {
    const s = r / short;
    const width = even(sequence.width * s);
    const height = even(sequence.height * s);
    return { width, height, x: 0, y: 0, scaleX: width / sequence.width, scaleY: height / sequence.height };
  }
  const width = even(r);
  const height = even((r * 16) / 9);
  const k = Math.min(width / sequence.width, height / sequence.height);
  return {
    width, height,
    x: Math.round((width - sequence.width * k) / 2),
    y: Math.round((height - sequence.height * k) / 2),
    scaleX: k, scaleY: k,
  };
}

export function outputSize(sequence: Frame, preset: ExportPreset): { width: number; height: number } {
  const { width, height } = outputFrame(sequence, preset);
  return { width, height };
}

export function videoBitrate(preset: ExportPreset, fps: number): number {
  return Math.round(preset.videoBitrate * Math.max(0.5, fps / 30));
}

export function estimatedBytes(seconds: number, preset: ExportPreset, fps: number): number {
  return ((videoBitrate(preset, fps) + preset.audioBitrate) / 8) * seconds * 1.1 + 1000000;
}

export function megabytesPerMinute(preset: ExportPreset, fps: number): number {
  return ((videoBitrate(preset, fps) + preset.audioBitrate) * 60) / 8 / 1000000;
}

export function hasSound(sequence: ResolvedSequence): boolean {
  return soundSegments(sequence).length > 0;
}

export function checkFrameRate(rate: Fps): void {
  const text = `${rate.numerator}/${rate.denominator}`;
  if (!Number.isInteger(rate.numerator) || !Number.isInteger(rate.denominator)) {
    throw new RangeError(`frame rate must be a ratio of integers, got ${text}`);
  }
  if (!(rate.numerator > 0) || !(rate.denominator > 0)) throw new RangeError(`frame rate must be positive, got ${text}`);
}

export function frameSeconds(frame: number, rate: Fps): number {
  checkFrameRate(rate);
  if (!Number.isInteger(frame) || frame < 0) throw new RangeError(`frame must be a whole number from 0, got ${frame}`);
  return (frame * rate.denominator) / rate.numerator;
}
