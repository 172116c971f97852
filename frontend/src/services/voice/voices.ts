// The local voices: the 28 Kokoro voices with their grades in the picker's order, what the picker
// says of each, and the words for the voice pack and for failures of local voices.
import { asSentence } from '../ipc/errors';

export const KOKORO_VOICE_GRADES = [
  ['af_heart', 'A'], ['af_bella', 'A-'], ['af_nicole', 'B-'], ['bf_emma', 'B-'], ['af_aoede', 'C+'],
  ['af_kore', 'C+'], ['af_sarah', 'C+'], ['am_fenrir', 'C+'], ['am_michael', 'C+'], ['am_puck', 'C+'],
  ['af_alloy', 'C'], ['af_nova', 'C'], ['bf_isabella', 'C'], ['bm_fable', 'C'], ['bm_george', 'C'],
  ['af_sky', 'C-'], ['bm_lewis', 'D+'], ['af_jessica', 'D'], ['af_river', 'D'], ['am_echo', 'D'],
  ['am_eric', 'D'], ['am_liam', 'D'], ['am_onyx', 'D'], ['bf_alice', 'D'], ['bf_lily', 'D'],
  ['bm_daniel', 'D'], ['am_santa', 'D-'], ['am_adam', 'F+'],
] as const;

export type KokoroVoiceId = (typeof KOKORO_VOICE_GRADES)[number][0];
export type VoiceGrade = (typeof KOKORO_VOICE_GRADES)[number][1];

export const DEFAULT_VOICE: KokoroVoiceId = 'af_heart';
export const SAMPLE_SENTENCE = 'Hello! This is how I sound when I read your script, on your own computer.';

export interface VoiceEntry {
  id: KokoroVoiceId;
  grade: VoiceGrade;
  /** "Heart" */
  name: string;
  accent: 'British' | 'American';
  gender: 'male' | 'female';
  /** "American · female · the clearest" */
  detail: string;
}

const GRADE_WORDS: Record<VoiceGrade, string> = {
  A: 'the clearest', 'A-': 'the clearest', 'B-': 'very clear', 'C+': 'clear', C: 'clear',
  'C-': 'fair', 'D+': 'fair', D: 'fair', 'D-': 'rough', 'F+': 'rough',
};

export function voiceEntry(id: KokoroVoiceId, grade: VoiceGrade): VoiceEntry {
  const cut = id.indexOf('_');
  const prefix = id.slice(0, cut);
  const rest = id.slice(cut + 1);
  const name = rest.charAt(0).toUpperCase() + rest.slice(1);
  const accent = prefix.startsWith('b') ? 'British' : 'American';
  const gender = prefix.endsWith('m') ? 'male' : 'female';
  return { id, grade, name, accent, gender, detail: [accent, gender, GRADE_WORDS[grade]].join(' · ') };
}

export const KOKORO_VOICES: readonly VoiceEntry[] = KOKORO_VOICE_GRADES.map(([id, grade]) => voiceEntry(id, grade));

export const STOPPED_WORDS = 'Stopped: nothing was added.';

/** A failure of local voices in the user's words, by its code. */
export function voiceFailureWords(failure: { code?: string; message: string } | null | undefined, stoppedByUser = false): string {
  if (stoppedByUser) return STOPPED_WORDS;
  switch (failure?.code) {
    case 'pack_missing': return 'The voice pack is not on this computer. Download it, then try again.';
    case 'not_in_build': return 'Voices on this computer are not in this build of Durira.';
    case 'too_large': return 'The text is longer than Durira reads at once (20,000 characters): make the voice in parts.';
    case 'nothing_to_say': return 'There is nothing in the text to say.';
    case 'busy': return 'Another pack is downloading. When it is done, try again.';
    case 'stopped':
      return "Durira's voice worker stopped before the take was made. Try again, and if it stops again, use Save diagnostics in About Durira and send the file to support.";
    default: return `The voice could not be made on this computer: ${asSentence(failure?.message ?? '')}`;
  }
}

/** A size in powers of 1000: "{} KB" (at least 1) under a megabyte, "{} MB" under a gigabyte, else "{} GB" with one decimal. */
export function sizeWords(bytes: number): string {
  if (bytes < 1_000_000) return `${Math.max(1, Math.round(bytes / 1000))} KB`;
  if (bytes < 1_000_000_000) return `${Math.round(bytes / 1_000_000)} MB`;
  return `${(bytes / 1_000_000_000).toFixed(1)} GB`;
}

export function packOfferWords(bytes: number, held: number): string {
  if (held > 0 && held < bytes) {
    return `Voices on this computer need the voice pack, a ${sizeWords(bytes)} download. ${sizeWords(held)} of it is here from an earlier download.`;
  }
  return `Voices on this computer need the voice pack, a ${sizeWords(bytes)} download, once. Then each voice speaks here, free, and nothing is sent anywhere.`;
}

export function packProgressWords(held: number, total: number): string {
  return `Downloading the voice pack: ${sizeWords(held)} of ${sizeWords(total)}`;
}

/** The share held as a percentage, or none when the total is not known. */
export function packProgressPercent(held: number, total: number): number | null {
  return total > 0 ? (held / total) * 100 : null;
}

export const DOWNLOAD_STOPPED_WORDS = 'The download was stopped. What it had is kept, and it goes on from there next time.';
export const NOT_IN_BUILD_WORDS = 'Voices on this computer are not in this build of Durira.';

export function downloadFailedWords(message: string): string {
  return `The voice pack could not be downloaded: ${asSentence(message)}`;
}

export function statusUnknownWords(message: string): string {
  return `Durira could not see whether the voice pack is on this computer: ${message}`;
}
