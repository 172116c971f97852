// The narration voice of a studio: which of the four kinds speaks it, what the chooser enables, and the
// rules of cloning a voice from a project recording (its type, size, length and the words afterwards).

import { displayName } from '../media/cacheRules';
import type { MediaRef } from '../document/project';
import type { Take } from './take';

export const DEFAULT_LOCAL_VOICE = 'af_heart';

export type NarrationVoice =
  | { readonly kind: 'account'; readonly account: string; readonly voice: string; readonly wordsPerMinute?: number }
  | { readonly kind: 'local'; readonly voice: string }
  | { readonly kind: 'media'; readonly mediaId: string };

export type VoiceKind = NarrationVoice['kind'];

/** The narration fields the chooser reads and changes; the rest of the draft is the studio's. */
export interface Narration {
  readonly voice: NarrationVoice | null;
  readonly hear: string;
  readonly take: Take | null;
  readonly script: string;
}

export interface ListedVoice {
  readonly id: string;
  readonly wordsPerMinute?: number;
}

export type Consent = 'own' | 'written';

export const CLONE_MAX_BYTES = 52428800;
export const CLONE_READ_PIECE = 33554432;
export const CLONE_MIN_SECONDS = 10;
export const CLONE_NAME_MAX = 100;
export const DEFAULT_CLONE_NAME = 'My voice';

export const SOUND_TYPES: Readonly<Record<string, string>> = {
  wav: 'audio/wav', mp3: 'audio/mpeg', m4a: 'audio/mp4', aac: 'audio/aac', ogg: 'audio/ogg', opus: 'audio/ogg', webm: 'audio/webm', flac: 'audio/flac',
};

export const NARRATION_TEXTS = {
  accountKind: 'A voice on your account',
  localKind: 'A voice on this computer',
  mediaKind: 'A sound in this project',
  cloneKind: 'Your voice, cloned',
  noVoiceAccount: 'No voice is connected. Azure Speech\'s free tier and Gemini\'s need no card; or record your own in the Audio tab.',
  mediaHint: 'A voice-over recorded in the Audio tab, or one you imported.',
  noHearing:
    'Nothing is connected to hear the take back with: each take is checked by ear before it is used. Groq\'s free tier hears it, or this computer once its captions pack is in.',
  hearingHint: 'Every take is heard back and checked against the script.',
  useAnyway: 'I have listened to it: use this take',
  noCloneAccount: 'Cloning a voice needs your ElevenLabs account, which makes the clone. Connect it, then clone your voice from a recording of it.',
  localCloning: 'Cloning on this computer waits for a voice model whose licence allows it.',
  noRecording: 'Record a minute or two of the voice in the Audio tab, or import a recording of it: it is cloned from that.',
  recordingHint: 'A minute or two of clear speech, recorded in the Audio tab or imported. 10 seconds at least.',
  tooShort: 'It is shorter than 10 seconds: choose a longer one.',
  whose: 'Whose voice is it?',
  own: 'My own voice',
  written: 'Someone else\'s, with their written consent',
  consentNote: 'Clone only a voice that is yours, or whose owner has agreed in writing. What you confirm is kept on this computer with the voice.',
  stopped: 'Stopped: no voice was cloned.',
} as const;

export const notASoundFile = (name: string) => `${name} is not a sound file ElevenLabs takes`;
export const overSize = (name: string) => `${name} is over 50 MB: a minute or two of the voice is enough`;
export const listingFailed = (words: string) => `Its voices could not be listed. ${words}`;
export const cloneFailed = (words: string) => `The voice could not be cloned. ${words}`;
export const sendingTo = (title: string) => `Sending the recording to ${title}…`;
export const cloneNote = (title: string) =>
  `${title} makes the clone on your account, as your plan allows; it warns that removing noise can lower a clean recording's quality. Each take is then charged as its other voices are.`;

/** The shown name of a project file: its file name without the suffix import adds. */
export const shownName = (media: Pick<MediaRef, 'path'>) => displayName(media.path);

/** The type a recording is sent as, by its lower-cased extension, or null when ElevenLabs takes no such file. */
export function soundTypeOf(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return null;
  return SOUND_TYPES[name.slice(dot + 1).toLowerCase()] ?? null;
}

/** The kind the chooser shows: the voice's, else "account" when accounts speak, else "local". */
export function shownKind(voice: NarrationVoice | null, hasVoiceAccounts: boolean): VoiceKind {
  return voice?.kind ?? (hasVoiceAccounts ? 'account' : 'local');
}

