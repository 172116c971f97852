// The rules of microphone recording that need no browser: take names, the sentences of microphone
// failures, durations as shown, and the length of a recorded clip.

import { displayName } from '../media/cacheRules';
import type { MediaRef } from '../document/project';

export const RECORDER_PROCESSOR = 'durira-recorder';
export const RECORD_EXPLANATION = 'Records at the playhead onto a free sound track. Use headphones, so the timeline\'s sound is not recorded too.';
export const DEFAULT_MICROPHONE = "The system's default microphone";
/** Chromium decides the page's microphone requests (as the native side's guard tells it). */
export const MICROPHONE_REFUSED = "Chromium is not letting Durira use the microphone. Allow it in the system's sound settings";
export const NOTHING_RECORDED = 'Nothing was recorded.';
export const MICROPHONE_LOST = 'The microphone went away, so the take ended there.';
export const NOT_PLACED = 'The take is kept in Your sounds, but it could not go on the timeline.';
export const cannotBegin = (error: string) => `The recording could not begin: ${error}.`;
export const cannotKeep = (error: string) => `The recording could not be kept: ${error}.`;

const TAKE = /^Voice-over (\d+)\.wav$/;

/** "Voice-over N.wav", N one more than the largest take number among the project's media. */
export function nextTakeName(media: readonly Pick<MediaRef, 'path'>[]): string {
  let largest = 0;
  for (const m of media) {
    const match = TAKE.exec(displayName(m.path));
    if (match !== null) largest = Math.max(largest, Number(match[1]));
  }
  return `Voice-over ${largest + 1}.wav`;
}

/** The sentence for a failure to open the microphone, by the web platform's error name. */
export function microphoneFailure(error: unknown): string {
  const name = error instanceof Error || (typeof error === 'object' && error !== null && 'name' in error) ? String((error as { name: unknown }).name) : '';
  switch (name) {
    case 'NotAllowedError':
    case 'SecurityError':
      return MICROPHONE_REFUSED;
    case 'NotFoundError':
    case 'OverconstrainedError':
      return 'No microphone was found';
    case 'NotReadableError':
      return 'The microphone is busy in another app';
    default:
      return `The microphone could not be opened (${error instanceof Error ? error.message : String(error)})`;
  }
}

/** m:ss, or h:mm:ss from an hour on, from rounded seconds. */
export function durationText(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const [h, m, s] = [Math.floor(total / 3600), Math.floor((total % 3600) / 60), total % 60];
  const two = (n: number) => String(n).padStart(2, '0');
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** A take's clip length in frames: its seconds, or the media's duration when shorter, at least 1. */
export function takeLength(seconds: number, mediaSeconds: number | null, fps: number): number {
  const heard = mediaSeconds === null ? seconds : Math.min(seconds, mediaSeconds);
  return Math.max(1, Math.floor(heard * fps + 1e-9));
}
