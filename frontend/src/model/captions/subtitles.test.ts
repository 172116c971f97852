import { describe, expect, test } from 'vitest';
import { caption, captionProject, contextOf, run, trackOf } from './fixtures/captionProject';
import type { CaptionClip } from '../document/project';
import { captionsFileText, importedCaptions } from './subtitleFiles';
import {
  cleanCueText, cueWords, decodeReferences, groupCues, readSubtitles, readTime, timeText, writeSrt, writeVtt, type Cue,
} from './subtitles';

const words = (cue: Cue) => cueWords(cue).map((w) => [w.text, w.start, w.end]);

describe('times', () => {
  test.each([
    ['00:01:02,5', 62500], ['1:02.345', 62345], ['01:02.3', 62300], ['100:00:00,000', 360000000], ['0:0:1.02', 1020],
    ['00:60:00,000', null], ['00:00:60,000', null], ['00:00:01', null], ['00:00:01,1234', null], ['a:00:01,000', null],
  ])('%s reads as %s', (text, ms) => {
    expect(readTime(text)).toBe(ms);
  });

  test.each([
    [62500, 'srt', '00:01:02,500'], [62500.9, 'vtt', '00:01:02.500'], [-5, 'srt', '00:00:00,000'], [NaN, 'vtt', '00:00:00.000'],
    [360000000 + 61001, 'srt', '100:01:01,001'],
  ] as const)('%s ms writes as %s %s', (ms, format, text) => {
    expect(timeText(ms, format)).toBe(text);
  });
});

describe('reading SubRip', () => {
  test('a byte-order mark, CR LF line ends, tags and override blocks are handled', () => {
    const text = '\uFEFF1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i>  \r\n{\\an8}<font color="red">world</font>\r\n\r\n';
    expect(readSubtitles(text)).toEqual({ format: 'srt', skipped: [], cues: [{ start: 1000, end: 2500, text: 'Hello\nworld' }] });
  });

  test('SubRip text keeps character references as written', () => {
    expect(readSubtitles('1\n00:00:01,000 --> 00:00:02,000\nA &amp; B\n').cues[0]!.text).toBe('A &amp; B');
  });

  test('unreadable blocks are left out with their line and reason, and reading goes on', () => {
    const text = [
      '1', '00:00:01,000 --> 00:00:02,000', 'kept', '',
      '2', 'no timing here', 'lost', '',
      '3', '00:00:61,000 --> 00:00:62,000', 'bad time', '',
      '4', '00:00:05,000 --> 00:00:04,000', 'backwards', '',
      '5', '00:00:06,000 --> 00:00:07,000', 'also kept',
    ].join('\n');
    const read = readSubtitles(text);
    expect(read.cues.map((c) => c.text)).toEqual(['kept', 'also kept']);
    expect(read.skipped).toEqual([
      { line: 5, reason: 'no `start --> end` timing line' },
      { line: 9, reason: 'unreadable timing "00:00:61,000 --> 00:00:62,000"' },
      { line: 13, reason: 'cue ends before it starts: "00:00:05,000 --> 00:00:04,000"' },
    ]);
  });

  test('cues run together without blank lines are still told apart', () => {
    const text = '1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:03,000 --> 00:00:04,000\nsecond\n00:00:05,000 --> 00:00:06,000\nthird';
    expect(readSubtitles(text).cues.map((c) => [c.start, c.text])).toEqual([[1000, 'first'], [3000, 'second'], [5000, 'third']]);
  });

  test('words without their own times are spread over the cue by characters', () => {
    expect(words({ start: 0, end: 1000, text: 'a bbb' })).toEqual([['a', 0, 250], ['bbb', 250, 1000]]);
  });
});

describe('cleaning cue text', () => {
  test.each([
    ['<i>Hello</i> <b>world</b>', 'Hello world'],
    ['<font color="red">red</font>', 'red'],
    ['<c.loud>a</c> <v Anna>b</v>', 'a b'],
    ['{\\an8}{\\b1}top', 'top'],
    ['a < b > c', 'a < b > c'],
    ['1 <2 and 3> 0', '1 <2 and 3> 0'],
    ['<i>open and never closed', 'open and never closed'],
    ['never <i closed', 'never <i closed'],
    ['{not an override}', '{not an override}'],
    ['{\\an8 open', '{\\an8 open'],
    ['one  \t\ntwo \nthree  ', 'one\ntwo\nthree  '],
    ['<i>a</i>  \n{\\i1}b\t\n', 'a\nb\n'],
    ['<i>x<b>y</b>  ', 'xy  '],
  ])('%j cleans to %j', (text, cleaned) => {
    expect(cleanCueText(text)).toBe(cleaned);
  });

  // Each of these took minutes at a megabyte before the reading was made linear.
  const megabyte = 1 << 20;
  const timing = '00:00:01,000 --> 00:00:02,000';
  test.each([
    ['tags that never close', `1\n${timing}\n${'<b'.repeat(megabyte / 2)}`, 'srt', '<b'.repeat(megabyte / 2)],
    ['override blocks that never close', `1\n${timing}\n${'{\\'.repeat(megabyte / 2)}`, 'srt', '{\\'.repeat(megabyte / 2)],
    ['blanks with no line break after them', `1\n${timing}\nx${' \t'.repeat(megabyte / 2)}y`, 'srt', `x${' \t'.repeat(megabyte / 2)}y`],
    ['blanks inside a timing line', `WEBVTT\n\n${timing.replace(/,/g, '.')} a${' '.repeat(megabyte)}b\ntext`, 'vtt', 'text'],
  ])('a megabyte line of %s reads at once', (_, text, format, body) => {
    const started = performance.now();
    const read = readSubtitles(text);
    expect(performance.now() - started).toBeLessThan(5000);
    expect(read.skipped).toEqual([]);
    expect(read.format).toBe(format);
    expect(read.cues.map((c) => [c.start, c.end, c.text])).toEqual([[1000, 2000, body]]);
  });
});

