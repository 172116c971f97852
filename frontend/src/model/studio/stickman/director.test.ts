import { describe, expect, it } from 'vitest';
import {
  CHUNK_WORDS, NARRATION_CHARACTERS, chunkDirection, chunksOf, directorBlock, directorUser, estimatedSeconds, readDirection, sentencesOf, wordsIn,
} from './director';
import { SCRIPT_STYLES, lookNamed, paceNamed } from './directorLooks';

const member = (id: string, hair = 'short', accessory = 'none', extra: Record<string, unknown> = {}) => ({ id, role: `the ${id}`, hair, accessory, build: 'adult', ...extra });
const answer = (value: unknown) => JSON.stringify(value);

describe('splitting the script', () => {
  it.each([
    ['Hi there. How are you?', ['Hi there.', 'How are you?']],
    ['"Stop!" she said. Then she left.', ['"Stop!"', 'she said.', 'Then she left.']],
    ['It cost 3.5 million. Wow', ['It cost 3.5 million.', 'Wow']],
    ['Wait... what?! No (really.) Yes', ['Wait...', 'what?!', 'No (really.)', 'Yes']],
    ['你好。再见！', ['你好。', '再见！']],
    ['नमस्ते। धन्यवाद॥ ठीक', ['नमस्ते।', 'धन्यवाद॥', 'ठीक']],
    ['   ', []],
  ])('cuts %j into its sentences', (text, sentences) => {
    expect(sentencesOf(text)).toEqual(sentences);
  });

  it('counts words, or letters over 1.7 in a language without spaces, and estimates seconds at 2.5 words a second', () => {
    expect(wordsIn('one  two\nthree', 'en')).toBe(3);
    expect(wordsIn('你好世界。', 'zh')).toBeCloseTo(4 / 1.7, 12);
    expect([estimatedSeconds('one two three four five'), estimatedSeconds('hi'), estimatedSeconds('w '.repeat(80))]).toEqual([2, 0.8, 20]);
  });

  it('cuts a 500-word script at sentence ends into chunks of at most 112.5 words', () => {
    const lengths = [7, 19, 12, 30, 4, 25, 16, 9, 22, 11];
    const sentences: string[] = [];
    for (let i = 0, words = 0; words < 500; i++) {
      const n = lengths[i % lengths.length];
      sentences.push(`${Array.from({ length: n }, (_, k) => `w${i}x${k}`).join(' ')}.`);
      words += n;
    }
    const chunks = chunksOf(sentences.join(' '));
    expect(chunks.length).toBeGreaterThan(4);
    for (const chunk of chunks) {
      expect(wordsIn(chunk.text)).toBeLessThanOrEqual(CHUNK_WORDS);
      expect(chunk.text).toBe(sentences.slice(chunk.first, chunk.last + 1).join(' '));
    }
    expect(chunks.map((c) => c.first)).toEqual([0, ...chunks.slice(0, -1).map((c) => c.last + 1)]);
    expect(chunks.at(-1)!.last).toBe(sentences.length - 1);
    // Each chunk is as full as the next sentence allows.
    for (let k = 0; k + 1 < chunks.length; k++) expect(wordsIn(chunks[k].text) + wordsIn(sentences[chunks[k + 1].first])).toBeGreaterThan(CHUNK_WORDS);
  });

  it('keeps a sentence longer than a chunk whole, in a chunk of its own', () => {
    const long = `${Array.from({ length: 130 }, (_, k) => `w${k}`).join(' ')}.`;
    expect(chunksOf(`Short one. ${long} Short two.`).map((c) => [c.first, c.last, wordsIn(c.text)])).toEqual([[0, 0, 2], [1, 1, 130], [2, 2, 2]]);
  });

  it('joins sentences without a space in a language without spaces', () => {
    expect(chunksOf('你好。再见！', 'zh')).toEqual([{ text: '你好。再见！', first: 0, last: 1 }]);
  });
});

