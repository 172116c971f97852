// What the "Auto captions" dialog says: its descriptions, progress, pack sizes, results and the
// sentence of every failure.

import type { ProviderError } from '../providers/errors';
import { waitWords } from '../providers/testOutcome';
import { durationText } from '../sound/recording';

/** Trimmed, a capital first letter and a full stop unless it ends a sentence already. */
export function sentence(text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return 'Something went wrong.';
  const first = String.fromCodePoint(trimmed.codePointAt(0)!);
  const out = first.toUpperCase() + trimmed.slice(first.length);
  return /[.!?]$/.test(out) ? out : `${out}.`;
}


export function packSize(bytes: number): string {
  if (bytes < 1000000) return `${Math.max(1, Math.round(bytes / 1000))} KB`;
  if (bytes < 1000000000) return `${Math.round(bytes / 1000000)} MB`;
  return `${(bytes / 1000000000).toFixed(1)} GB`;
}

export const NO_SOUND = 'there is no sound to caption';
export const NO_SPEECH = 'No speech was heard in that sound.';
export const STOPPED = 'Stopped: nothing was added.';
export const NOT_PLACED = 'The captions could not be added to the timeline as it is now. Try again.';

export const noTimes = (title: string) => `${title} sent the words without their times, so Durira could not place them`;

export const AUTO_WORDS = {
  localDescription: 'Durira hears the sound\'s speech on this computer, and adds the words it hears as captions. Nothing is sent anywhere.',
  providerDescription: 'Durira sends the sound\'s speech to your account, and adds the words it hears as captions.',
  plainDescription: 'Durira hears the speech in the sound, and adds the words as captions.',
  selectionSilent: 'The selected clips have no sound to caption.',
  sequenceSilent: 'The sequence has no sound to caption.',
  soundLine: (seconds: number, local: boolean) =>
    `${durationText(seconds)} of sound will be ${local ? 'heard on this computer' : 'sent'}. Silences of two seconds or more are left out.`,
  lookingForAccounts: 'Looking for your accounts…',
  accountsFailed: (error: string) => `Durira could not ask the system keyring which accounts are connected: ${error}`,
  noAccounts: "No account that makes captions is connected. Groq's free tier makes them free, with no card needed.",
  draft: (name: string) =>
    `${name} on this computer is a rough draft: it takes longer than the speech, and may miss words. ${name} captions from your Groq or OpenAI account are better, and quick.`,
  lookingForPack: (pack: string) => `Looking for ${pack}…`,
  packUnknown: (pack: string, error: string) => `Durira could not see whether ${pack} is on this computer: ${error}`,
  packPartly: (pack: string, size: string, held: string) => `Captions on this computer need ${pack}, a ${size} download. ${held} of it is here from an earlier download.`,
  packNeeded: (pack: string, size: string) => `Captions on this computer need ${pack}, a ${size} download, once. Then the speech is heard here, and nothing is sent anywhere.`,
  goOn: 'Go on with the download',
  download: (pack: string) => `Download ${pack}`,
  downloading: (pack: string, held: string, total: string) => `Downloading ${pack}: ${held} of ${total}`,
  downloadStopped: 'The download was stopped. What it had is kept, and it goes on from there next time.',
  downloadFailed: (pack: string, error: string) => sentence(`${pack.charAt(0).toUpperCase()}${pack.slice(1)} could not be downloaded: ${error}`),
  preparing: 'Preparing the sound',
  recognising: (heard: number, total: number) => `Recognising the speech: ${durationText(heard)} of ${durationText(total)} done`,
};

export interface Progress {
  readonly stage: 'mixing' | 'listening';
  readonly mixed: number;
  readonly heard: number;
  readonly total: number;
}

/** The progress line and its percentage (null without one). */
export function progressText(progress: Progress | null): { text: string; percent: number | null } {
  if (progress === null || progress.total === 0) return { text: AUTO_WORDS.preparing, percent: null };
  const percent = Math.min(100, ((progress.mixed + progress.heard) / (2 * progress.total)) * 100);
  const text = progress.stage === 'listening' ? AUTO_WORDS.recognising(progress.heard, progress.total) : AUTO_WORDS.preparing;
  return { text, percent };
}

export function addedText(words: number, seconds: number): string {
  return `Added captions: ${words.toLocaleString('en-US')} word${words === 1 ? '' : 's'} from ${durationText(seconds)} of sound.`;
}

const SPEECH_TEXTS: Readonly<Record<string, string>> = {
  pack_missing: 'The pack for this language is not on this computer. Download it, then try again.',
  not_in_build: 'Captions on this computer are not in this build of Durira.',
  stopped: "Durira's speech worker stopped before it had heard all the sound: nothing was added. Try again, and if it stops again, use Save diagnostics in About Durira and send the file to support.",
};

export function speechFailureText(code: string, message: string): string {
  return SPEECH_TEXTS[code === 'ended' ? 'stopped' : code] ?? sentence(`Captions on this computer failed: ${message}`);
}

/** A provider failure in the account's name; the message loses its leading provider id. */
export function providerFailureText(error: Pick<ProviderError, 'kind' | 'message' | 'provider' | 'retryAfterMs'>, title: string): string {
  const detail = error.message.startsWith(`${error.provider}: `) ? error.message.slice(error.provider.length + 2) : error.message;
  switch (error.kind) {
    case 'no-key':
      return `There is no key for ${title} any more. Connect the account again in Accounts.`;
    case 'auth':
      return `${title} refused the key. Check it in Accounts, or make a new one.`;
    case 'billing':
      return `${title} says the account has no credit left, or has reached its spending limit. Add credit on ${title}'s site, then try again.`;
    case 'rate-limited':
      return `That is more than ${title}'s limits allow just now. ${error.retryAfterMs !== undefined ? `Try again in ${waitWords(error.retryAfterMs)}.` : 'Try again in a little while.'}`;
    case 'bad-request':
      return sentence(`${title} could not take the sound: ${detail}`);
    case 'unavailable':
      return `${title} is not answering properly just now. Try again in a little while.`;
    case 'refused':
      return `${title} refused the sound.`;
    case 'network':
      return sentence(`Durira could not reach ${title} (${detail}). Check the internet connection, then try again`);
    case 'malformed':
      return sentence(`${title}'s answer could not be read (${detail}). Try again later`);
    case 'cancelled':
      return STOPPED;
  }
}
