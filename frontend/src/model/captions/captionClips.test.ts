import { describe, expect, test } from 'vitest';
import { alignText, normalForm } from './align';
import {
  CAPTION_TRACK_NAME, TYPED_CAPTION_TEXT, addCaptionAtPlayhead, asSentence, captionTextChange, captionWordsOf,
  placeTimedWords, spreadText, validTimings,
} from './captionClips';
import { caption, captionProject, contextOf, run, trackOf } from './fixtures/captionProject';

const frames = (words: readonly { start: number; end: number }[]) => words.map((w) => [w.start, w.end]);

describe('word timings', () => {
  test.each([
    ['overlapping words move after the one before', [[0, 5], [3, 4]], 10, [[0, 5], [5, 6]]],
    ['words past the end are pulled back inside', [[0, 8], [8, 12]], 10, [[0, 8], [8, 10]]],
    ['a squeezed run keeps a frame for each word', [[0, 1], [9, 15], [9, 15]], 10, [[0, 1], [8, 9], [9, 10]]],
    ['empty words get a frame', [[2, 2]], 10, [[2, 3]]],
  ])('%s', (_name, input, duration, expected) => {
    expect(frames(validTimings(input.map(([start, end]) => ({ text: 'w', start: start!, end: end! })), duration))).toEqual(expected);
  });

  test('more words than frames are refused, never squeezed', () => {
    expect(() => spreadText('a b c', 2)).toThrow('3 words need at least 3 frames; the caption has 2');
  });

  test('a text is spread by characters, the last word ending with the clip', () => {
    expect(spreadText('a bbb cccc', 16)).toEqual([
      { text: 'a', start: 0, end: 2 }, { text: 'bbb', start: 2, end: 8 }, { text: 'cccc', start: 8, end: 16 },
    ]);
  });

  test('retyping keeps frames for the same number of words and spreads a different number over the clip', () => {
    const clip = caption('c', 0, 2, [['a', 0, 1], ['b', 1, 2]]);
    expect(captionTextChange(clip, 'a  b ')).toBeNull();
    expect(captionTextChange(clip, 'a c')).toEqual({ text: 'a c', words: [{ text: 'a', start: 0, end: 1 }, { text: 'c', start: 1, end: 2 }] });
    expect(captionTextChange(caption('c', 0, 30, [['a', 0, 30]]), 'one two')!.words).toHaveLength(2);
    expect(() => captionTextChange(clip, 'x y z')).toThrow('3 words need at least 3 frames');
  });

  test('messages become sentences', () => {
    expect(asSentence('that caption is no longer on the timeline')).toBe('That caption is no longer on the timeline.');
    expect(asSentence('Done.')).toBe('Done.');
  });
});