describe('the director request', () => {
  it('gives the language, frame, style, look, pace and numbered sentences', () => {
    const user = directorUser(['One.', 'Two.'], { language: 'es-MX', aspect: '9:16', style: SCRIPT_STYLES.list, look: lookNamed('storytime'), pace: paceNamed('fast') });
    expect(user.split('\n\n')).toEqual([
      'LANGUAGE OF THE NARRATION: Spanish (write every field in English - they are staging notes)',
      'FRAME: 9:16',
      `NARRATION STYLE: Numbered list: ${SCRIPT_STYLES.list.directive}`,
      'LOOK / NICHE DIRECTION: A personal story told fast. Two characters in most scenes, reacting to each other. Change location when the story moves.',
      `PACE: ${paceNamed('fast').directing_note}`,
      'NARRATION (2 sentences):\n0. One.\n1. Two.',
      'Direct the whole video now.',
    ]);
    expect(directorUser(['x'], { language: 'xx-YY' })).toMatch(/^LANGUAGE OF THE NARRATION: xx-YY .*\n\nFRAME: 16:9\n\nNARRATION/);
  });

  it('stops the numbered sentences before the line that takes them past 90,000 characters', () => {
    const sentence = 'w'.repeat(997);
    const user = directorUser(Array.from({ length: 100 }, () => sentence), {});
    const lines = user.split('\n').filter((l) => l.endsWith(sentence));
    expect(lines.length).toBeLessThan(100);
    expect(lines.reduce((n, l) => n + l.length + 1, 0)).toBeLessThanOrEqual(NARRATION_CHARACTERS);
    expect(user).toContain(`NARRATION (${lines.length} sentences):`);
  });
});

describe('reading the direction', () => {
  const sentences = ['a.', 'b.', 'c.', 'd.', 'e.'];

  it('reads cast, places and shots by their rules', () => {
    const { direction, salvaged } = readDirection(
      `Here it is:\n\`\`\`json\n${answer({
        cast: [member('hero'), member('Big Boss', 'bald', 'tie'), member('hero', 'long'), member('1st'), member('kid', 'mohawk', 'cape', { build: 'giant' })],
        places: [{ id: 'office', location: 'an open office', background: 'room' }, { id: 'sky_high', background: 'void' }],
        shots: [
          { first: 1, place: 'office', cast: ['hero', 'big_boss', 'hero', 'ghost'], visual: 'v1', size: 'close' },
          { first: 1, place: 'office', cast: [], visual: 'again', size: 'wide' },
          { first: 3, place: 'moon', cast: ['kid'], visual: 'v2', size: 'huge' },
          { first: 9, place: 'office', cast: [], visual: 'past the end', size: 'wide' },
          { first: 2.5, place: 'office', cast: [], visual: 'not whole', size: 'wide' },
        ],
      })}\n\`\`\``,
      sentences,
    );
    expect(salvaged).toBe(false);
    expect(direction!.cast).toEqual([
      member('hero'), { ...member('big_boss', 'bald', 'tie'), role: 'the Big Boss' },
      // an unknown hair and accessory become short and none, taken by the hero: the first free pair
      { ...member('kid', 'short', 'glasses') },
    ]);
    expect(direction!.places).toEqual([{ id: 'office', location: 'an open office', background: 'room' }, { id: 'sky_high', location: 'sky high', background: 'room' }]);
    expect(direction!.shots).toEqual([
      { first: 0, place: 'office', cast: ['hero', 'big_boss'], visual: 'v1', size: 'close' },
      { first: 1, place: 'office', cast: ['hero', 'big_boss'], visual: 'v1', size: 'close' },
      { first: 3, place: 'office', cast: ['kid'], visual: 'v2', size: 'medium' },
    ]);
  });

  it.each([
    [[['short', 'none'], ['short', 'none']], [['short', 'none'], ['short', 'glasses']]],
    [[['short', 'none'], ['short', 'glasses'], ['short', 'none']], [['short', 'none'], ['short', 'glasses'], ['short', 'sunglasses']]],
    [[['bald', 'tie'], ['bald', 'tie'], ['none', 'none']], [['bald', 'tie'], ['short', 'none'], ['none', 'none']]],
  ])('gives cast %j distinct looks: %j', (asked, given) => {
    const cast = asked.map(([hair, accessory], i) => member(`c${i}`, hair, accessory));
    expect(readDirection(answer({ cast }), sentences).direction!.cast.map((c) => [c.hair, c.accessory])).toEqual(given);
  });

  it('keeps at most 6 cast and 12 places', () => {
    const d = readDirection(answer({
      cast: Array.from({ length: 9 }, (_, i) => member(`c${i}`, 'short', 'none')),
      places: Array.from({ length: 15 }, (_, i) => ({ id: `p${i}`, location: 'x', background: 'hills' })),
    }), sentences).direction!;
    expect([d.cast.length, d.places.length]).toEqual([6, 12]);
  });

  it('keeps the finished cast, places and shots of a reply cut off mid-cast or mid-shot', () => {
    const cutCast = `{"cast": [${answer(member('hero'))}, ${answer(member('mum', 'bun'))}, {"id": "dad", "role": "her fa`;
    expect(readDirection(cutCast, sentences)).toEqual({ direction: { sentences, cast: [member('hero'), member('mum', 'bun')], places: [], shots: [] }, salvaged: true });
    const full = answer({ cast: [member('hero')], places: [{ id: 'park', location: 'a park', background: 'hills' }], shots: [{ first: 0, place: 'park', cast: ['hero'], visual: 'v', size: 'wide' }, { first: 2, place: 'park', cast: ['hero'], visual: 'w', size: 'close' }] });
    const cutShot = full.slice(0, full.lastIndexOf('"place"'));
    const { direction, salvaged } = readDirection(cutShot, sentences);
    expect(salvaged).toBe(true);
    expect(direction!.shots).toEqual([{ first: 0, place: 'park', cast: ['hero'], visual: 'v', size: 'wide' }]);
  });

  it.each([
    ['prose without JSON', 'I cannot direct this.'],
    ['an empty plan', answer({ cast: [], places: [], shots: [] })],
    ['an array', answer([member('hero')])],
    ['objects nested 10,000 deep', `${'{"a":'.repeat(10000)}1${'}'.repeat(10000)}`],
    ['a cut-off reply nested 10,000 deep', `{"cast": ${'['.repeat(10000)}`],
    ['lists nested 10,000 deep inside the cast', `{"cast": ${'['.repeat(10000)}${']'.repeat(10000)}}`],
  ])('gives no direction for %s', (_, text) => {
    expect(readDirection(text, sentences).direction).toBeNull();
  });
});

