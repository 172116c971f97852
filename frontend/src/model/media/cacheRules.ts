// The rules of the media cache and the proxy maker that need no browser: record keys, peak rates and
// their byte encoding, filmstrip times, proxy sizes and budgets, and the texts of the media list.

import type { MediaProbe } from './importDecision';

export type CacheJobKind = 'peaks' | 'thumb' | 'frames';

export const FILMSTRIP_HEIGHT = 80;
export const FRAME_BUDGET = 300;
export const FRAMES_PER_PASS = 48;
export const MAX_PEAK_WINDOWS = 1048576;
export const MAX_PEAKS_PER_SECOND = 100;
export const PROXY_SHORT_SIDE = 720;
export const PROXY_KEYFRAME_SECONDS = 1;
export const PROXY_CHUNK_BYTES = 262144;

/** Kind, height (0 for peaks and thumbnails) and path. */
export const jobKey = (kind: CacheJobKind, height: number, path: string) => `${kind}|${height}|${path}`;
/** The time in whole milliseconds, the height and the path. */
export const frameKey = (ms: number, height: number, path: string) => `${ms}|${height}|${path}`;

/** Windows a second and the window count of a sound of the given length. */
export function peakRate(lengthSeconds: number): { perSecond: number; windows: number } {
  const perSecond = lengthSeconds <= 0
    ? MAX_PEAKS_PER_SECOND
    : Math.max(1, Math.min(MAX_PEAKS_PER_SECOND, Math.floor(MAX_PEAK_WINDOWS / lengthSeconds)));
  const windows = Math.max(1, Math.min(MAX_PEAK_WINDOWS, Math.ceil(lengthSeconds * perSecond)));
  return { perSecond, windows };
}

export const encodePeak = (value: number) => Math.round(Math.min(1, Math.max(-1, value)) * 127) + 128;
export const decodePeak = (byte: number) => (byte - 128) / 127;

/** Whole milliseconds, none below 0, each once, ascending. */
export function filmstripTimes(times: readonly number[]): number[] {
  return [...new Set(times.map((t) => Math.max(0, Math.round(t))))].sort((a, b) => a - b);
}

/** Even sides, at least 2, the short side brought down to 720 and never up. */
export function proxySize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PROXY_SHORT_SIDE / Math.min(width, height));
  const side = (n: number) => Math.max(2, 2 * Math.floor((n * scale) / 2 + 0.000001));
  return { width: side(width), height: side(height) };
}

/** 0.09 bits a pixel a frame, at most 60 frames a second counted. */
export const proxyBitrate = (width: number, height: number, frameRate: number) =>
  Math.round(width * height * Math.min(frameRate, 60) * 0.09);

/** A video whose short side is above 1080 pixels, or above 720 in lite mode. */
export function wantsProxy(probe: MediaProbe | undefined, lite: boolean): boolean {
  if (probe === undefined || probe.kind !== 'video' || probe.width === null || probe.height === null) return false;
  return Math.min(probe.width, probe.height) > (lite ? 720 : 1080);
}

/** The last component with a final "-" and 12 hexadecimal digits before the extension taken out. */
export function displayName(path: string): string {
  const last = path.split('/').at(-1) ?? path;
  return last.replace(/-[0-9a-f]{12}(\.[^.]*)?$/, (_whole, extension: string | undefined) => extension ?? '');
}

/** Minutes and two-digit seconds, with the hours in front from one hour on. */
export function lengthText(seconds: number): string {
  const total = Math.round(seconds);
  const two = (n: number) => String(n).padStart(2, '0');
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  return hours > 0 ? `${hours}:${two(minutes)}:${two(total % 60)}` : `${minutes}:${two(total % 60)}`;
}

const KIND_LABELS = { video: 'Video', audio: 'Sound', image: 'Picture' } as const;

/** The kind's label, the length (none for pictures) and the size, joined with " · ". */
export function mediaFacts(kind: 'video' | 'audio' | 'image', durationSeconds: number | null, probe: MediaProbe | undefined): string {
  const parts: string[] = [KIND_LABELS[kind]];
  if (kind !== 'image' && durationSeconds !== null && Number.isFinite(durationSeconds)) parts.push(lengthText(durationSeconds));
  if (probe?.width != null && probe.height != null) parts.push(`${probe.width}×${probe.height}`);
  return parts.join(' · ');
}

export type ProxyState =
  | { readonly kind: 'waiting' }
  | { readonly kind: 'making'; readonly share: number }
  | { readonly kind: 'ready'; readonly file: string; readonly width: number; readonly height: number }
  | { readonly kind: 'failed'; readonly reason: string };

/** The proxy's line in the media list; nothing without a state. */
export function proxyStatus(state: ProxyState | undefined): string | null {
  if (state === undefined) return null;
  switch (state.kind) {
    case 'waiting':
      return 'Proxy waiting';
    case 'making':
      return `Making proxy ${Math.floor(state.share * 100)}%`;
    case 'ready':
      return `Proxy ready (${state.width}×${state.height})`;
    case 'failed':
      return `No proxy: ${state.reason}`;
  }
}

/** H.264 levels by the most macroblocks a frame, macroblocks a second and bits a second they allow. */
const AVC_LEVELS: readonly (readonly [level: number, frame: number, second: number, bits: number])[] = [
  [0x1f, 3600, 108000, 14e6], [0x20, 5120, 216000, 20e6], [0x28, 8192, 245760, 20e6], [0x2a, 8704, 522240, 50e6],
  [0x32, 22080, 589824, 135e6], [0x33, 36864, 983040, 240e6], [0x34, 36864, 2073600, 240e6],
];

/** The High-profile H.264 codec text of the lowest level that holds the size, frame rate and bitrate. */
export function avcCodecString(width: number, height: number, bitrate: number, frameRate = 30): string {
  const blocks = Math.ceil(width / 16) * Math.ceil(height / 16);
  const fits = AVC_LEVELS.find(([, frame, second, bits]) => blocks <= frame && blocks * frameRate <= second && bitrate <= bits);
  return `avc1.6400${(fits ?? AVC_LEVELS[AVC_LEVELS.length - 1])[0].toString(16)}`;
}
