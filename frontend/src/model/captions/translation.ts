// Caption translation's rules: numbered cards in batches, the model's prompt and schema, reading its
// answer, spreading a translation over a caption's frames, and the edit that puts the translation on
// new tracks above their sources.

import type { CaptionClip, CaptionWord, Sequence, Track } from '../document/project';
import type { EditCommand } from '../edit/commands';

export interface TranslationCard {
  readonly n: number;
  readonly clipId: string;
  readonly text: string;
}

export const BATCH_CARDS = 40;
export const BATCH_CHARACTERS = 2400;
export const SCHEMA_NAME = 'caption_translation';
export const TRANSLATE_TEMPERATURE = 0.2;
export const TRANSLATE_STAGE = 'captions.translate';
export const TRANSLATION_STOPPED = 'The translation was stopped.';
export const NONE_BACK = 'the model gave none of the captions back: try again';
export const TIMELINE_REFUSED = 'the timeline did not take the translation';

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();

/** The captions with words, by start, numbered from 1. */
export function translationCards(clips: readonly CaptionClip[]): TranslationCard[] {
  return clips
    .filter((clip) => clip.words.length > 0)
    .slice()
    .sort((a, b) => a.start - b.start)
    .map((clip, i) => ({ n: i + 1, clipId: clip.id, text: collapse(clip.text) }));
}

const charactersOf = (cards: readonly TranslationCard[]) => cards.reduce((n, c) => n + c.text.length, 0);

export function translationBatches(cards: readonly TranslationCard[]): TranslationCard[][] {
  const batches: TranslationCard[][] = [];
  let current: TranslationCard[] = [];
  for (const card of cards) {
    if (current.length > 0 && (current.length >= BATCH_CARDS || charactersOf(current) + card.text.length > BATCH_CHARACTERS)) {
      batches.push(current);
      current = [];
    }
    current.push(card);
  }
  if (current.length > 0) batches.push(current);
  return batches;
}

export const TRANSLATE_SYSTEM =
  "You translate a video's captions. Each caption is shown on screen while it is spoken, so a translation says the same thing as its caption, in about as many words, naturally, as a native speaker would say it. " +
  'Translate every caption you are given, each on its own: never merge two captions, split one, or move words between them. Keep names, numbers and brands as they are, written in the target language\'s script where it has its own. Answer with each caption\'s number and its translation, every number once.';

const EXAMPLE_ANSWER = '{"cards": [{"n": <number>, "text": "<translation>"}]}';

export const TRANSLATION_SCHEMA = {
  type: 'object',
  properties: {
    cards: {
      type: 'array',
      items: {
        type: 'object',
        properties: { n: { type: 'integer' }, text: { type: 'string' } },
        required: ['n', 'text'],
        additionalProperties: false,
      },
    },
  },
  required: ['cards'],
  additionalProperties: false,
};

export interface TranslationRequest {
  readonly system: string;
  readonly user: string;
  readonly maxTokens: number;
}

export function translationRequest(batch: readonly TranslationCard[], languageName: string): TranslationRequest {
  const user = [
    `Translate these ${batch.length} captions into ${languageName}.`,
    `Answer as ${EXAMPLE_ANSWER}, with all of them, each number once.`,
    '',
    ...batch.map((card) => JSON.stringify({ n: card.n, text: card.text })),
  ].join('\n');
  return { system: TRANSLATE_SYSTEM, user, maxTokens: 200 + 2 * charactersOf(batch) + 16 * batch.length };
}

/** The usage of a translation run, for the broker's cost text. */
export function translationUsage(batches: readonly (readonly TranslationCard[])[], languageName: string) {
  const requests = batches.map((batch) => translationRequest(batch, languageName));
  return {
    requests: requests.length,
    inputTokens: requests.reduce((n, r) => n + Math.ceil((r.system.length + r.user.length) / 4), 0),
    outputTokens: requests.reduce((n, r) => n + r.maxTokens, 0),
  };
}

export type CardAnswer = { readonly state: 'translated'; readonly text: string } | { readonly state: 'repeated' | 'missing' };