describe('reading WebVTT', () => {
  test('the header, notes, styles and regions are passed over; ids and settings are kept', () => {
    const text = [
      'WEBVTT - a title', 'Kind: captions', '',
      'NOTE a comment', 'over two lines', '',
      'STYLE', '::cue { color: red }', '',
      'intro', '00:01.000 --> 00:02.000 align:start line:0%', '<v Bob>Hi</v> &lt;3 &amp; &nbsp;&#65;&#x42;&bogus;', '',
      '00:00:03.000 --> 00:00:04.000', 'plain',
    ].join('\n');
    const read = readSubtitles(text);
    expect(read.format).toBe('vtt');
    expect(read.skipped).toEqual([]);
    expect(read.cues).toEqual([
      { start: 1000, end: 2000, id: 'intro', settings: 'align:start line:0%', text: 'Hi <3 & \u00a0AB&bogus;' },
      { start: 3000, end: 4000, text: 'plain' },
    ]);
  });

  test('inline timestamps time each piece, its words sharing it by characters', () => {
    const read = readSubtitles('WEBVTT\n\n00:01.000 --> 00:03.000\n<00:01.000>Hello <00:01.500>big world\n');
    expect(read.cues[0]!.text).toBe('Hello big world');
    expect(words(read.cues[0]!)).toEqual([['Hello', 1000, 1500], ['big', 1500, 2063], ['world', 2063, 3000]]);
  });

  test.each([
    ['WEBVTT', 'vtt'], ['\uFEFFWEBVTT\n', 'vtt'], ['WEBVTT\tx', 'vtt'], ['WEBVTTX\n', 'srt'], ['webvtt\n', 'srt'], ['1\n', 'srt'],
  ])('%j is read as %s', (text, format) => {
    expect(readSubtitles(text).format).toBe(format);
  });

  test('decoding leaves unknown and impossible references alone', () => {
    expect(decodeReferences('&lrm;&rlm;&quot;&apos;&#0;&#xD800;&foo;')).toBe('\u200e\u200f"\'&#0;&#xD800;&foo;');
  });
});

describe('writing', () => {
  const cues: Cue[] = [
    { start: 1000, end: 2500, text: 'Fish & <chips>\n\nnext line' },
    { start: 3000, end: 5000, text: 'Hello big', id: 'a', settings: 'align:start', words: [{ text: 'Hello', start: 3000, end: 3400 }, { text: 'big', start: 3500, end: 6000 }] },
  ];

  test('SubRip numbers its cues and leaves empty lines out of the text', () => {
    expect(writeSrt(cues)).toBe('1\n00:00:01,000 --> 00:00:02,500\nFish & <chips>\nnext line\n\n2\n00:00:03,000 --> 00:00:05,000\nHello big\n');
  });

  test('WebVTT escapes text and times every word, never past the cue\'s end', () => {
    expect(writeVtt(cues)).toBe([
      'WEBVTT', '',
      '00:00:01.000 --> 00:00:02.500', 'Fish &amp; &lt;chips&gt;', 'next line', '',
      'a', '00:00:03.000 --> 00:00:05.000 align:start', '<00:00:03.000>Hello<00:00:03.400> <00:00:03.500>big', '',
    ].join('\n'));
  });

  test('written files read back to the same cues', () => {
    const read = readSubtitles(writeVtt(cues));
    expect(read.cues.map((c) => [c.start, c.end, c.text])).toEqual([[1000, 2500, 'Fish & <chips>\nnext line'], [3000, 5000, 'Hello big']]);
    expect(read.cues[1]!.words!.map((w) => w.text)).toEqual(['Hello', 'big']);
  });
});

