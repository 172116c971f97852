// The Text to speech panel's rules: the kept sound's file name, which account voices speak a language,
// and the panel's sentences.

import { durationText } from '../sound/recording';

export const TTS_LABEL = 'Text to speech';
export const LOOKING = 'Looking for your voice accounts…';
export const NOT_FOUND = 'the voice was kept, but it could not be found';
export const NOT_ON_TIMELINE = 'The voice is kept in Your sounds, but it could not go on the timeline.';
export const NO_VOICE_ACCOUNTS = "Voices on an account speak many more languages. Azure Speech's free tier and Gemini's need no card.";
export const NO_HEARING = 'Each take is heard back before it is used: connect Groq or OpenAI to hear it.';

export const STAGE_WORDS = {
  speaking: 'The voice is reading the text…',
  hearing: 'Listening to the take…',
  again: 'The take did not pass the check by ear: making it again…',
  keeping: 'Keeping the take in the project…',
} as const;

export const englishOnly = (language: string) => `The voices on this computer speak English. For ${language}, choose a voice on an account.`;
export const noVoiceFor = (account: string, language: string) => `${account} has no voice for ${language}. Choose another account or language.`;
export const hearingNeeds = (language: string, pack: string) =>
  `Hearing ${language} on this computer needs ${pack}: download it in Auto captions, or choose an account to hear it.`;
export const atTextClip = (timecode: string) => `It goes at the text clip's start, ${timecode}.`;
export const listFailed = (words: string) => `Its voices could not be listed. ${words}`;
export const notMade = (words: string) => `The voice could not be made. ${words}`;
export const added = (seconds: number, timecode: string, report: string) => `Added a ${durationText(seconds)} voice at ${timecode}. ${report}`;
export const localCost = (hearing: string) => `Each take is free, made on this computer; hearing it back: ${hearing}.`;
export const accountCost = (take: string, hearing: string) =>
  `Each take: ${take}, and hearing it back: ${hearing}. A second take is made only when the first fails the check.`;

// Backslash, slash, colon, asterisk, question mark, double quote, angle brackets, bar and control characters.
// eslint-disable-next-line no-control-regex
const UNSAFE = /[\\/:*?"<>|\u0000-\u001f\u007f]/gu;

/** The kept sound's name: the text's first six words, at most 40 characters. */
export function takeFileName(text: string): string {
  const words = text.replace(UNSAFE, ' ').split(/\s+/u).filter((w) => w !== '');
  const name = words.slice(0, 6).join(' ').slice(0, 40).trim().replace(/[. ]+$/u, '');
  return `Voice - ${name === '' ? 'text' : name}.wav`;
}

/** Whether a voice's locale speaks the language of a caption language code. */
export function localeMatches(locale: string, code: string): boolean {
  const lower = locale.toLowerCase();
  const primary = lower.split('-')[0];
  switch (code) {
    case 'yue': return primary === 'yue' || lower === 'zh-hk';
    case 'zh': return primary === 'zh' && lower !== 'zh-hk';
    case 'jw': return primary === 'jv';
    case 'no': return primary === 'nb' || primary === 'no';
    case 'tl': return primary === 'fil' || primary === 'tl';
    default: return primary === code;
  }
}

/** The voices that speak the language; a voice without locales speaks every one. */
export function voicesFor<T extends { locales?: readonly string[] }>(voices: readonly T[], code: string): T[] {
  return voices.filter((v) => v.locales === undefined || v.locales.length === 0 || v.locales.some((l) => localeMatches(l, code)));
}
