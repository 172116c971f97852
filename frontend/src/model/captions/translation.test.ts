import { describe, expect, test } from 'vitest';
import { newCaptionClip, newTrack, type CaptionClip, type Sequence } from '../document/project';
import {
  mergeTranslations, needsSecondAsk, numbersText, readTranslation, spreadTranslation, translatedText, translationBatches, translationCards,
  translationEdit, translationRequest, translationUsage, type TranslationCard,
} from './translation';

const caption = (id: string, start: number, text: string, duration = 30): CaptionClip =>
  newCaptionClip({ id, start, duration, text, words: text === '' ? [] : [{ text, start: 0, end: duration }] });
const cards = (texts: string[]): TranslationCard[] => texts.map((text, i) => ({ n: i + 1, clipId: `c${i + 1}`, text }));

describe('translation cards and batches', () => {
  test('cards follow the captions\' starts, collapse white space and leave out captions without words', () => {
    const made = translationCards([caption('b', 90, ' two \n words '), caption('a', 0, 'one'), caption('e', 45, '')]);
    expect(made).toEqual([{ n: 1, clipId: 'a', text: 'one' }, { n: 2, clipId: 'b', text: 'two words' }]);
  });

  test.each([
    ['41 short captions make 40 and 1', Array(41).fill('hi'), [40, 1]],
    ['3 captions of 1000 characters make 2 and 1', Array(3).fill('x'.repeat(1000)), [2, 1]],
    ['exactly 2400 characters fit one batch', ['x'.repeat(1200), 'y'.repeat(1200)], [2]],
    ['one caption longer than the limit goes alone', ['x'.repeat(3000), 'y'], [1, 1]],
  ])('%s', (_name, texts, sizes) => {
    expect(translationBatches(cards(texts)).map((b) => b.length)).toEqual(sizes);
  });

  test('the request: the count and language, the example answer, one compact line per card, and the token limit', () => {
    const request = translationRequest(cards(['Hello there', 'Bye "now"']), 'Spanish');
    expect(request.user.split('\n')).toEqual([
      'Translate these 2 captions into Spanish.',
      'Answer as {"cards": [{"n": <number>, "text": "<translation>"}]}, with all of them, each number once.',
      '',
      '{"n":1,"text":"Hello there"}',
      '{"n":2,"text":"Bye \\"now\\""}',
    ]);
    expect(request.system).toMatch(/^You translate a video's captions\. .* every number once\.$/);
    expect(request.maxTokens).toBe(200 + 2 * 20 + 16 * 2);
    const usage = translationUsage([cards(['a']), cards(['b', 'c'])], 'German');
    expect(usage.requests).toBe(2);
    expect(usage.outputTokens).toBe(200 + 2 + 16 + 200 + 4 + 32);
  });
});

describe('reading the model\'s answers', () => {
  const batch = cards(['one', 'two', 'three']);
  test('only objects with an integer number of the batch count; a repeat and a blank are not translations', () => {
    const answers = readTranslation({ cards: [{ n: 1, text: '  uno ' }, { n: 2, text: 'dos' }, { n: 2, text: 'dos' }, { n: 3, text: 7 }, { n: 9, text: 'x' },
      { n: 1.5, text: 'y' }, 'nope', null, { n: '1', text: 'z' }] }, batch);
    expect([...answers.entries()]).toEqual([[1, { state: 'translated', text: 'uno' }], [2, { state: 'repeated' }], [3, { state: 'missing' }]]);
    expect(needsSecondAsk(answers)).toBe(true);
    expect([...readTranslation('not an object', batch).values()].every((a) => a.state === 'missing')).toBe(true);
  });

  test('a second answer fills what the first left out or repeated; what both leave out stays missing', () => {
    const first = readTranslation({ cards: [{ n: 1, text: 'uno' }, { n: 2, text: 'dos' }, { n: 2, text: 'dos' }] }, batch);
    const both = mergeTranslations(batch, first, readTranslation({ cards: [{ n: 1, text: 'UNO' }, { n: 2, text: 'dos' }, { n: 3, text: 'tres' }] }, batch));
    expect([...both.values()]).toEqual(['uno', 'dos', 'tres']);
    const still = mergeTranslations(batch, first, readTranslation({ cards: [] }, batch));
    expect([...still.values()]).toEqual(['uno', null, null]);
  });
});

describe('spreading a translation over a caption', () => {
  test.each([
    ['words by their characters', 'ab abcd', 6, [{ text: 'ab', start: 0, end: 2 }, { text: 'abcd', start: 2, end: 6 }]],
    ['more words than frames keeps fewer words, short ones joined to the next', 'y el de la casa es mía', 4,
      [{ text: 'y el', start: 0, end: 1 }, { text: 'de la', start: 1, end: 2 }, { text: 'casa', start: 2, end: 3 }, { text: 'es mía', start: 3, end: 4 }]],
    ['a one-frame caption is one word', 'hola a todos', 1, [{ text: 'hola a todos', start: 0, end: 1 }]],
  ])('%s', (_name, text, frames, words) => {
    expect(spreadTranslation(text, frames)).toEqual(words);
  });

  test('a Spanish translation of a 10-frame caption keeps every word one frame or more', () => {
    const words = spreadTranslation('Y entonces le dije a él que no lo haría de ninguna manera ni hoy ni mañana', 10);
    expect(words.length).toBeLessThanOrEqual(10);
    expect(words.every((w, i) => w.end > w.start && (i === 0 ? w.start === 0 : w.start === words[i - 1].end))).toBe(true);
    expect(words.at(-1)!.end).toBe(10);
    expect(words.map((w) => w.text).join(' ')).toBe('Y entonces le dije a él que no lo haría de ninguna manera ni hoy ni mañana');
  });
});

describe('the translation edit', () => {
  const sequence: Sequence = {
    id: 's', name: 'S', fps: { numerator: 30, denominator: 1 }, width: 1920, height: 1080, colourSpace: 'rec709', aspect: '16:9', markers: [],
    background: { kind: 'colour', colour: '#000000' } as Sequence['background'], compound: false,
    tracks: [
      { ...newTrack('A', 'caption', 'Captions'), clips: [caption('a1', 0, 'hello'), caption('a2', 60, 'world')] },
      { ...newTrack('B', 'caption', ''), hidden: true, clips: [caption('b1', 0, 'other')] },
      newTrack('V', 'video', 'Video 1'),
    ],
  };

  test('each source gets a track just above it, clips copied in start order with spread words, and visible sources hidden', () => {
    const edit = translationEdit(sequence, [
      { clip: sequence.tracks[0].clips[1] as CaptionClip, trackId: 'A', text: 'mundo' },
      { clip: sequence.tracks[0].clips[0] as CaptionClip, trackId: 'A', text: 'hola' },
      { clip: sequence.tracks[1].clips[0] as CaptionClip, trackId: 'B', text: 'otro' },
    ], 'Spanish', 'translation-x');
    if (edit.type !== 'batch') throw new Error('a batch');
    expect(edit.label).toBe('Translate captions into Spanish');
    const summary = edit.commands.map((c) => {
      if (c.type === 'addTrack') return ['addTrack', c.track.id, c.track.name, c.index];
      if (c.type === 'insertClip') return ['insertClip', c.trackId, c.clip.id, c.clip.start, (c.clip as CaptionClip).text, (c.clip as CaptionClip).words];
      if (c.type === 'setTrackFlags') return ['hide', c.trackId, c.hidden];
      return [c.type];
    });
    expect(summary).toEqual([
      ['addTrack', 'translation-x-A', 'Captions · Spanish', 0],
      ['insertClip', 'translation-x-A', 'translation-x-A-1', 0, 'hola', [{ text: 'hola', start: 0, end: 30 }]],
      ['insertClip', 'translation-x-A', 'translation-x-A-2', 60, 'mundo', [{ text: 'mundo', start: 0, end: 30 }]],
      ['hide', 'A', true],
      ['addTrack', 'translation-x-B', 'Captions · Spanish', 2],
      ['insertClip', 'translation-x-B', 'translation-x-B-1', 0, 'otro', [{ text: 'otro', start: 0, end: 30 }]],
    ]);
  });

  test('nothing translated is refused', () => {
    expect(() => translationEdit(sequence, [], 'Spanish', 'p')).toThrow('the model gave none of the captions back: try again');
  });
});

describe('the result line', () => {
  test.each([
    [[], 1, 'Translated 1 caption into French on a new track; the originals are hidden.'],
    [[3], 4, 'Translated 4 captions into French on a new track; the originals are hidden. Caption 3 was not translated: the model left it out twice.'],
    [[2, 5], 4, 'Translated 4 captions into French on a new track; the originals are hidden. Captions 2 and 5 were not translated: the model left them out twice.'],
  ])('missing %j', (missing, count, text) => {
    expect(translatedText(count, 'French', missing)).toBe(text);
  });

  test('three or more numbers join the last two with "and"', () => {
    expect(numbersText([1, 4, 9])).toBe('1, 4 and 9');
  });
});
