import { describe, expect, it } from 'vitest';
import { checkTake, extraPhrases, findPhantoms, takeSummary, timeLeft, type Take } from './take';
import type { HeardWord } from './takeSound';

/** Heard words one after the other, each `step` seconds long from `from`. */
const timed = (text: string, from = 0, step = 0.4): HeardWord[] =>
  text.split(' ').map((word, i) => ({ word, start: from + i * step, end: from + (i + 1) * step - 0.05 }));

const words = (n: number) => Array.from({ length: n }, (_, i) => `word${String.fromCharCode(97 + (i % 26))}${String.fromCharCode(97 + Math.floor(i / 26))}`).join(' ');

describe('the verdict of a take', () => {
  // 138 words are 60 s of speech.
  const script = words(138);
  const all = timed(script);
  it.each([
    ['far longer than the script', 140, all, 'too-long'],
    ['just inside the long limit', 132.8, all, 'good'],
    ['far shorter than the script', 23, all, 'too-short'],
    ['just inside the short limit', 24, all, 'good'],
    ['with 80 % of its words heard', 60, all.slice(0, 110), 'missing-words'],
    ['with 85 % of its words heard', 60, all.slice(0, 118), 'good'],
    ['heard as nothing at all', 60, [], 'missing-words'],
  ] as const)('a take %s is judged %s', (_, seconds, heard, verdict) => {
    const check = checkTake({ script, words: heard, seconds });
    expect(check.expectedSeconds).toBe(60);
    expect(check.verdict).toBe(verdict);
  });

  it('counts the share of the script heard, leaving numbers out', () => {
    expect(checkTake({ script: 'In 1999 there were 42 of them', words: timed('in there were of them'), seconds: 2 }).heard).toBe(1);
    expect(checkTake({ script: '1999 42 7', words: [], seconds: 2 }).heard).toBe(1);
    expect(checkTake({ script: 'one two three four', words: timed('one two'), seconds: 2 }).heard).toBe(0.5);
  });

  it('uses the expected seconds it is given', () => {
    const check = checkTake({ script: words(10), words: timed(words(10)), seconds: 30, expectedSeconds: 12 });
    expect([check.expectedSeconds, check.verdict]).toEqual([12, 'too-long']);
  });
});

describe('stray words', () => {
  const script = 'a river carried one boat then past our old mill and one sleeping village';
  /** The script heard with the `stray` words said after word `after`, lasting `seconds` in all. */
  const strayAt = (stray: string, after = 6, seconds = 0.3, said = script) => {
    const list = said.split(' ');
    const before = timed(list.slice(0, after + 1).join(' '));
    const at = before.at(-1)!.end + 0.05;
    const strays = stray.split(' ');
    const each = seconds / strays.length;
    return [
      ...before,
      ...strays.map((word, i) => ({ word, start: at + i * each, end: at + (i + 1) * each })),
      ...timed(list.slice(after + 1).join(' '), at + seconds + 0.05),
    ];
  };

  it('finds a short um between two matching runs and widens it by 0.02 s', () => {
    const heard = strayAt('um');
    const [um] = heard.filter((w) => w.word === 'um');
    const spans = findPhantoms(script, heard);
    expect(spans).toHaveLength(1);
    expect(spans[0].start).toBeCloseTo(um.start - 0.02, 9);
    expect(spans[0].end).toBeCloseTo(um.end + 0.02, 9);
  });

  it('cuts a stray "the" among unlike words, but not one said next to the script\'s "then"', () => {
    expect(findPhantoms(script, strayAt('the', 9))).toHaveLength(1);
    expect(findPhantoms(script, strayAt('the', 5))).toEqual([]);
  });

  const short = 'one boat then past our old mill';
  it.each([
    ['a stray that lasts too long', script, strayAt('um', 6, 1.3)],
    ['a stray with a digit', script, strayAt('um2')],
    ['a stray of more than ten letters', script, strayAt('hmmmmmmmmmmm')],
    ['three stray words', script, strayAt('um uh er')],
    ['a stray after a single matching word', script, strayAt('um', 0)],
    ['a stray in a script of fewer than eight words', short, strayAt('um', 3, 0.3, short)],
  ])('leaves %s', (_, said, heard) => {
    expect(findPhantoms(said, heard)).toEqual([]);
  });

  it('cuts two stray words as one span', () => {
    expect(findPhantoms(script, strayAt('um uh'))).toHaveLength(1);
  });
});

describe('the phrases an own recording adds', () => {
  it('are the heard words between two script words heard apart', () => {
    const heard = timed('the river carried as I said before the boat past the mill');
    expect(extraPhrases('the river carried the boat past the mill', heard)).toEqual([
      { text: 'as I said before', start: heard[3].start, end: heard[6].end },
    ]);
  });
});

describe('the summary of a take', () => {
  const take: Take = { mediaId: 'm', seconds: 62, words: [], verdict: 'good', heard: 0.96, expectedSeconds: 60, cutSeconds: 0, tries: 1 };
  it.each([
    [take, 'Heard 96% of the script in the take, 1:02 long.'],
    [{ ...take, tries: 2, cutSeconds: 0.34 }, 'Heard 96% of the script in the take, 1:02 long, made twice. The voice added words the script does not have: 0.3 s of them were cut out.'],
    [{ ...take, cutSeconds: 0.04 }, 'Heard 96% of the script in the take, 1:02 long.'],
    [{ ...take, verdict: 'missing-words', heard: 0.8 }, 'The take missed part of the script: 80% of it was heard. Listen to it in the project before you use it, or make it again.'],
    [{ ...take, verdict: 'too-long', seconds: 140, tries: 2 }, "The take runs 2:20, made twice, far longer than the script's 1:00: the voice may have run on past it. Listen to it in the project before you use it, or make it again."],
    [{ ...take, verdict: 'too-short', seconds: 23 }, "The take is only 0:23, far shorter than the script's 1:00: part of it may be missing. Listen to it in the project before you use it, or make it again."],
    [{ ...take, guessed: ['Zorblax'] }, 'Heard 96% of the script in the take, 1:02 long. It guessed how to say Zorblax: listen to it, and if one sounds wrong, write it as it sounds.'],
    [{ ...take, guessed: ['a', 'b', 'a', 'c', 'd', 'e', 'f', 'g'] }, 'Heard 96% of the script in the take, 1:02 long. It guessed how to say a, b, c, d, e, and 2 more: listen to them, and if one sounds wrong, write it as it sounds.'],
    [
      { ...take, extra: [1, 2, 3, 4].map((n) => ({ text: `aside ${n}`, start: 60 * n + 5, end: 60 * n + 6 })) },
      'Heard 96% of the script in the take, 1:02 long. The recording also says what the script does not: “aside 1” at 1:05, “aside 2” at 2:05, “aside 3” at 3:05, and 1 more. The scenes are timed by the script\'s words around them.',
    ],
  ] as [Take, string][])('%j reads as its paragraph', (given, text) => {
    expect(takeSummary(given)).toBe(text);
  });

  it('names what was read', () => {
    expect(takeSummary(take, 'story')).toBe('Heard 96% of the story in the take, 1:02 long.');
  });
});

describe('time left', () => {
  it.each([
    [10, 0.5, 10],
    [3, 0.05, 57],
    [2.9, 0.5, null],
    [10, 0.04, null],
    [10, 1, null],
    [10, null, null],
  ])('%s s elapsed with %s done leaves %s', (elapsed, share, left) => {
    const got = timeLeft(elapsed, share);
    if (left === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(left, 9);
  });
});
