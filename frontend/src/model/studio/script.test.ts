import { describe, expect, it } from 'vitest';
import {
  answerTokens, checkScript, cleanScript, continuationLimit, dropLeadingRepeats, dropRestated, fromOriginal, looksLikeJson, moreAsk,
  moreSeconds, planSections, scriptOfAnswer, sentences, shorterSeconds, spokenSeconds, targetWords, trimToWords, usableContinuation,
  wordsFor,
} from './script';
import { SCRIPT_SYSTEM, continuationHint, scriptUser, shortenUser } from './scriptPrompts';

const words = (n: number, word = 'word') => Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ');

describe('length rules', () => {
  it.each([
    ['', 'en', 0],
    ['   \n ', 'en', 0],
    ['one', 'en', 1],
    [words(23), 'en', 10],
    [words(138), 'en', 60],
    [words(139), 'fr-CA', 60],
    [words(8), 'en', 3],
    ['你好世界，这是一个测试句子。', 'zh-CN', 2],
    ['こんにちは', 'ja', 1],
    ['안녕 하세요 여러분', 'ko', 1],
    ['日本語の文章は 空白 を数えない', 'JA', 2],
  ])('spokenSeconds(%j, %s) is %d', (text, language, seconds) => {
    expect(spokenSeconds(text, language)).toBe(seconds);
  });

  it('counts words and sections, rounding half to even', () => {
    expect(wordsFor(2.5)).toBe(12);
    expect(wordsFor(10)).toBe(23);
    expect(wordsFor(20)).toBe(46);
    expect(wordsFor(12.5)).toBe(29);
    expect(planSections(112.5)).toBe(3); // 1.5 rounds to 2, raised to 3
    expect(planSections(262.5)).toBe(4); // 3.5 rounds to 4
    expect(planSections(337.5)).toBe(4); // 4.5 rounds to 4
    expect(planSections(120)).toBe(3);
    expect(planSections(600)).toBe(8);
    expect(planSections(3600)).toBe(24);
  });

  it.each([
    [60, 138],
    [5, 20],
    [8.7, 20],
    [120, 276],
    [600, 1380],
  ])('targetWords(%d) is %d', (seconds, n) => expect(targetWords(seconds)).toBe(n));

  it.each([
    [60, 'en', 410],
    [60, 'EN-gb', 410],
    [60, 'fil', 410],
    [60, 'ja', 740],
    [60, 'zh-TW', 740],
    [10, 'en', 256],
    [61, 'de', 413], // 213.5 whole, plus 200
    [30000, 'ko', 64000],
    [90, 'en', 515],
  ])('answerTokens(%d, %s) is %d', (seconds, language, tokens) => expect(answerTokens(seconds, language)).toBe(tokens));

  it('asks a continuation for the missing seconds', () => {
    expect(moreAsk(20)).toEqual({ seconds: 20, tokenSeconds: 90, words: 46 });
    expect(moreAsk(4.8)).toEqual({ seconds: 20, tokenSeconds: 90, words: 12 });
    expect(moreAsk(45.6)).toEqual({ seconds: 45, tokenSeconds: 135, words: 105 });
    expect(continuationLimit(46)).toBe(69);
    expect(moreSeconds(60, words(92))).toBe(20);
    expect(moreSeconds(120, words(92))).toBe(80);
    expect(shorterSeconds(60, words(276))).toBe(60);
    expect(shorterSeconds(120, words(138))).toBe(45);
    expect(shorterSeconds(60, words(10))).toBe(10);
  });
});

