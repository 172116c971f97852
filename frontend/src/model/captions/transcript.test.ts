import { describe, expect, test } from 'vitest';
import type { CaptionClip } from '../document/project';
import { caption, captionProject, contextOf, run, trackOf } from './fixtures/captionProject';
import {
  canSplit, countMatches, cursorWord, editLine, lineTime, matchText, mergeLine, replaceInCaptions, shiftLine, splitLine,
  spokenLine, transcriptLines, type TranscriptLine,
} from './transcript';

const abc = () => caption('c', 0, 30, [['a', 0, 10], ['b', 10, 20], ['c', 20, 30]]);
const oneTrack = (...clips: CaptionClip[]) => captionProject([trackOf('t', clips)]);
const clipAfter = (project: ReturnType<typeof oneTrack>, id = 'c') =>
  project.sequences[0]!.tracks.flatMap((t) => t.clips).find((c) => c.id === id) as CaptionClip | undefined;
const wordRows = (clip: CaptionClip | undefined) => clip?.words.map((w) => [w.text, w.start, w.end]);

describe('transcript lines', () => {
  test('lines follow the renderer\'s cards, by start then track order', () => {
    const project = captionProject([
      trackOf('top', [caption('late', 60, 30, [['Later', 0, 30]])]),
      trackOf('low', [caption('two', 0, 60, [['One', 0, 10], ['sentence.', 10, 20], ['Another', 30, 40], ['here.', 40, 60]])]),
    ]);
    const lines = transcriptLines(project.sequences[0]!);
    expect(lines.map((l) => [l.text, l.start, l.end, l.first, l.clipFirst, l.clipLast])).toEqual([
      ['One sentence.', 0, 20, 0, true, false],
      ['Another here.', 30, 60, 2, false, true],
      ['Later', 60, 90, 0, true, true],
    ]);
    expect(spokenLine(lines, 25)).toBeNull();
    expect(spokenLine(lines, 59)!.text).toBe('Another here.');
  });

  test('a caption without words is one line of its text', () => {
    const project = oneTrack({ ...caption('c', 5, 30, []), text: 'typed only' });
    expect(transcriptLines(project.sequences[0]!)).toMatchObject([{ text: 'typed only', count: 0, start: 5, end: 35 }]);
  });

  test.each([
    [1845, 30, '1:01.5'], [0, 30, '0:00.0'], [29, 30, '0:00.9'], [36000, 30, '20:00.0'],
  ])('frame %i at %i fps reads %s', (frames, fps, text) => {
    expect(lineTime(frames, fps)).toBe(text);
  });

  test('the cursor word counts the whole words ending at or before the cursor', () => {
    expect([0, 1, 2, 3, 6].map((at) => cursorWord('ab cd ef', at))).toEqual([0, 0, 1, 1, 2]);
  });
});

