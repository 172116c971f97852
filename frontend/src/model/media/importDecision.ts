// Whether an imported file is kept as the page reads it, converted by the media worker, or refused,
// from the page's own probe and the native probe's answer; and the sentences of each refusal.

import type { MediaKind } from '../document/project';

/** The page's probe record of one media file. */
export interface MediaProbe {
  readonly kind: MediaKind;
  readonly durationSeconds: number | null;
  readonly width: number | null;
  readonly height: number | null;
  readonly fps: number | null;
  readonly videoCodec: string | null;
  readonly audioCodec: string | null;
  readonly hasAudio: boolean;
}

export interface NativeVideo {
  readonly codec: string;
  readonly width: number;
  readonly height: number;
  readonly fps: number | null;
  readonly interlaced: boolean;
  readonly decodable: boolean;
}

export interface NativeAudio {
  readonly codec: string;
  readonly channels: number;
  readonly sampleRate: number;
  readonly decodable: boolean;
}

/** What the media worker finds in a file (`media_native_probe`). */
export interface NativeProbe {
  readonly durationSeconds: number | null;
  readonly video: NativeVideo | null;
  readonly audio: NativeAudio | null;
}

export type NativeAnswer = NativeProbe | { readonly failed: string };
export type PageAnswer = { readonly probe: MediaProbe } | { readonly refusal: string };

export type ImportDecision =
  | { readonly kind: 'keep' }
  | {
      readonly kind: 'convert';
      readonly media: 'video' | 'audio';
      readonly durationSeconds: number;
      readonly shown: { readonly width: number; readonly height: number } | null;
    }
  | { readonly kind: 'refuse'; readonly reason: string };

// The platform's words, in one place: what converts and decodes media underneath the page.
const SYSTEM = 'the system';
/** Texts of a native probe that say the platform's media features are missing: passed on unchanged. */
export const MISSING_FEATURES_MARKERS = ['Media Feature Pack', "FFmpeg's media features"] as const;
const needsDecoder = (what: string, decoder: string) => `this video is ${what}, which needs FFmpeg's ${decoder} decoder`;

export const UNKNOWN_KIND = 'an unknown kind';
export const SYSTEM_CANNOT_READ = `${SYSTEM} cannot read this file`;
export const SYSTEM_NO_LENGTH = `${SYSTEM} cannot tell how long this file is`;
export const HEVC_REASON = needsDecoder('HEVC (H.265)', 'HEVC');
export const AV1_REASON = needsDecoder('AV1', 'AV1');
export const VIDEO_ENCODING_UNKNOWN = 'Durira cannot tell how this video is encoded';

/** The page's reason for a video track it cannot decode, by the container library's codec name. */
export function pageVideoReason(codec: string | null): string {
  if (codec === 'hevc') return HEVC_REASON;
  if (codec === 'av1') return AV1_REASON;
  if (codec === null) return VIDEO_ENCODING_UNKNOWN;
  return `Durira cannot decode ${codec.toUpperCase()} video on this computer yet`;
}

/** The page's reason for a sound-only file whose sound it cannot decode. */
export function pageSoundReason(codec: string | null): string {
  return `Durira cannot decode ${codec === null ? 'this' : codec.toUpperCase()} sound on this computer`;
}

/** The reason for a video the native side cannot decode, by the codec name it reports. */
export function systemVideoReason(codec: string): string {
  switch (codec) {
    case 'HEVC (H.265)':
      return HEVC_REASON;
    case 'AV1':
      return AV1_REASON;
    case 'MPEG-1':
    case 'MPEG-2':
      return needsDecoder(codec, codec);
    case 'VP9':
      return needsDecoder('VP9', 'VP9');
    case UNKNOWN_KIND:
      return `${SYSTEM} cannot tell how this video is encoded`;
    default:
      return `this video is ${codec}, which ${SYSTEM} cannot decode`;
  }
}

export function systemSoundReason(codec: string): string {
  return codec === UNKNOWN_KIND ? `${SYSTEM} cannot tell how this sound is encoded` : `this sound is ${codec}, which ${SYSTEM} cannot decode`;
}

const positive = (n: number | null | undefined): n is number => typeof n === 'number' && Number.isFinite(n) && n > 0;

export function importDecision(native: NativeAnswer, page: PageAnswer): ImportDecision {
  const probe = 'probe' in page ? page.probe : null;
  const pageReason = 'refusal' in page ? page.refusal : null;
  if ('failed' in native) {
    if (probe !== null) return { kind: 'keep' };
    const passOn = MISSING_FEATURES_MARKERS.some((marker) => native.failed.includes(marker));
    return { kind: 'refuse', reason: passOn ? native.failed : pageReason ?? SYSTEM_CANNOT_READ };
  }
  const video = native.video?.decodable === true ? native.video : null;
  const audio = native.audio?.decodable === true ? native.audio : null;
  if (probe !== null && (video === null || audio === null)) return { kind: 'keep' };
  if (probe === null) {
    if (native.video !== null && video === null) return { kind: 'refuse', reason: systemVideoReason(native.video.codec) };
    if (native.video === null && native.audio !== null && audio === null) {
      return { kind: 'refuse', reason: systemSoundReason(native.audio.codec) };
    }
    if (native.video === null && native.audio === null) return { kind: 'refuse', reason: pageReason ?? SYSTEM_CANNOT_READ };
  }
  const length = probe !== null ? probe.durationSeconds : native.durationSeconds;
  if (!positive(length)) return { kind: 'refuse', reason: SYSTEM_NO_LENGTH };
  const shown = video !== null && probe !== null && probe.width !== null && probe.height !== null
    ? { width: probe.width, height: probe.height }
    : null;
  return { kind: 'convert', media: video !== null ? 'video' : 'audio', durationSeconds: length, shown };
}