describe('script request texts', () => {
  const ask = { topic: 'Why octopuses have three hearts', seconds: 60, language: 'en' };

  it('a 60-second request is short-form, with no plan', () => {
    const user = scriptUser(ask, targetWords(60), planSections(60));
    expect(user.split('\n')).toEqual([
      'Topic: Why octopuses have three hearts',
      'Tone: educational',
      'Audience: general',
      'Platform: general — No platform-specific constraints. Write naturally.',
      'Theme: general — No specific subject-matter constraints.',
      'Target spoken length: ~60 seconds (~138 words).',
      'Hook style: Open with a bold, specific claim that states the core idea with no preamble.',
      'Language: en',
      'Structure:',
      'Short-form beat sheet: hook (1 line) -> tension or stakes (1-2 lines) -> 3 fast escalating beats, each with a mini-reveal -> twist or payoff -> a closing line that loops back to the hook.',
      'Write the script now.',
    ]);
  });

  it('a 120-second request is mid-length and planned in 3 sections; a 600-second one is long-form', () => {
    const user = scriptUser({ ...ask, seconds: 120, tone: 'dramatic', audience: 'teachers' }, targetWords(120), planSections(120));
    expect(user).toContain('Tone: dramatic\nAudience: teachers');
    expect(user).toContain('Structure:\nMid-length beat sheet: hook -> the promise');
    expect(user).toContain(
      '\nWRITE THE WHOLE SCRIPT IN THIS ONE RESPONSE, from the first word of the hook to the final line. It is narrated exactly as written, so it must be complete.\n1. First plan it in the JSON "outline" field: about 3 sections in order,',
    );
    expect(user).toContain('The counts must add up to about 276. No two sections');
    expect(user).toContain('\n2. Then write the complete narration in the JSON "script" field, following the outline section by section.');
    expect(user.endsWith('there is no recap at the end.\nWrite the script now.')).toBe(true);
    const long = scriptUser({ ...ask, seconds: 600 }, targetWords(600), planSections(600));
    expect(long).toContain('Structure:\nLong-form structure: a cold-open hook');
    expect(long).toContain('about 8 sections');
    expect(scriptUser({ ...ask, seconds: 360 }, 828, 5)).toContain('Mid-length');
    expect(scriptUser({ ...ask, seconds: 75 }, 172, 3)).toContain('Short-form');
  });

  it('a section hint takes the place of the structure and the plan', () => {
    const hint = continuationHint('Octopuses  have\nthree hearts. ', 46);
    const user = scriptUser({ ...ask, seconds: 200, sectionHint: hint }, targetWords(200), planSections(200));
    expect(user).not.toContain('Structure:');
    expect(user).not.toContain('WRITE THE WHOLE SCRIPT');
    expect(user).toContain(
      'Language: en\nYou are CONTINUING a script that is already written and is running short. Write ONLY the continuation: about 46 words, and no more.\n',
    );
    expect(user).toContain('Your FIRST sentence must be new. Begin exactly where the script stops. Do not pad.');
    expect(user).toContain('The script so far:\n<script_so_far>\nOctopuses have three hearts.\n</script_so_far>\nWrite the script now.');
  });

  it('the script so far keeps its last 120000 characters', () => {
    const hint = continuationHint(`start ${'x'.repeat(130000)} end`, 12);
    const body = hint.split('<script_so_far>\n')[1].split('\n</script_so_far>')[0];
    expect(body.startsWith('...x')).toBe(true);
    expect(body.length).toBe(120003);
    expect(body.endsWith(' end')).toBe(true);
  });

  it('the system text holds the fixed lines', () => {
    expect(SCRIPT_SYSTEM.startsWith('You are a top-tier scriptwriter for faceless YouTube, Shorts, TikTok and Reels channels.')).toBe(true);
    const heads = SCRIPT_SYSTEM.split('\n').filter((line) => /^[A-Z][A-Z -]+(?:\(|$)/.test(line));
    expect(heads).toEqual([
      'THE HOOK (first sentence, first 3 seconds)', 'RETENTION ENGINEERING', 'WRITING FOR THE EAR', 'TRUST', 'THE ENDING',
      'NOTHING TWICE', 'LENGTH AND FORMAT',
    ]);
    for (const line of [
      'Under 15 words. No greetings, no "hey guys", no "today we\'re going to", no "in this video", no throat-clearing.',
      'Every 2-4 sentences, give the viewer a new reason to keep watching',
      'Never invent statistics, studies, quotes, dates or names and present them as real.',
      'Hit the requested target length within ±10%.',
    ]) {
      expect(SCRIPT_SYSTEM).toContain(line);
    }
  });

  it('a shortening request holds the script between tags', () => {
    expect(shortenUser('One. Two.', 23, 2)).toBe(
      'Shorten this script to about 23 words; it has 2. Return the whole shortened script.\n<script>\nOne. Two.\n</script>',
    );
  });
});

describe('what the model answered', () => {
  it.each([
    [{ script: 'From JSON.', outline: 'x' }, 'ignored', 'From JSON.'],
    [{ outline: 'only a plan' }, 'raw <script>Raw.</script>', 'Raw.'],
    ['a string value', '<outline>1. Hook</outline>\n<script>The words.</script>\ntrailing', 'The words.'],
    [null, 'Intro <script>Cut off here', 'Cut off here'],
    [null, '<outline>\nplan\n</outline>\nThe text. </script>', '\nThe text. '],
    [null, 'Plain prose.', 'Plain prose.'],
    [{ script: 12 }, 'Raw text.', 'Raw text.'],
  ])('scriptOfAnswer(%j, %j)', (value, text, script) => expect(scriptOfAnswer(value, text)).toBe(script));

  it.each([
    ['{"script": "cut', true],
    ['  ```json\n{"scr', true],
    ['[[[[', true],
    ['Here it is: {"script"', false],
    ['Octopuses have three hearts.', false],
  ])('looksLikeJson(%j) is %s', (text, yes) => expect(looksLikeJson(text)).toBe(yes));
});

describe('cleanScript', () => {
  it.each([
    ['**Bold** claim', 'Bold claim'],
    ['Narration: Hello', 'Hello'],
    ['SCRIPT:Hello there', 'Hello there'],
    ['Section 2: Deeper', 'Deeper'],
    ['Voice-over: Hi', 'Hi'],
    ['"The whole thing quoted."', 'The whole thing quoted.'],
    ['“Curly quoted.”', 'Curly quoted.'],
    ['# A heading\nText', 'A heading\nText'],
    ['> quoted line\n>> deeper', 'quoted line\ndeeper'],
    ['- one\n* two\n• three\n12. four\n3) five', 'one\ntwo\nthree\nfour\nfive'],
    ['2.5 million people\n-5 degrees', '2.5 million people\n-5 degrees'],
    ['Say `this` <b>now</b>.', 'Say this now.'],
    ['A [music swells] pause (beat) here.', 'A pause here.'],
    ['Keep [' + 'x'.repeat(81) + '] long', 'Keep [' + 'x'.repeat(81) + '] long'],
    ['***very*** _soft_ __strong__ ~~gone~~ #tag', 'very soft strong gone tag'],
    ['Line one\r\nLine two\rLine three', 'Line one\nLine two\nLine three'],
    ['Para one.\n\n\nPara two.  And   more.', 'Para one. Para two. And more.'],
    ['<script>Tagged</script>', 'Tagged'],
    ['2 < 3 and 4 > 1', '2 < 3 and 4 > 1'],
    ['Narration: "Quoted after a label." (smiles)', 'Quoted after a label.'],
    ['   ', ''],
  ])('cleanScript(%j) is %j', (text, clean) => expect(cleanScript(text)).toBe(clean));
});

describe('sentences', () => {
  it.each([
    ['One. Two! Three? Four… Five', ['One.', 'Two!', 'Three?', 'Four…', 'Five']],
    ['He said "stop." Then left.', ['He said "stop."', 'Then left.']],
    ['(An aside.) Next one.', ['(An aside.)', 'Next one.']],
    ['Dr.Who is 3.5 m tall. Yes.', ['Dr.Who is 3.5 m tall.', 'Yes.']],
    ['第一句。 第二句！ 第三', ['第一句。', '第二句！', '第三']],
    ['पहला। दूसरा॥ तीसरा', ['पहला।', 'दूसरा॥', 'तीसरा']],
    ['هل؟ نعم۔ لا', ['هل؟', 'نعم۔', 'لا']],
    ['No stop at all', ['No stop at all']],
    ['', []],
  ])('sentences(%j)', (text, parts) => expect(sentences(text)).toEqual(parts));
});

describe('dropRestated', () => {
  const ten = 'The deep ocean floor is dark and cold all year round.';

  it.each([
    ['two identical one-word sentences both stay', 'Wow. Wow.', 'Wow. Wow.'],
    ['three words stay even when repeated', 'It is big. It is big.', 'It is big. It is big.'],
    ['an exact repeat of four words goes', 'Bees can see ultraviolet. Bees can see ultraviolet!', 'Bees can see ultraviolet.'],
    ['five words that differ by filler stay', 'Bees see ultraviolet light. Bees really see ultraviolet light.', 'Bees see ultraviolet light. Bees really see ultraviolet light.'],
    [
      'of two ten-word sentences differing in really and very, only the first stays',
      'The ocean floor is really dark and cold all year round. The ocean floor is very dark and cold all year round.',
      'The ocean floor is really dark and cold all year round.',
    ],
    [
      'a changed content word keeps the sentence',
      `${ten} The deep ocean floor is dark and warm all year round.`,
      `${ten} The deep ocean floor is dark and warm all year round.`,
    ],
    [
      'a restatement across paragraphs goes and the paragraphs are rebuilt',
      `${ten}\n\nSomething new is here today. The deep ocean floor is so dark and cold all year round.\n\nLast one here now.`,
      `${ten}\n\nSomething new is here today.\n\nLast one here now.`,
    ],
    ['nothing dropped leaves the text as it was', 'One  two.\n\nThree four.', 'One  two.\n\nThree four.'],
  ])('%s', (_, text, kept) => expect(dropRestated(text)).toBe(kept));

  it('judges a continuation against the script before it', () => {
    expect(dropRestated('The ocean floor is very dark and cold all year round. Whales sing there.', 'The ocean floor is dark and cold all year round.'))
      .toBe('Whales sing there.');
  });
});

describe('a continuation', () => {
  const script = 'Octopuses have three hearts. Two of them stop when they swim. That is why they would rather crawl along the sea floor.';

  it.each([
    ['a repeat of the last sentence', 'That is why they would rather crawl along the sea floor. Their blood is blue.', 'Their blood is blue.'],
    ['a near repeat sharing most of its letters', 'That is why they would rather crawl along the sea floor, really! Their blood is blue.', 'Their blood is blue.'],
    ['an empty sentence', '... Their blood is blue.', 'Their blood is blue.'],
    ['a short piece of the tail', 'Three hearts. Their blood is blue.', 'Their blood is blue.'],
    ['a new first sentence', 'Their blood is blue. Octopuses have three hearts.', 'Their blood is blue. Octopuses have three hearts.'],
    ['two short new words', 'Blue blood. Copper makes it.', 'Blue blood. Copper makes it.'],
  ])('drops its leading repeats: %s', (_, more, kept) => expect(dropLeadingRepeats(more, script)).toBe(kept));

  it('drops at most 12 leading sentences', () => {
    const more = `${Array(14).fill('Octopuses have three hearts.').join(' ')} New.`;
    expect(dropLeadingRepeats(more, script)).toBe('Octopuses have three hearts. Octopuses have three hearts. New.');
  });

  it.each([
    ['whole sentences within the count', 'One two three. Four five six. Seven eight.', 6, 'One two three. Four five six.'],
    ['an unfinished last sentence goes', 'One two. Three four. Five six', 10, 'One two. Three four.'],
    ['a last sentence closed by a quote stays', 'One two. He said "three."', 10, 'One two. He said "three."'],
    ['the first sentence stays even when too long', 'One two three four five. Six.', 2, 'One two three four five.'],
    ['a single unfinished sentence stays', 'One two three', 2, 'One two three'],
  ])('trimToWords: %s', (_, text, n, trimmed) => expect(trimToWords(text, n)).toBe(trimmed));

  it('is cleaned, stripped of repeats and trimmed, or refused when under 12 words', () => {
    const answer = `**That** is why they would rather crawl along the sea floor. ${words(8, 'blue')}. ${words(9, 'copper')}. ${words(30, 'tail')}.`;
    expect(usableContinuation(answer, script, 12)).toBe(`${words(8, 'blue')}. ${words(9, 'copper')}.`);
    expect(usableContinuation('Octopuses have three hearts. Short one here.', script, 46)).toBeNull();
  });
});

describe('fromOriginal', () => {
  it.each([
    ['Octopuses have three hearts and blue blood.', 'Octopuses have three hearts.', 1],
    ['Octopuses have three hearts and blue blood.', 'Octopuses have blue blood and nine brains.', 4 / 7],
    ['One two three four.', '', 0],
    ['One two three four.', '... !', 0],
  ])('fromOriginal(%j, %j)', (original, shorter, share) => expect(fromOriginal(original, shorter)).toBeCloseTo(share, 12));
});

describe('checkScript', () => {
  const stops = (n: number) => `${words(n)}.`;

  it.each([
    ['', 'Paste the words the narrator should say.'],
    [' \n ', 'Paste the words the narrator should say.'],
    [
      stops(33),
      'Your script is 33 words, about 14 seconds of speech. A story video needs at least 15 seconds (about 34 words). Add more to the script, or switch to Topic mode and the narration is written for you.',
    ],
    [stops(34), null],
  ])('the length rules of %j', (text, message) => expect(checkScript(text)).toBe(message));

  it('a single word is about 1 second; a stickman video names itself', () => {
    expect(checkScript('Hello', 'en', 20, 'stickman')).toBe(
      'Your script is 1 words, about 1 seconds of speech. A stickman video needs at least 20 seconds (about 46 words). Add more to the script, or switch to Topic mode and the narration is written for you.',
    );
  });

  const prompt =
    'This looks like an image prompt rather than something to be read aloud: a list of descriptions with no sentences. Paste the words the narrator should say, or switch to Topic mode and describe the video instead.';

  it.each([
    [`${stops(40)} Shot in 8K with bokeh.`, prompt],
    [`${stops(40)} Made in Unreal Engine.`, null],
    [`A lone castle, misty hills, golden light, ravens, a river, old bridges, soft rain, ${words(25)}`, prompt],
    [`A lone castle, misty hills, golden light, ravens, a river, old bridges. Soft rain. ${words(25)}.`, null],
    [`A lone castle, misty hills, golden light, ravens, a river, ${words(30)}`, null],
  ])('an image prompt: %j', (text, message) => expect(checkScript(text)).toBe(message));
});
