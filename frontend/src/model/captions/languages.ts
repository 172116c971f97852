// The caption languages, the speech pack that hears each on this computer, and the languages the
// caption dialogs remember between runs.

export type CaptionPack = 'captions' | 'whisper';

export interface CaptionLanguage {
  readonly code: string;
  readonly name: string;
  readonly pack: CaptionPack;
  readonly packName: string;
  readonly draft: boolean;
}

const NAMES = [
  'af Afrikaans', 'sq Albanian', 'am Amharic', 'ar Arabic', 'hy Armenian', 'as Assamese', 'az Azerbaijani', 'ba Bashkir',
  'eu Basque', 'be Belarusian', 'bn Bengali', 'bs Bosnian', 'br Breton', 'bg Bulgarian', 'my Burmese', 'yue Cantonese',
  'ca Catalan', 'zh Chinese', 'hr Croatian', 'cs Czech', 'da Danish', 'nl Dutch', 'en English', 'et Estonian', 'fo Faroese',
  'fi Finnish', 'fr French', 'gl Galician', 'ka Georgian', 'de German', 'el Greek', 'gu Gujarati', 'ht Haitian Creole',
  'ha Hausa', 'haw Hawaiian', 'he Hebrew', 'hi Hindi', 'hu Hungarian', 'is Icelandic', 'id Indonesian', 'it Italian',
  'ja Japanese', 'jw Javanese', 'kn Kannada', 'kk Kazakh', 'km Khmer', 'ko Korean', 'lo Lao', 'la Latin', 'lv Latvian',
  'ln Lingala', 'lt Lithuanian', 'lb Luxembourgish', 'mk Macedonian', 'mg Malagasy', 'ms Malay', 'ml Malayalam', 'mt Maltese',
  'mi Maori', 'mr Marathi', 'mn Mongolian', 'ne Nepali', 'no Norwegian', 'nn Norwegian Nynorsk', 'oc Occitan', 'ps Pashto',
  'fa Persian', 'pl Polish', 'pt Portuguese', 'pa Punjabi', 'ro Romanian', 'ru Russian', 'sa Sanskrit', 'sr Serbian',
  'sn Shona', 'sd Sindhi', 'si Sinhala', 'sk Slovak', 'sl Slovenian', 'so Somali', 'es Spanish', 'su Sundanese', 'sw Swahili',
  'sv Swedish', 'tl Tagalog', 'tg Tajik', 'ta Tamil', 'tt Tatar', 'te Telugu', 'th Thai', 'bo Tibetan', 'tr Turkish',
  'tk Turkmen', 'uk Ukrainian', 'ur Urdu', 'uz Uzbek', 'vi Vietnamese', 'cy Welsh', 'yi Yiddish', 'yo Yoruba',
];

/** The languages the captions pack hears well; all others go to the languages pack, as a rough draft. */
const CAPTIONS_PACK = new Set([
  'bg', 'hr', 'cs', 'da', 'nl', 'en', 'et', 'fi', 'fr', 'de', 'el', 'hu', 'it', 'lv', 'lt', 'mt', 'pl', 'pt', 'ro', 'sk', 'sl', 'es',
  'sv', 'ru', 'uk',
]);

export const PACK_NAMES: Readonly<Record<CaptionPack, string>> = { captions: 'the captions pack', whisper: 'the languages pack' };

export const CAPTION_LANGUAGES: readonly CaptionLanguage[] = NAMES.map((entry) => {
  const space = entry.indexOf(' ');
  const code = entry.slice(0, space);
  const pack: CaptionPack = CAPTIONS_PACK.has(code) ? 'captions' : 'whisper';
  return { code, name: entry.slice(space + 1), pack, packName: PACK_NAMES[pack], draft: pack === 'whisper' };
});

const BY_CODE = new Map(CAPTION_LANGUAGES.map((language) => [language.code, language]));
const ENGLISH = BY_CODE.get('en')!;

/** The language of a code; an unknown code gives English. */
export function captionLanguage(code: string | null | undefined): CaptionLanguage {
  return (code !== null && code !== undefined && BY_CODE.get(code)) || ENGLISH;
}

export const isLanguageCode = (code: unknown): code is string => typeof code === 'string' && BY_CODE.has(code);

/** The part of local storage the remembered languages use. */
export interface TextStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const AUTO_CAPTIONS_LANGUAGE_KEY = 'durira:auto-captions-language';
export const TRANSLATE_LANGUAGE_KEY = 'durira:translate-language';

function readJson(store: TextStore, key: string): unknown {
  try {
    const text = store.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

function write(store: TextStore, key: string, value: string): void {
  try {
    store.setItem(key, value);
  } catch {
    // A full or refused store only loses the memory.
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The caption language remembered for a project's root folder; "en" when none is known. */
export function rememberedCaptionLanguage(store: TextStore, root: string): string {
  const all = readJson(store, AUTO_CAPTIONS_LANGUAGE_KEY);
  const code = isRecord(all) && Object.hasOwn(all, root) ? all[root] : null;
  return isLanguageCode(code) ? code : 'en';
}

export function rememberCaptionLanguage(store: TextStore, root: string, code: string): void {
  const all = readJson(store, AUTO_CAPTIONS_LANGUAGE_KEY);
  write(store, AUTO_CAPTIONS_LANGUAGE_KEY, JSON.stringify({ ...(isRecord(all) ? all : {}), [root]: code }));
}

/** The translation's target language: a code of the table, anything else reads as "es". */
export function rememberedTranslateLanguage(store: TextStore): string {
  let code: string | null;
  try {
    code = store.getItem(TRANSLATE_LANGUAGE_KEY);
  } catch {
    code = null;
  }
  return isLanguageCode(code) ? code : 'es';
}

export function rememberTranslateLanguage(store: TextStore, code: string): void {
  write(store, TRANSLATE_LANGUAGE_KEY, code);
}