describe('grouping words into cues', () => {
  const spaced = (n: number, gap = 0.4, text = 'abc') => Array.from({ length: n }, (_, i) => ({ text, start: i * gap, end: i * gap + 0.3 }));

  test('fifteen short words make a cue of 14 and a cue of 1', () => {
    expect(groupCues(spaced(15)).map((c) => c.words.length)).toEqual([14, 1]);
  });

  test('a pause over 0.65 s, six seconds of words and 84 characters each close a cue', () => {
    expect(groupCues([...spaced(2), { text: 'later', start: 1.5, end: 1.8 }]).map((c) => c.text)).toEqual(['abc abc', 'later']);
    expect(groupCues([{ text: 'a', start: 0, end: 0.3 }, { text: 'b', start: 0.95, end: 1.2 }]).map((c) => c.text)).toEqual(['a b']);
    expect(groupCues(spaced(14, 0.5)).map((c) => c.words.length)).toEqual([13, 1]);
    expect(groupCues(spaced(12, 0.1, 'abcdefghi')).map((c) => c.words.length)).toEqual([8, 4]);
  });

  test('a short sentence lasts a second unless the next cue starts first', () => {
    expect(groupCues([{ text: 'Yes.', start: 0, end: 0.3 }]).map((c) => [c.start, c.end])).toEqual([[0, 1]]);
    expect(groupCues([{ text: 'Yes.', start: 0, end: 0.3 }, { text: 'No', start: 0.5, end: 0.9 }]).map((c) => [c.start, c.end]))
      .toEqual([[0, 0.48], [0.5, 1.5]]);
  });

  test('blank words are skipped', () => {
    expect(groupCues([{ text: ' ', start: 0, end: 1 }])).toEqual([]);
  });
});

describe('subtitle files and the timeline', () => {
  const onTrack = () => captionProject([trackOf('t', [caption('c', 30, 60, [['Hello', 0, 15], ['world.', 15, 30], ['Again', 45, 60]])])]);

  test('the sequence\'s captions are saved as cues of their words', () => {
    expect(captionsFileText(onTrack().sequences[0]!, 'srt')).toBe('1\n00:00:01,000 --> 00:00:02,000\nHello world.\n\n2\n00:00:02,500 --> 00:00:03,500\nAgain\n');
    expect(captionsFileText(onTrack().sequences[0]!, 'vtt')).toContain('<00:00:01.000>Hello <00:00:01.500>world.');
    expect(() => captionsFileText(captionProject([]).sequences[0]!, 'srt')).toThrow('the sequence has no captions to save');
  });

  test('an imported file becomes one caption clip, and blocks left out are reported', () => {
    const project = captionProject([trackOf('v', [], 'video')]);
    const text = '1\n00:00:02,000 --> 00:00:03,000\n<b>Two</b> words\n\n2\nno timing\n\n3\n00:00:01,000 --> 00:00:01,500\nOverlap first\n';
    const imported = importedCaptions(contextOf(project), { fileName: 'talk.srt', text });
    expect(imported.message).toBe('talk.srt: 2 captions imported, and 1 block it could not read left out.');
    const tracks = run(project, imported.edit.command).sequences[0]!.tracks;
    expect(tracks[0]).toMatchObject({ kind: 'caption', name: 'Captions' });
    const clip = tracks[0]!.clips[0] as CaptionClip;
    expect(clip).toMatchObject({ start: 30, duration: 60, preset: 'trend-clean', text: 'Overlap first Two words' });
    expect(imported.edit.select).toEqual([clip.id]);
  });

  test('overlapping cues keep their words together, each cue after the one that starts before it', () => {
    const text = 'WEBVTT\n\n00:02.000 --> 00:04.000\nx y\n\n00:01.000 --> 00:03.000\na b c\n';
    const edit = importedCaptions(contextOf(captionProject([])), { fileName: 'o.vtt', text }).edit;
    const clip = (run(captionProject([]), edit.command).sequences[0]!.tracks[0]!.clips[0] as CaptionClip);
    expect(clip.text).toBe('a b c x y');
    clip.words.forEach((w, i) => expect(w.start).toBeGreaterThanOrEqual(clip.words[i - 1]?.end ?? 0));
  });

  test('a file without words is refused', () => {
    expect(() => importedCaptions(contextOf(captionProject([])), { fileName: 'x.vtt', text: 'WEBVTT\n\n00:01.000 --> 00:02.000\n<b></b>\n' }))
      .toThrow('the file has no words to caption');
  });

  test('a large file of many cues imports in one piece', () => {
    const lines: string[] = [];
    for (let i = 0; i < 200000; i += 1) lines.push(String(i + 1), `${timeText(i * 1000, 'srt')} --> ${timeText(i * 1000 + 800, 'srt')}`, `word${i} more`, '');
    const imported = importedCaptions(contextOf(captionProject([])), { fileName: 'big.srt', text: lines.join('\n') });
    expect(imported.message).toBe('big.srt: 200000 captions imported.');
  }, 60000);
});