describe('the direction in the chunk requests', () => {
  const direction = readDirection(answer({
    cast: [member('hero'), member('boss', 'bald', 'tie')],
    places: [{ id: 'office', location: 'an open office', background: 'room' }],
    shots: [
      { first: 0, place: 'office', cast: ['hero'], visual: 'the hero at a desk', size: 'medium' },
      { first: 2, place: '', cast: [], visual: '', size: 'close' },
      { first: 4, place: 'office', cast: ['hero', 'boss'], visual: 'the boss arrives', size: 'wide' },
    ],
  }), ['One two three four five six seven eight nine ten.', 'Two.', 'Three is here.', 'Four.', 'Five.', 'Six.']).direction!;

  it('lists the cast and the places word for word', () => {
    expect(directorBlock(direction)).toBe([
      '', 'THE DIRECTOR HAS CAST AND LOCATED THIS WHOLE VIDEO. Follow it exactly.',
      'CAST - use these character ids and no others for anyone the story is about (background people are crowds):', '- hero: the hero', '- boss: the boss',
      'PLACES - every scene\'s `location` is copied WORD FOR WORD from this list, and its `background` is the one given here:',
      '- office: location "an open office", background "room"',
    ].join('\n'));
  });

  it('gives a chunk the shots over its sentences, each from its first sentence inside the chunk', () => {
    const lines = chunkDirection(direction, { text: '', first: 1, last: 3 })!.split('\n');
    expect(lines[0]).toMatch(/^DIRECTION FOR THIS PART - planned for the whole video/);
    expect(lines.slice(1)).toEqual([
      '- From "Two.": location "an open office", background "room"; cast: hero; show: the hero at a desk; shot: medium',
      '- From "Three is here.": location "an open office", background "room"; cast: the hero; show: something happening; shot: close',
    ]);
    expect(chunkDirection(direction, { text: '', first: 0, last: 0 })).toContain('- From "One two three four five six seven eight nine...": ');
    expect(chunkDirection({ ...direction, shots: [] }, { text: '', first: 0, last: 5 })).toBeNull();
  });
});