/** The account voice after its account's list came: the voice kept when listed, else the first listed, else as it was. */
export function listedVoice(voice: Extract<NarrationVoice, { kind: 'account' }>, listed: readonly ListedVoice[]): Extract<NarrationVoice, { kind: 'account' }> {
  if (voice.voice !== '' && listed.some((v) => v.id === voice.voice)) return voice;
  const first = listed[0];
  if (first === undefined) return voice;
  return { kind: 'account', account: voice.account, voice: first.id, ...(first.wordsPerMinute !== undefined ? { wordsPerMinute: first.wordsPerMinute } : {}) };
}

/** The narration with a new voice; every change of voice clears the take. */
export const withVoice = (narration: Narration, voice: NarrationVoice | null): Narration => ({ ...narration, voice, take: null });

export function makeLabel(voice: NarrationVoice | null, take: Take | null): string {
  if (voice?.kind === 'media') return 'Hear the narration';
  return take !== null ? 'Make it again' : 'Make the voice';
}

export interface MakeState {
  readonly busy: boolean;
  readonly voice: NarrationVoice | null;
  readonly localReady: boolean;
  readonly hasHearing: boolean;
}

export function canMake({ busy, voice, localReady, hasHearing }: MakeState): boolean {
  if (busy || voice === null || !hasHearing) return false;
  if (voice.kind === 'account') return voice.voice !== '';
  if (voice.kind === 'local') return localReady;
  return true;
}

export const canGoOn = (busy: boolean, take: Take | null, anyway: boolean) => !busy && take !== null && (take.verdict === 'good' || anyway);

export interface CloneState {
  readonly busy: boolean;
  readonly cloning: boolean;
  readonly projectOpen: boolean;
  readonly account: string | null;
  readonly recording: Pick<MediaRef, 'durationSeconds'> | null;
  readonly name: string;
  readonly consent: Consent | null;
}

/** Shorter than 10 seconds, when its length is known. */
export const tooShort = (recording: Pick<MediaRef, 'durationSeconds'>) =>
  recording.durationSeconds !== null && recording.durationSeconds < CLONE_MIN_SECONDS;

export function canClone(s: CloneState): boolean {
  return !s.busy && !s.cloning && s.projectOpen && s.account !== null && s.recording !== null && !tooShort(s.recording) && s.name.trim() !== '' && s.consent !== null;
}

export interface RecordingReader {
  size(path: string): Promise<number>;
  read(path: string, start: number, end: number): Promise<Uint8Array>;
}

export interface ReadRecording {
  readonly name: string;
  readonly bytes: Uint8Array;
  readonly type: string;
}

/** The recording whole, with its shown name and type; refused before anything is read when ElevenLabs cannot take it. */
export async function readRecording(reader: RecordingReader, media: Pick<MediaRef, 'path'>): Promise<ReadRecording> {
  const name = shownName(media);
  const type = soundTypeOf(name);
  if (type === null) throw new Error(notASoundFile(name));
  const size = await reader.size(media.path);
  if (size > CLONE_MAX_BYTES) throw new Error(overSize(name));
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += CLONE_READ_PIECE) {
    const piece = await reader.read(media.path, at, Math.min(size, at + CLONE_READ_PIECE));
    bytes.set(piece.subarray(0, size - at), at);
  }
  return { name, bytes, type };
}

export interface CloneOutcome {
  readonly name: string;
  readonly title: string;
  readonly requiresVerification: boolean;
  /** The failure's message when the consent could not be kept. */
  readonly notKept: string | null;
}

/** The words after a clone, and whether they count as a failure. */
export function clonedWords({ name, title, requiresVerification, notKept }: CloneOutcome): { words: string; failed: boolean } {
  let words = `${name} is cloned on ${title}, and chosen for the narration.`;
  if (requiresVerification) words += ` ${title} asks you to verify the voice on its site before it speaks.`;
  if (notKept !== null) words += ` Durira could not keep what you confirmed on this computer: ${notKept}.`;
  return { words, failed: notKept !== null };
}

export interface CostLine {
  readonly voice: NarrationVoice | null;
  /** The price of one spoken take of the script, for an account voice. */
  readonly takeCost: string | null;
  readonly hearingCost: string | null;
}

export function costLine({ voice, takeCost, hearingCost }: CostLine): string | null {
  if (voice === null || hearingCost === null) return null;
  switch (voice.kind) {
    case 'account':
      return voice.voice !== '' && takeCost !== null
        ? `Each take: ${takeCost}, and hearing it back: ${hearingCost}. A second take is made only when the first fails the check.`
        : null;
    case 'local':
      return `Each take is free, made on this computer; hearing it back: ${hearingCost}.`;
    case 'media':
      return `Hearing it back: ${hearingCost}.`;
  }
}