/** Each card of the batch as the answer gave it: translated, repeated, or missing. */
export function readTranslation(value: unknown, batch: readonly TranslationCard[]): Map<number, CardAnswer> {
  const entries = typeof value === 'object' && value !== null && Array.isArray((value as { cards?: unknown }).cards)
    ? ((value as { cards: unknown[] }).cards)
    : [];
  const asked = new Set(batch.map((c) => c.n));
  const texts = new Map<number, string[]>();
  for (const entry of entries) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { n, text } = entry as { n?: unknown; text?: unknown };
    if (typeof n !== 'number' || !Number.isInteger(n) || !asked.has(n)) continue;
    texts.set(n, [...(texts.get(n) ?? []), typeof text === 'string' ? collapse(text) : '']);
  }
  return new Map(batch.map((card): [number, CardAnswer] => {
    const given = texts.get(card.n) ?? [];
    if (given.length > 1) return [card.n, { state: 'repeated' }];
    if (given.length === 1 && given[0] !== '') return [card.n, { state: 'translated', text: given[0] }];
    return [card.n, { state: 'missing' }];
  }));
}

export const needsSecondAsk = (answers: ReadonlyMap<number, CardAnswer>) => [...answers.values()].some((a) => a.state !== 'translated');

/** Each card's text from the first answer, else from the second; null when neither translated it. */
export function mergeTranslations(batch: readonly TranslationCard[], first: ReadonlyMap<number, CardAnswer>, second: ReadonlyMap<number, CardAnswer> | null): Map<number, string | null> {
  const textOf = (answer: CardAnswer | undefined) => (answer?.state === 'translated' ? answer.text : null);
  return new Map(batch.map((card) => [card.n, textOf(first.get(card.n)) ?? textOf(second?.get(card.n)) ?? null]));
}

/** A translation spread over a caption of `frames` frames, each word weighed by its characters. */
export function spreadTranslation(text: string, frames: number): CaptionWord[] {
  const words = text.split(/\s+/).filter((w) => w !== '');
  const weights = words.map((w) => Math.max(1, [...w].length));
  const total = weights.reduce((a, b) => a + b, 0);
  const out: CaptionWord[] = [];
  let carried: string[] = [];
  let previous = 0;
  let sum = 0;
  words.forEach((word, i) => {
    sum += weights[i];
    const end = i === words.length - 1 ? frames : Math.round((frames * sum) / total);
    carried.push(word);
    if (end > previous) {
      out.push({ text: carried.join(' '), start: previous, end });
      carried = [];
      previous = end;
    }
  });
  if (carried.length > 0) {
    const last = out.pop();
    if (last !== undefined) out.push({ ...last, text: [last.text, ...carried].join(' ') });
    else out.push({ text: carried.join(' '), start: 0, end: frames });
  }
  return out;
}

export interface TranslatedClip {
  readonly clip: CaptionClip;
  readonly trackId: string;
  readonly text: string;
}

/** The batch edit that adds the translated tracks, each just above its source, and hides the sources. */
export function translationEdit(sequence: Sequence, translated: readonly TranslatedClip[], languageName: string, prefix: string): EditCommand {
  if (translated.length === 0) throw new Error(NONE_BACK);
  const sources = sequence.tracks
    .map((track, index) => ({ track, index }))
    .filter(({ track }) => translated.some((t) => t.trackId === track.id));
  const commands: EditCommand[] = [];
  sources.forEach(({ track, index }, k) => {
    const id = `${prefix}-${track.id}`;
    const added: Track = { id, kind: 'caption', name: `${track.name || 'Captions'} · ${languageName}`, locked: false, hidden: false, muted: false, clips: [] };
    commands.push({ type: 'addTrack', sequenceId: sequence.id, track: added, index: index + k });
    translated
      .filter((t) => t.trackId === track.id)
      .sort((a, b) => a.clip.start - b.clip.start)
      .forEach((t, j) => {
        const clip: CaptionClip = { ...t.clip, id: `${id}-${j + 1}`, text: t.text, words: spreadTranslation(t.text, t.clip.duration) };
        commands.push({ type: 'insertClip', sequenceId: sequence.id, trackId: id, clip });
      });
    if (!track.hidden) commands.push({ type: 'setTrackFlags', sequenceId: sequence.id, trackId: track.id, hidden: true });
  });
  return { type: 'batch', label: `Translate captions into ${languageName}`, commands };
}

/** "1", "1 and 2", "1, 2 and 3". */
export function numbersText(numbers: readonly number[]): string {
  if (numbers.length <= 1) return numbers.join('');
  return `${numbers.slice(0, -1).join(', ')} and ${numbers.at(-1)}`;
}

export function translatedText(count: number, languageName: string, missing: readonly number[]): string {
  const done = `Translated ${count} caption${count === 1 ? '' : 's'} into ${languageName} on a new track; the originals are hidden.`;
  if (missing.length === 0) return done;
  const one = missing.length === 1;
  return `${done} Caption${one ? '' : 's'} ${numbersText(missing)} ${one ? 'was' : 'were'} not translated: the model left ${one ? 'it' : 'them'} out twice.`;
}