describe('adding captions', () => {
  test('a typed caption goes on a new Captions track at the top, three seconds long, as one step', () => {
    const project = captionProject([trackOf('v', [], 'video')]);
    const edit = addCaptionAtPlayhead(contextOf(project, 40), 'pop');
    expect(edit.command).toMatchObject({ type: 'batch', label: 'Add captions' });
    const track = run(project, edit.command).sequences[0]!.tracks[0]!;
    expect(track).toMatchObject({ kind: 'caption', name: CAPTION_TRACK_NAME });
    expect(track.clips[0]).toMatchObject({ start: 40, duration: 90, preset: 'pop', text: TYPED_CAPTION_TEXT });
    expect(edit.select).toEqual([track.clips[0]!.id]);
  });

  test('a typed caption steps past the clips in its way', () => {
    const project = captionProject([trackOf('c', [caption('a', 30, 30, [['x', 0, 30]]), caption('b', 100, 10, [['y', 0, 10]])])]);
    const edit = addCaptionAtPlayhead(contextOf(project, 20), 'pop');
    expect(edit.command).toMatchObject({ type: 'insertClip', trackId: 'c', clip: { start: 110 } });
  });

  test('timed words land on the first captions track when it is free there, else on a new track', () => {
    const words = [{ text: 'Hello', start: 1.02, end: 1.5 }, { text: 'there.', start: 1.5, end: 2.2 }];
    const free = captionProject([trackOf('c', [caption('a', 0, 20, [['x', 0, 20]])])]);
    const onFree = placeTimedWords(contextOf(free), words, { preset: 'trend-clean', label: 'Auto captions' });
    expect(onFree.command).toMatchObject({
      type: 'insertClip', trackId: 'c',
      clip: { start: 30, duration: 36, text: 'Hello there.', words: [{ text: 'Hello', start: 1, end: 15 }, { text: 'there.', start: 15, end: 36 }] },
    });
    const busy = captionProject([trackOf('c', [caption('a', 0, 40, [['x', 0, 40]])])]);
    const onBusy = placeTimedWords(contextOf(busy), words, { preset: 'trend-clean', label: 'Auto captions', reach: 4 });
    expect(onBusy.command).toMatchObject({ type: 'batch', label: 'Auto captions' });
    const tracks = run(busy, onBusy.command).sequences[0]!.tracks;
    expect(tracks.map((t) => t.clips.length)).toEqual([1, 1]);
    expect(tracks[0]!.clips[0]).toMatchObject({ start: 30, duration: 90 });
  });

  test('no words cannot be placed', () => {
    expect(() => placeTimedWords(contextOf(captionProject([])), [], { preset: 'x', label: 'x' })).toThrow('there are no words to caption');
  });

  test('the caption words of a sequence leave hidden tracks out and are in seconds, by time', () => {
    const project = captionProject([
      trackOf('a', [caption('a', 30, 30, [['late', 0, 15]])]),
      { ...trackOf('h', [caption('h', 0, 30, [['hidden', 0, 30]])]), hidden: true },
      trackOf('b', [caption('b', 0, 30, [['early', 0, 15]])]),
    ]);
    expect(captionWordsOf(project.sequences[0]!)).toEqual([
      { text: 'early', start: 0, end: 0.5 }, { text: 'late', start: 1, end: 1.5 },
    ]);
  });
});

describe('aligning text with timed words', () => {
  const timed = (...rows: [string, number, number][]) => rows.map(([text, start, end]) => ({ text, start, end }));
  const texts = (words: { text: string }[]) => words.map((w) => w.text);

  test('normal forms drop accents, case and punctuation', () => {
    expect(normalForm('Café,')).toBe('cafe');
    expect(normalForm('ﬁne')).toBe('fine');
  });

  test.each([
    ['matches take the text\'s punctuation and capitals', 'Hello, world!', timed(['hello', 0, 1], ['world', 1, 2]), ['Hello,', 'world!'], [[0, 1], [1, 2]]],
    ['a swapped word keeps the timed word inside the text\'s punctuation', '"Helo" world.', timed(['hello', 0, 1], ['world', 1, 2]), ['"hello"', 'world.'], [[0, 1], [1, 2]]],
    ['a lone punctuation token is glued to the word before', 'yes — no', timed(['yes', 0, 1], ['no', 1, 2]), ['yes—', 'no'], [[0, 1], [1, 2]]],
    ['a timed word the text lacks is kept', 'a c', timed(['a', 0, 1], ['b', 1, 2], ['c', 2, 3]), ['a', 'b', 'c'], [[0, 1], [1, 2], [2, 3]]],
    ['extra text words share the gap before the next timed word', 'a x y b', timed(['a', 0, 1], ['b', 3, 4]), ['a', 'x', 'y', 'b'], [[0, 1], [1, 2], [2, 3], [3, 4]]],
    ['extra words at the end sit at the last end with no length', 'a b z', timed(['a', 0, 1], ['b', 1, 2]), ['a', 'b', 'z'], [[0, 1], [1, 2], [2, 2]]],
    ['leading punctuation prefixes the first word', '¿ que', timed(['que', 0, 1]), ['¿que'], [[0, 1]]],
  ])('%s', (_name, text, words, expectedTexts, expectedTimes) => {
    const aligned = alignText(text, words);
    expect(texts(aligned)).toEqual(expectedTexts);
    expect(aligned.map((w) => [w.start, w.end])).toEqual(expectedTimes);
  });
});