describe('line edits', () => {
  const line = (project: ReturnType<typeof oneTrack>, k = 0): TranscriptLine => transcriptLines(project.sequences[0]!)[k]!;

  test('a corrected word keeps its frames; white space alone is no change', () => {
    const project = oneTrack(caption('c', 0, 2, [['a', 0, 1], ['b', 1, 2]]));
    expect(editLine(project.sequences[0]!, line(project), '  a   b  ')).toBeNull();
    const after = run(project, editLine(project.sequences[0]!, line(project), 'a x'));
    expect(wordRows(clipAfter(after))).toEqual([['a', 0, 1], ['x', 1, 2]]);
    expect(clipAfter(after)!.text).toBe('a x');
  });

  test('a different number of words shares the line\'s span, and more words than frames is refused', () => {
    const project = oneTrack(caption('c', 0, 4, [['a', 0, 1], ['b', 1, 2]]));
    const after = run(project, editLine(project.sequences[0]!, line(project), 'abc'));
    expect(wordRows(clipAfter(after))).toEqual([['abc', 0, 2]]);
    expect(() => editLine(project.sequences[0]!, line(project), 'x y z')).toThrow('3 words need at least 3 frames; they have 2');
  });

  test('clearing every word deletes the caption', () => {
    const project = oneTrack(caption('c', 0, 4, [['a', 0, 4]]));
    expect(clipAfter(run(project, editLine(project.sequences[0]!, line(project), ' ')))).toBeUndefined();
  });

  test('a line whose clip has gone is refused', () => {
    const project = oneTrack(abc());
    const gone = { ...line(project), clipId: 'missing' };
    expect(() => editLine(project.sequences[0]!, gone, 'x')).toThrow('that caption is no longer on the timeline');
  });

  test('splitting at the cursor word makes a new clip from that word on', () => {
    const project = oneTrack(abc());
    const l = line(project);
    expect(canSplit(l, 0)).toBe(false);
    expect(canSplit(l, 3)).toBe(false);
    const edit = splitLine(contextOf(project), l, 2)!;
    const tracks = run(project, edit.command).sequences[0]!.tracks[0]!.clips as CaptionClip[];
    expect(tracks.map((c) => [c.start, c.duration, c.text])).toEqual([[0, 20, 'a b'], [20, 10, 'c']]);
  });

  test('merging joins the next caption on the track into one undo step', () => {
    const project = oneTrack(caption('c', 0, 10, [['a', 0, 10]]), caption('d', 20, 10, [['b', 0, 5]]));
    const command = mergeLine(project.sequences[0]!, line(project));
    expect(command).toMatchObject({ type: 'batch', label: 'Merge captions' });
    const merged = clipAfter(run(project, command));
    expect([merged!.duration, merged!.text]).toEqual([30, 'a b']);
    expect(wordRows(merged)).toEqual([['a', 0, 10], ['b', 20, 25]]);
    expect(mergeLine(project.sequences[0]!, line(project, 1))).toBeNull();
  });

  test.each([
    ['earlier stops at the clip\'s start', 0, -10, [['a', 0, 10], ['b', 10, 20], ['c', 20, 30]]],
    ['later stops at the next word', 0, 10, [['a', 0, 10], ['b', 10, 20], ['c', 20, 30]]],
  ])('shifting the first line %s', (_name, k, d, expected) => {
    const project = oneTrack(abc());
    expect(shiftLine(project.sequences[0]!, line(project, k), d)).toBeNull();
    expect(wordRows(clipAfter(project))).toEqual(expected);
  });

  test('a shift moves the line\'s words as far as the words around them allow', () => {
    const project = oneTrack(caption('c', 0, 60, [['One.', 0, 10], ['Two', 20, 30], ['three.', 30, 40]]));
    const second = line(project, 1);
    expect(second.text).toBe('Two three.');
    expect(wordRows(clipAfter(run(project, shiftLine(project.sequences[0]!, second, -30))))).toEqual([['One.', 0, 10], ['Two', 10, 20], ['three.', 20, 30]]);
    expect(wordRows(clipAfter(run(project, shiftLine(project.sequences[0]!, second, 3))))).toEqual([['One.', 0, 10], ['Two', 23, 33], ['three.', 33, 43]]);
  });
});

describe('find and replace', () => {
  test('matches ignore case and are counted over every caption', () => {
    const project = captionProject([trackOf('t', [abc()]), trackOf('u', [caption('d', 40, 10, [['A', 0, 5], ['b', 5, 10]])])]);
    const sequence = project.sequences[0]!;
    expect(countMatches(sequence, ' A ')).toBe(2);
    expect(matchText('a', 1)).toBe('1 match');
    expect(matchText('a', 2)).toBe('2 matches');
    expect(matchText('  ', 0)).toBe('');
  });

  test('replacing "a b" with "c" gives c and c, the first over the two replaced words', () => {
    const project = oneTrack(abc());
    const result = replaceInCaptions(project.sequences[0]!, 'a b', 'c');
    expect(result.message).toBe('1 replaced.');
    expect(wordRows(clipAfter(run(project, result.command)))).toEqual([['c', 0, 20], ['c', 20, 30]]);
  });

  test('several captions change in one step, and a match inside a word rewrites that word', () => {
    const project = captionProject([trackOf('t', [abc()]), trackOf('u', [caption('d', 40, 10, [['bab', 0, 10]])])]);
    const result = replaceInCaptions(project.sequences[0]!, 'b', 'X');
    expect(result).toMatchObject({ count: 3, command: { type: 'batch', label: 'Replace in captions' } });
    const after = run(project, result.command);
    expect(wordRows(clipAfter(after))).toEqual([['a', 0, 10], ['X', 10, 20], ['c', 20, 30]]);
    expect(wordRows(clipAfter(after, 'd'))).toEqual([['XaX', 0, 10]]);
  });

  test('nothing to find replaces nothing', () => {
    expect(replaceInCaptions(oneTrack(abc()).sequences[0]!, 'zz', 'y')).toEqual({ command: null, count: 0, message: '0 replaced.' });
  });
});
